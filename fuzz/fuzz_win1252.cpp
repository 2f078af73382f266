// Windows-1252 at the edges of the programs. Bytes from a terminal or a file decode to one
// character each and encode back to the very same bytes; text from inside (any UTF-16, lone
// surrogates included) encodes to one byte per character, which decodes back to that character
// whenever Windows-1252 has it, and to "?" only when it has not.
//
// The input is used twice: as bytes for the first property and, read as UTF-16 in the machine's
// byte order, as text for the second.

#include "FuzzSupport.h"
#include "Win1252.h"

#include <array>
#include <cstring>

namespace
{

// Which UTF-16 code units Windows-1252 has a byte for, taken from the decoder itself.
const std::array<bool, 0x10000> &representable()
{
    static const std::array<bool, 0x10000> table = [] {
        std::array<bool, 0x10000> result {};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            result[Win1252::decode(QByteArrayView(&c, 1)).at(0).unicode()] = true;
        }
        return result;
    }();
    return table;
}

QString hex(char16_t code)
{
    return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0'));
}

void checkBytes(QByteArrayView bytes)
{
    const QString text = Win1252::decode(bytes);
    if (text.size() != bytes.size())
        fuzzFail(
            QStringLiteral("%1 bytes decoded to %2 characters").arg(bytes.size()).arg(text.size()));
    const QByteArray again = Win1252::encode(text);
    if (again != bytes)
        fuzzFail(QStringLiteral("bytes changed over decode and encode: %1 became %2")
                     .arg(debugText(bytes.toByteArray()), debugText(again)));
}

void checkText(const QString &text)
{
    const QByteArray bytes = Win1252::encode(text);
    const QString back = Win1252::decode(bytes);
    qsizetype in = 0;
    qsizetype out = 0;
    for (; in < text.size(); ++out) {
        if (out >= bytes.size())
            fuzzFail(QStringLiteral("%1 characters encoded to only %2 bytes")
                         .arg(text.size())
                         .arg(bytes.size()));
        const char16_t code = text.at(in).unicode();
        const bool pair = QChar::isHighSurrogate(code) && in + 1 < text.size()
            && text.at(in + 1).isLowSurrogate();
        in += pair ? 2 : 1;
        const char16_t result = back.at(out).unicode();
        if (pair || !representable()[code]) {
            if (result != u'?')
                fuzzFail(QStringLiteral("%1 has no byte but came back as %2")
                             .arg(hex(code), hex(result)));
        } else if (result != code) {
            fuzzFail(QStringLiteral("%1 came back as %2").arg(hex(code), hex(result)));
        }
    }
    if (out != bytes.size())
        fuzzFail(QStringLiteral("%1 characters encoded to %2 bytes").arg(out).arg(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkBytes(QByteArrayView(data, static_cast<qsizetype>(size)));

    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * sizeof(char16_t));
    checkText(text);
    return 0;
}
