/*
 * Checks and keeps one parameter block, and lays it out again for the answer to command 28. Text
 * goes through storeText(), which cuts it into code and fields, and then through store(), which
 * checks count and widths before it replaces anything. replyText() relies on those checks: it
 * picks fields by index and needs their widths to be right for the character positions to hold.
 */
#include "ParameterMemory.h"

namespace {

// Characters of each field, by command. Every other field is one character.
constexpr int kCommonFieldCount = 30;
constexpr int kSearchFieldCount = 33;
// The 30 common fields come first in both blocks; command 07 adds 3 of its own and command 47 adds
// 10.
constexpr int kSecondGenerationFieldCount = 40;

int widthOf(int code, int field) // field counts from 1
{
    switch (field) {
    case 11: // bar-code digits
    case 14: // offline turn time
    case 19: // door-open warning
    case 23: // software wait
        return 2;
    case 12: // password
        return 6;
    case 31: // search degree
    case 33: // search time
        // Fields 31 and 33 mean different things in the two blocks: two characters wide in a 07
        // block, one in a 47 block.
        return code == ParameterMemory::kSearchBlock ? 2 : 1;
    default:
        return 1;
    }
}

const QString kFactoryBlock = QStringLiteral(
    "1;I;0;I;0;I;0;I;D;1;10;480917;0;10;0;0;0;E;10;0;0;0;03;0;0;I;0;0;0;I;00;0;05;");

} // namespace

ParameterMemory::ParameterMemory()
{
    // Goes through the same checks as any other block, so the factory text must keep its 33 fields
    // and their widths; a refused text would leave m_fields empty.
    storeText(QStringLiteral("07;") + kFactoryBlock);
}

bool ParameterMemory::store(int code, const QStringList &fields, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    int expected = 0;
    if (code == kSearchBlock)
        expected = kSearchFieldCount;
    else if (code == kSecondGenerationBlock)
        expected = kSecondGenerationFieldCount;
    else
        return refuse(QStringLiteral("command %1 carries no parameter block").arg(code));
    if (fields.size() != expected)
        return refuse(QStringLiteral("command %1 needs %2 fields, got %3")
                          .arg(code)
                          .arg(expected)
                          .arg(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const int width = widthOf(code, i + 1);
        if (fields[i].size() != width)
            return refuse(QStringLiteral("field %1 (\"%2\") needs %3 characters")
                              .arg(i + 1)
                              .arg(fields[i])
                              .arg(width));
    }
    // Reached only when all fields have passed, so a refused block leaves the old code and fields
    // in place together.
    m_code = code;
    m_fields = fields;
    return true;
}

bool ParameterMemory::storeText(const QString &text, QString *error)
{
    QStringList parts = text.split(u';');
    // The closing ";" makes split() give an empty last part: "07;1;" becomes "07", "1" and "". A
    // text without it is refused, and the empty part is dropped before the fields are counted.
    if (parts.size() < 2 || !parts.last().isEmpty()) {
        if (error)
            *error = QStringLiteral("a block is the code and its fields, each ended by \";\"");
        return false;
    }
    parts.removeLast();
    bool ok = false;
    const int code = parts.takeFirst().toInt(&ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("the block does not start with its command number");
        return false;
    }
    return store(code, parts, error);
}

QString ParameterMemory::replyText() const
{
    // The common fields hold 39 characters and 30 separators, 69 in all, so whatever is added next
    // starts at position 70.
    QStringList out = m_fields.mid(0, kCommonFieldCount);
    if (m_code == kSearchBlock) {
        out += m_fields.mid(kCommonFieldCount);
        out << QStringLiteral("0");
    } else {
        // Positions 70 to 88: second reader and its mode, operation mode, left then right
        // pictogram, two places the console does not read, and the three consult flags.
        const auto at = [this](int field) { return m_fields.at(field - 1); };
        // Field 37 goes before field 36, and fields 34 and 35 are left out. Ten one-character
        // fields with their separators put the values at positions 70, 72 and so on to 88.
        out << at(31) << at(32) << at(33) << at(37) << at(36) << QStringLiteral("0")
            << QStringLiteral("0") << at(38) << at(39) << at(40);
    }
    return out.join(u';') + u';';
}
