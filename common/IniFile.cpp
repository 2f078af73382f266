#include "IniFile.h"

#include "HexDigit.h"
#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

// The blanks the Windows profile calls strip. Not QString::trimmed(): it also strips U+00A0,
// which is an ordinary character (byte 0xA0) in these files.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// What no line of a text file holds, in the operator's words; empty for a sound character.
// A tab is the only control character a line may hold. The five bytes Windows-1252 leaves
// undefined decode to the C1 controls of their number.
QString unsound(QChar c)
{
    const char16_t u = c.unicode();
    auto hex = [u] { return QString::number(u, 16).toUpper().rightJustified(2, u'0'); };
    if (u == 0)
        return QStringLiteral("caractere nulo");
    if ((u < 0x20 && u != u'\t') || u == 0x7F)
        return QStringLiteral("caractere de controle 0x%1").arg(hex());
    if (u >= 0x80 && u <= 0x9F)
        return QStringLiteral("byte 0x%1, que não é um caractere do Windows-1252").arg(hex());
    return {};
}

// What is wrong with a line of a profile file (without its line end); empty when nothing is.
QString unsoundLine(QStringView raw)
{
    for (const QChar c : raw) {
        const QString what = unsound(c);
        if (!what.isEmpty())
            return what;
    }
    const QStringView line = trimBlanks(raw);
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
        return {};
    if (line.startsWith(u'['))
        return line.contains(u']') ? QString() : QStringLiteral("seção sem \"]\"");
    if (line.indexOf(u'=') > 0)
        return {};
    return QStringLiteral("a linha não é uma seção, um comentário nem uma chave=valor");
}

} // namespace

bool IniFile::load(const QString &path)
{
    m_sections.clear();
    m_damage.reset();
    m_errorString.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(path, file.errorString());
        return false;
    }
    // Editors on other systems like to start a file with a UTF-8 mark; left in place it would
    // hide the first section's header. An editor that does not know the mark puts its own in
    // front of it, so there may be several: all of them go. Were one left, it would hide the
    // header only until the next save, which writes no mark and so would bring the header back.
    QByteArrayView content(bytes);
    while (content.startsWith(kUtf8Bom))
        content = content.sliced(kUtf8Bom.size());

    const QString text = Win1252::decode(content);
    qsizetype pos = 0;
    int number = 0;
    while (pos < text.size()) {
        qsizetype next = text.indexOf(u'\n', pos);
        if (next < 0)
            next = text.size();
        QStringView raw = QStringView(text).sliced(pos, next - pos);
        pos = next + 1;
        ++number;
        if (raw.endsWith(u'\r'))
            raw.chop(1);

        const QStringView line = trimBlanks(raw);
        if (!m_damage) {
            if (const QString what = unsoundLine(raw); !what.isEmpty())
                m_damage = Damage { number, what };
        }
        if (line.startsWith(u'[')) {
            qsizetype close = line.indexOf(u']');
            if (close < 0)
                close = line.size();
            Section section;
            section.name = trimBlanks(line.sliced(1, close - 1)).toString();
            section.header = raw.toString();
            m_sections.push_back(std::move(section));
            continue;
        }
        if (m_sections.empty()) {
            // Lines before the first section belong to no section; keep them for the save.
            Section preamble;
            preamble.hasHeader = false;
            m_sections.push_back(std::move(preamble));
        }
        Line entry { raw.toString(), {}, {} };
        const qsizetype equals = line.indexOf(u'=');
        if (m_sections.back().hasHeader && !line.startsWith(u';') && equals > 0) {
            entry.key = trimBlanks(line.first(equals)).toString();
            entry.value = trimBlanks(line.sliced(equals + 1)).toString();
        }
        m_sections.back().lines.push_back(std::move(entry));
    }
    return true;
}

bool IniFile::save(const QString &path) const
{
    // Windows line ends whatever the file had: the files are shared with Windows tools.
    constexpr QLatin1StringView kLineEnd("\r\n");
    QString text;
    for (const Section &section : m_sections) {
        if (section.hasHeader)
            text += section.header + kLineEnd;
        for (const Line &line : section.lines)
            text += line.text + kLineEnd;
    }

    QSaveFile file(path);
    // A read-only folder whose files are writable leaves no room for the new copy beside the
    // file: write the file itself then.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(path, file.errorString());
        return false;
    }
    const QByteArray bytes = Win1252::encode(text);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        setError(path, file.errorString());
        return false;
    }
    m_errorString.clear();
    return true;
}

bool IniFile::hasSection(QStringView section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(QStringView section, QStringView key) const
{
    return rawValue(section, key).has_value();
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections) {
        if (section.hasHeader && findSection(section.name) == &section)
            names.append(section.name);
    }
    return names;
}

QStringList IniFile::keys(QStringView section) const
{
    QStringList names;
    const Section *found = findSection(section);
    if (!found)
        return names;
    for (const Line &line : found->lines) {
        if (!line.key.isEmpty() && !names.contains(line.key, Qt::CaseInsensitive))
            names.append(line.key);
    }
    return names;
}

QString IniFile::readString(QStringView section, QStringView key, const QString &def) const
{
    const std::optional<QString> raw = rawValue(section, key);
    if (!raw)
        return def;
    QStringView value(*raw);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.first(std::min<qsizetype>(value.size(), kMaxValueLength)).toString();
}

int IniFile::readInteger(QStringView section, QStringView key, int def) const
{
    return parseInteger(readString(section, key, {}), false).value_or(def);
}

int IniFile::readIndex(QStringView section, QStringView key, int def) const
{
    return parseInteger(readString(section, key, {}), true).value_or(def);
}

bool IniFile::readBool(QStringView section, QStringView key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(QStringView section, QStringView key, const QString &value)
{
    // Names are stored the way they are read back: without surrounding blanks. A key without a
    // name could never be read back at all.
    const QString name = trimBlanks(key).toString();
    if (name.isEmpty())
        return;
    // A line break inside a value would end the entry early and start a line of its own.
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');

    Section *found = findSection(section);
    if (!found) {
        Section added;
        added.name = trimBlanks(section).toString();
        added.header = u'[' + added.name + u']';
        m_sections.push_back(std::move(added));
        found = &m_sections.back();
    }

    auto lastEntry = found->lines.end();
    for (auto it = found->lines.begin(); it != found->lines.end(); ++it) {
        if (it->key.isEmpty())
            continue;
        if (sameName(it->key, name)) {
            // The key keeps its place and its spelling; only the value changes.
            it->value = trimBlanks(flat).toString();
            it->text = it->key + u'=' + flat;
            return;
        }
        lastEntry = it;
    }

    Line line { name + u'=' + flat, name, trimBlanks(flat).toString() };
    // New keys follow the last entry of their section, ahead of any blank or comment lines
    // that close it.
    const auto where = lastEntry == found->lines.end() ? found->lines.begin() : lastEntry + 1;
    found->lines.insert(where, std::move(line));
}

void IniFile::writeInteger(QStringView section, QStringView key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(QStringView section, QStringView key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<int> IniFile::parseInteger(QStringView text, bool acceptHex)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    if (acceptHex && text.size() - pos > 2 && text[pos] == u'0'
        && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
        base = 16;
        pos += 2;
    }
    if (pos == text.size())
        return std::nullopt;

    // One past the largest magnitude, so the loop stops before any overflow of qint64.
    constexpr qint64 kLimit = qint64(1) << 31;
    qint64 magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = hexDigit(text[pos]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

const IniFile::Section *IniFile::findSection(QStringView name) const
{
    // Like Windows, only the first of several sections with the same name is ever seen.
    const QStringView wanted = trimBlanks(name);
    for (const Section &section : m_sections) {
        if (section.hasHeader && sameName(section.name, wanted))
            return &section;
    }
    return nullptr;
}

IniFile::Section *IniFile::findSection(QStringView name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

std::optional<QString> IniFile::rawValue(QStringView section, QStringView key) const
{
    const Section *found = findSection(section);
    if (!found)
        return std::nullopt;
    const QStringView wanted = trimBlanks(key);
    for (const Line &line : found->lines) {
        if (!line.key.isEmpty() && sameName(line.key, wanted))
            return line.value;
    }
    return std::nullopt;
}

void IniFile::setError(const QString &path, const QString &reason) const
{
    m_errorString = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}
