#include "store/DataPacketReader.h"

#include "Win1252.h"
#include "store/StorableText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace
{

template<typename Char> using TextView = std::basic_string_view<Char>;

char16_t unitOf(char c)
{
    return static_cast<unsigned char>(c);
}

char16_t unitOf(char16_t c)
{
    return c;
}

// The ASCII characters that end an attribute value or need a look: the quotes, "<", "&" and
// the control characters.
constexpr std::array<bool, 0x80> kMarksValue = [] {
    std::array<bool, 0x80> marks {};
    for (int c = 0; c < 0x20; ++c)
        marks[c] = true;
    marks['"'] = marks['\''] = marks['<'] = marks['&'] = true;
    return marks;
}();

// The first position from `pos` on that holds one of those marks; `end` when none does.
qsizetype nextValueMark(const char16_t *text, qsizetype pos, qsizetype end)
{
    while (pos < end && (text[pos] >= 0x80 || !kMarksValue[text[pos]]))
        ++pos;
    return pos;
}

// Over Windows-1252 bytes, sixteen at a time where the processor can: most values end within
// their first sixteen bytes, and a byte at a time was a third of a large file's load.
qsizetype nextValueMark(const char *text, qsizetype pos, qsizetype end)
{
#if defined(__SSE2__)
    const __m128i doubleQuote = _mm_set1_epi8('"');
    const __m128i singleQuote = _mm_set1_epi8('\'');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i space = _mm_set1_epi8(0x20);
    while (pos + 16 <= end) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + pos));
        const __m128i marks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, doubleQuote), _mm_cmpeq_epi8(bytes, singleQuote)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, ampersand)));
        // Unsigned: a byte is a control character when the larger of it and a blank is not it.
        const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(bytes, space), bytes);
        const unsigned found = unsigned(_mm_movemask_epi8(marks))
            | (~unsigned(_mm_movemask_epi8(printable)) & 0xFFFFu);
        if (found != 0)
            return pos + std::countr_zero(found);
        pos += 16;
    }
#endif
    while (pos < end) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80 && kMarksValue[c])
            break;
        ++pos;
    }
    return pos;
}

bool isWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

// The characters that end a name. Anything else may be part of one, digits at the start
// included.
constexpr std::array<bool, 0x80> kEndsName = [] {
    std::array<bool, 0x80> ends {};
    for (const char c : { ' ', '\n', '\r', '\t', '=', '>', '/', '<', '"', '\'', '?' })
        ends[static_cast<unsigned char>(c)] = true;
    return ends;
}();

bool endsName(char16_t c)
{
    return c < 0x80 && kEndsName[c];
}

QString toText(TextView<char> bytes)
{
    return Win1252::decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

QString toText(TextView<char16_t> units)
{
    return QStringView(units.data(), qsizetype(units.size())).toString();
}

void appendText(QString &out, TextView<char> bytes)
{
    Win1252::appendDecoded(out, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

void appendText(QString &out, TextView<char16_t> units)
{
    out.append(QStringView(units.data(), qsizetype(units.size())));
}

// Whether the text is exactly the ASCII word, case and all.
template<typename Char> bool isWord(TextView<Char> text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (unitOf(text[i]) != char16_t(word[i]))
            return false;
    }
    return true;
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

int digitsValue(QStringView text, qsizetype from, qsizetype count, bool *ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A kind in the operator's words, as the messages about a file name it.
QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return u"texto"_s;
    case FieldKind::Integer:
        return u"número inteiro"_s;
    case FieldKind::Time:
        return u"hora"_s;
    case FieldKind::DateTime:
        return u"data e hora"_s;
    case FieldKind::Blob:
        return u"bloco Base64"_s;
    }
    return {};
}

// Whether a packet's "fieldtype" is one a field of this kind is written as: ours, and the
// other names the same engine gives such a field.
bool typeFits(QStringView type, FieldKind kind)
{
    auto is = [type](std::initializer_list<QStringView> names) {
        return std::any_of(names.begin(), names.end(),
            [type](QStringView name) { return type.compare(name, Qt::CaseInsensitive) == 0; });
    };
    switch (kind) {
    case FieldKind::Text:
        return is({ u"string", u"string.uni" });
    case FieldKind::Integer:
        return is({ u"i1", u"i2", u"i4", u"i8", u"ui1", u"ui2", u"ui4", u"ui8" });
    case FieldKind::Time:
        return is({ u"time" });
    case FieldKind::DateTime:
        return is({ u"dateTime", u"date", u"SQLdateTime" });
    case FieldKind::Blob:
        return is({ u"bin.hex" });
    }
    return false;
}

// A value's bytes with its named entities decoded, the only ones the table's writer puts in a
// text besides references to line breaks and tabs. False, leaving the rest to the full
// decoding, for anything else: a character reference, an unknown or unterminated entity.
bool decodeNamedEntities(TextView<char> raw, QByteArray &out)
{
    out.resize(0);
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t amp = raw.find('&', i);
        if (amp == TextView<char>::npos) {
            out.append(raw.data() + i, qsizetype(raw.size() - i));
            return true;
        }
        out.append(raw.data() + i, qsizetype(amp - i));
        const std::size_t semicolon = raw.find(';', amp);
        if (semicolon == TextView<char>::npos)
            return false;
        const TextView<char> entity = raw.substr(amp + 1, semicolon - amp - 1);
        if (isWord(entity, "lt"))
            out.append('<');
        else if (isWord(entity, "gt"))
            out.append('>');
        else if (isWord(entity, "amp"))
            out.append('&');
        else if (isWord(entity, "apos"))
            out.append('\'');
        else if (isWord(entity, "quot"))
            out.append('"');
        else
            return false;
        i = semicolon + 1;
    }
    return true;
}

// A name we look for among a packet's names, without regard to case.
struct WantedName {
    explicit WantedName(QString text)
        : name(std::move(text))
        , ascii(isAscii(name))
        , latin1(ascii ? name.toLatin1() : QByteArray())
    {
    }

    // Names are nearly always ASCII on both sides, and compared as such without building a
    // string; anything else goes through the full case folding.
    template<typename Char> bool matches(TextView<Char> text) const
    {
        if (qsizetype(text.size()) != name.size())
            return false;
        if (ascii) {
            // As we write them: the same case.
            if constexpr (std::is_same_v<Char, char>) {
                if (std::memcmp(text.data(), latin1.constData(), text.size()) == 0)
                    return true;
            }
            const QChar *wanted = name.constData();
            for (std::size_t i = 0; i < text.size(); ++i) {
                const char16_t c = unitOf(text[i]);
                if (c >= 0x80)
                    return toText(text).compare(name, Qt::CaseInsensitive) == 0;
                if (asciiLower(c) != asciiLower(wanted[i].unicode()))
                    return false;
            }
            return true;
        }
        return toText(text).compare(name, Qt::CaseInsensitive) == 0;
    }

    QString name;
    bool ascii;
    QByteArray latin1;
};

// How a scan ended: with the whole packet read, on an error, or where it was asked to stop.
enum class ScanOutcome { Finished, Failed, AtSplit };

constexpr std::string_view kDataPacket = "DATAPACKET";
constexpr std::string_view kRowData = "ROWDATA";

// Where the rows of a large packet are cut in two: the start of the first row tag from
// `from` on; -1 when there is none. Whether it really starts a row, and not a comment's
// text, is known only once the first half is read (see ScanOutcome::AtSplit).
qsizetype rowTagFrom(TextView<char> text, std::size_t from)
{
    for (std::size_t at = text.find("<ROW", from); at != TextView<char>::npos;
         at = text.find("<ROW", at + 1)) {
        if (at + 4 < text.size() && endsName(unitOf(text[at + 4])))
            return qsizetype(at);
    }
    return -1;
}

} // namespace

template<typename Char> class DataPacketScanner
{
public:
    DataPacketScanner(DataPacketReader &reader, TextView<Char> text)
        : m_reader(reader)
        , m_fields(reader.m_fields)
        , m_text(text)
    {
        m_fieldNames.reserve(m_fields.size());
        for (const FieldDef &field : m_fields)
            m_fieldNames.emplace_back(field.name);
    }

    // The packet from its start. With a split, the scan stops there instead when a row tag
    // starts at it while the rows are being read: what a scan resumed there presumes.
    ScanOutcome run(qsizetype split = -1);
    // The rest of the packet from a split, as if the scan from the start had stopped there.
    ScanOutcome resumeAt(qsizetype split);

private:
    using View = TextView<Char>;

    ScanOutcome scan(qsizetype split);
    // Inside DATAPACKET's ROWDATA, after its METADATA and FIELDS.
    bool readingRows() const;

    struct Attribute {
        View name;
        View raw;
        qsizetype position = 0;
        bool hasEntities = false;
        // A control character the table does not keep (all but tab, line feed and return).
        bool hasControls = false;
        // The table's field the name was seen to be while scanning; -1 when not known yet.
        int field = -1;
    };

    bool fail(qsizetype position, const QString &message);
    ScanOutcome failed(qsizetype position, const QString &message)
    {
        fail(position, message);
        return ScanOutcome::Failed;
    }
    bool atEnd() const { return m_pos >= size(); }
    qsizetype size() const { return qsizetype(m_text.size()); }
    char16_t at(qsizetype position) const { return unitOf(m_text[position]); }
    bool lookingAt(std::string_view token) const;
    // Usually there is none, or one blank: that much is seen here, inline.
    void skipWhiteSpace()
    {
        if (!atEnd() && isWhiteSpace(at(m_pos)))
            skipMoreWhiteSpace();
    }
    void skipMoreWhiteSpace();
    bool skipPast(std::string_view terminator, const QString &what);
    View scanName();
    // A row's attributes (rowFields) are taken for the table's fields, in its order, where
    // their names are written as the table writes them.
    bool scanAttributes(bool *selfClosing, bool rowFields);
    // The field `field` when its name, as the table writes it, is at the current position.
    bool fieldNameAt(std::size_t field) const;
    // *references tells whether the value held character references.
    bool decodeValue(const Attribute &attribute, QString *value, bool *references = nullptr);
    bool startElement(View name, bool selfClosing);
    bool endElement(View name);
    bool readField();
    bool readRow();
    int fieldIndex(View name, int hint) const;
    bool storeValue(int index, const Attribute &attribute);

    DataPacketReader &m_reader;
    const QList<FieldDef> &m_fields;
    std::vector<WantedName> m_fieldNames;
    PackedRow::Builder m_row { int(m_fields.size()) };
    PackedRow::Builder::Arena m_arena;
    const WantedName m_rowState { u"RowState"_s };
    const WantedName m_attrName { u"attrname"_s };
    const WantedName m_fieldType { u"fieldtype"_s };
    View m_text;
    qsizetype m_pos = 0;
    std::vector<View> m_open;
    std::vector<Attribute> m_attributes;
    // A text's bytes with their entities decoded, its memory kept from one to the next.
    QByteArray m_decoded;
    bool m_rootDone = false;
    bool m_sawMetadata = false;
    bool m_sawFields = false;
    bool m_sawRowData = false;
};

DataPacketReader::DataPacketReader(QList<FieldDef> fields, qsizetype halvedFrom)
    : m_fields(std::move(fields))
    , m_halvedFrom(halvedFrom)
{
}

bool DataPacketReader::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_rows.clear();
        m_error = u"%1: não foi possível abrir o arquivo: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (parse(bytes))
        return true;
    m_error = u"%1: %2"_s.arg(QFileInfo(path).fileName(), m_error);
    return false;
}

bool DataPacketReader::parse(QByteArrayView bytes)
{
    m_error.clear();
    m_rows.clear();
    m_packetFields.clear();
    // Rows of the console's files take some 60 to 200 bytes; growing the list as they come
    // would move every row read so far many times over.
    m_rows.reserve(std::size_t(bytes.size() / 64));
    bool ok = false;
    // Our files are Windows-1252 and carry no byte-order mark. One that does was saved as
    // UTF-8 by an editor; the mark is not part of the packet.
    static constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(QByteArrayView(kUtf8Bom, 3))) {
        const QString text = QString::fromUtf8(bytes.sliced(3));
        ok = DataPacketScanner<char16_t>(*this,
                 TextView<char16_t>(reinterpret_cast<const char16_t *>(text.constData()), text.size()))
                 .run()
            == ScanOutcome::Finished;
    } else {
        ok = parseWindows1252(bytes);
    }
    if (!ok)
        m_rows.clear();
    return ok;
}

bool DataPacketReader::parseWindows1252(QByteArrayView bytes)
{
    const TextView<char> text(bytes.data(), std::size_t(bytes.size()));
    const qsizetype split
        = bytes.size() >= m_halvedFrom ? rowTagFrom(text, std::size_t(bytes.size() / 2)) : -1;
    if (split < 0)
        return DataPacketScanner<char>(*this, text).run() == ScanOutcome::Finished;

    // The second half is read on another thread as if the first had ended at a row tag; when
    // the first half shows it did not (the cut fell in a comment, say), the first scan simply
    // goes on over the rest and the other is dropped. Either way the outcome, the rows and the
    // first error are those of one scan from the start.
    DataPacketReader rest(m_fields, std::numeric_limits<qsizetype>::max());
    ScanOutcome restOutcome = ScanOutcome::Failed;
    std::jthread later([&] {
        rest.m_rows.reserve(std::size_t((bytes.size() - split) / 64));
        restOutcome = DataPacketScanner<char>(rest, text).resumeAt(split);
    });
    const ScanOutcome outcome = DataPacketScanner<char>(*this, text).run(split);
    later.join();
    if (outcome != ScanOutcome::AtSplit)
        return outcome == ScanOutcome::Finished;
    if (restOutcome != ScanOutcome::Finished) {
        m_error = rest.m_error;
        return false;
    }
    m_rows.insert(m_rows.end(), std::make_move_iterator(rest.m_rows.begin()),
        std::make_move_iterator(rest.m_rows.end()));
    m_packetFields += rest.m_packetFields;
    return true;
}

template<typename Char> ScanOutcome DataPacketScanner<Char>::run(qsizetype split)
{
    skipWhiteSpace();
    if (atEnd())
        return failed(m_pos, u"o arquivo está vazio"_s);
    return scan(split);
}

template<typename Char> ScanOutcome DataPacketScanner<Char>::resumeAt(qsizetype split)
{
    static_assert(std::is_same_v<Char, char>, "only Windows-1252 bytes are read in halves");
    m_pos = split;
    m_open = { kDataPacket, kRowData };
    m_sawMetadata = m_sawFields = m_sawRowData = true;
    return scan(-1);
}

template<typename Char> bool DataPacketScanner<Char>::readingRows() const
{
    return m_open.size() == 2 && isWord(m_open[0], kDataPacket) && isWord(m_open[1], kRowData)
        && m_sawMetadata && m_sawFields;
}

template<typename Char> ScanOutcome DataPacketScanner<Char>::scan(qsizetype split)
{
    while (true) {
        skipWhiteSpace();
        if (atEnd())
            break;
        if (m_pos == split && readingRows())
            return ScanOutcome::AtSplit;
        const qsizetype start = m_pos;
        if (at(m_pos) != u'<') {
            return failed(start,
                m_open.empty() ? u"texto fora do elemento DATAPACKET"_s
                               : u"texto inesperado dentro de <%1>"_s.arg(toText(m_open.back())));
        }
        if (lookingAt("<?")) {
            if (!skipPast("?>", u"uma declaração"_s))
                return ScanOutcome::Failed;
        } else if (lookingAt("<!--")) {
            if (!skipPast("-->", u"um comentário"_s))
                return ScanOutcome::Failed;
        } else if (lookingAt("<!")) {
            return failed(start, u"marcação \"<!\" que o arquivo não pode ter"_s);
        } else if (lookingAt("</")) {
            m_pos += 2;
            const View name = scanName();
            skipWhiteSpace();
            if (name.empty() || atEnd() || at(m_pos) != u'>')
                return failed(start,
                    atEnd() ? u"o arquivo acaba no meio de uma marca de fim"_s
                            : u"marca de fim malformada"_s);
            ++m_pos;
            if (!endElement(name))
                return failed(start,
                    u"a marca de fim </%1> não fecha <%2>"_s.arg(
                        toText(name), m_open.empty() ? u""_s : toText(m_open.back())));
        } else {
            ++m_pos;
            const View name = scanName();
            if (name.empty())
                return failed(start, u"falta o nome de um elemento depois de \"<\""_s);
            bool selfClosing = false;
            const bool row = m_open.size() == 2 && isWord(m_open[1], "ROWDATA") && isWord(name, "ROW");
            if (!scanAttributes(&selfClosing, row))
                return ScanOutcome::Failed;
            if (!startElement(name, selfClosing))
                return ScanOutcome::Failed;
        }
    }

    if (!m_open.empty())
        return failed(m_pos, u"o arquivo acaba dentro de <%1>"_s.arg(toText(m_open.back())));
    if (!m_rootDone)
        return failed(m_pos, u"não há elemento DATAPACKET"_s);
    if (!m_sawMetadata || !m_sawFields)
        return failed(m_pos, u"não há METADATA com FIELDS"_s);
    if (!m_sawRowData)
        return failed(m_pos, u"não há ROWDATA"_s);
    return ScanOutcome::Finished;
}

template<typename Char>
bool DataPacketScanner<Char>::fail(qsizetype position, const QString &message)
{
    position = std::min(position, size());
    const View before = m_text.substr(0, std::size_t(position));
    const qsizetype line = std::count(before.begin(), before.end(), Char('\n')) + 1;
    const std::size_t lastBreak = before.rfind(Char('\n'));
    const qsizetype lineStart = lastBreak == View::npos ? 0 : qsizetype(lastBreak) + 1;
    const qsizetype column = position - lineStart + 1;
    m_reader.m_error = u"linha %1, coluna %2: %3"_s.arg(line).arg(column).arg(message);
    return false;
}

template<typename Char> bool DataPacketScanner<Char>::lookingAt(std::string_view token) const
{
    return isWord(m_text.substr(std::size_t(m_pos), token.size()), token);
}

template<typename Char> void DataPacketScanner<Char>::skipMoreWhiteSpace()
{
    const qsizetype end = size();
    qsizetype pos = m_pos;
    while (pos < end && isWhiteSpace(unitOf(m_text[pos])))
        ++pos;
    m_pos = pos;
}

template<typename Char>
bool DataPacketScanner<Char>::skipPast(std::string_view terminator, const QString &what)
{
    for (qsizetype end = m_pos; end < size(); ++end) {
        if (isWord(m_text.substr(std::size_t(end), terminator.size()), terminator)) {
            m_pos = end + qsizetype(terminator.size());
            return true;
        }
    }
    return fail(m_pos, u"o arquivo acaba dentro de %1"_s.arg(what));
}

template<typename Char> auto DataPacketScanner<Char>::scanName() -> View
{
    const qsizetype start = m_pos;
    const qsizetype end = size();
    qsizetype pos = m_pos;
    while (pos < end && !endsName(unitOf(m_text[pos])))
        ++pos;
    m_pos = pos;
    return m_text.substr(std::size_t(start), std::size_t(pos - start));
}

template<typename Char> bool DataPacketScanner<Char>::fieldNameAt(std::size_t field) const
{
    if constexpr (!std::is_same_v<Char, char>) {
        return false;
    } else {
        if (field >= m_fieldNames.size() || !m_fieldNames[field].ascii)
            return false;
        const QByteArray &name = m_fieldNames[field].latin1;
        const qsizetype length = name.size();
        if (m_pos + length >= size())
            return false;
        // Names are a few bytes long: compared here rather than by a call.
        const char *text = m_text.data() + m_pos;
        for (qsizetype i = 0; i < length; ++i) {
            if (text[i] != name[i])
                return false;
        }
        return endsName(unitOf(text[length]));
    }
}

template<typename Char>
bool DataPacketScanner<Char>::scanAttributes(bool *selfClosing, bool rowFields)
{
    m_attributes.clear();
    // Rows list their fields in the table's order: the name after the last one seen is
    // nearly always the next, and is then taken without scanning it.
    std::size_t nextField = 0;
    const Char *const text = m_text.data();
    const qsizetype end = size();
    while (true) {
        skipWhiteSpace();
        if (atEnd())
            return fail(m_pos, u"o arquivo acaba dentro de uma marca"_s);
        const char16_t c = unitOf(text[m_pos]);
        if (c == u'>') {
            ++m_pos;
            *selfClosing = false;
            return true;
        }
        if (c == u'/') {
            if (m_pos + 1 < end && unitOf(text[m_pos + 1]) == u'>') {
                m_pos += 2;
                *selfClosing = true;
                return true;
            }
            return fail(m_pos, u"\"/\" sem \">\" depois"_s);
        }
        // Filled in place: a row's attributes are read a hundred thousand times over.
        Attribute &attribute = m_attributes.emplace_back();
        attribute.position = m_pos;
        if (rowFields && fieldNameAt(nextField)) {
            const qsizetype length = m_fieldNames[nextField].latin1.size();
            attribute.name = m_text.substr(std::size_t(m_pos), std::size_t(length));
            attribute.field = int(nextField++);
            m_pos += length;
        } else {
            attribute.name = scanName();
        }
        if (attribute.name.empty())
            return fail(m_pos, u"falta o nome de um atributo"_s);
        skipWhiteSpace();
        if (atEnd() || unitOf(text[m_pos]) != u'=')
            return fail(m_pos, u"falta \"=\" depois do atributo %1"_s.arg(toText(attribute.name)));
        ++m_pos;
        skipWhiteSpace();
        if (atEnd() || (unitOf(text[m_pos]) != u'"' && unitOf(text[m_pos]) != u'\''))
            return fail(
                m_pos, u"falta o valor entre aspas do atributo %1"_s.arg(toText(attribute.name)));
        const Char quote = text[m_pos++];
        const qsizetype valueStart = m_pos;
        qsizetype pos = m_pos;
        while ((pos = nextValueMark(text, pos, end)) < end) {
            const char16_t v = unitOf(text[pos]);
            if (text[pos] == quote)
                break;
            if (v < 0x20) {
                if (v != u'\t' && v != u'\n' && v != u'\r')
                    attribute.hasControls = true;
            } else if (v == u'<') {
                m_pos = pos;
                return fail(
                    m_pos, u"\"<\" no valor do atributo %1"_s.arg(toText(attribute.name)));
            } else if (v == u'&') {
                attribute.hasEntities = true;
            }
            ++pos;
        }
        m_pos = pos;
        if (m_pos >= end)
            return fail(valueStart,
                u"o arquivo acaba no valor do atributo %1"_s.arg(
                    toText(attribute.name)));
        attribute.raw = m_text.substr(std::size_t(valueStart), std::size_t(m_pos - valueStart));
        ++m_pos;
    }
}

template<typename Char>
bool DataPacketScanner<Char>::decodeValue(
    const Attribute &attribute, QString *value, bool *references)
{
    const View raw = attribute.raw;
    if (!attribute.hasEntities) {
        *value = toText(raw);
        return true;
    }
    QString out;
    out.reserve(qsizetype(raw.size()));
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t amp = raw.find(Char('&'), i);
        if (amp == View::npos) {
            appendText(out, raw.substr(i));
            break;
        }
        appendText(out, raw.substr(i, amp - i));
        const std::size_t semicolon = raw.find(Char(';'), amp);
        const qsizetype errorAt = (raw.data() - m_text.data()) + qsizetype(amp);
        if (semicolon == View::npos)
            return fail(
                errorAt, u"entidade sem \";\" no atributo %1"_s.arg(toText(attribute.name)));
        const View entity = raw.substr(amp + 1, semicolon - amp - 1);
        if (isWord(entity, "lt")) {
            out += u'<';
        } else if (isWord(entity, "gt")) {
            out += u'>';
        } else if (isWord(entity, "amp")) {
            out += u'&';
        } else if (isWord(entity, "apos")) {
            out += u'\'';
        } else if (isWord(entity, "quot")) {
            out += u'"';
        } else if (!entity.empty() && entity[0] == Char('#')) {
            const QString reference = toText(entity);
            bool ok = false;
            const bool hex
                = reference.size() > 1 && (reference.at(1) == u'x' || reference.at(1) == u'X');
            const QStringView digits = QStringView(reference).mid(hex ? 2 : 1);
            const uint code = digits.toUInt(&ok, hex ? 16 : 10);
            // A reference to a control character XML cannot carry (an earlier version wrote a
            // NUL as "&#000;") is read, and dropped with the rest of them from the value.
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return fail(errorAt, u"referência de caractere inválida &%1;"_s.arg(reference));
            const char32_t ucs4 = code;
            out += QString::fromUcs4(&ucs4, 1);
            if (references)
                *references = true;
        } else {
            return fail(errorAt, u"entidade desconhecida &%1;"_s.arg(toText(entity)));
        }
        i = semicolon + 1;
    }
    *value = std::move(out);
    return true;
}

template<typename Char> bool DataPacketScanner<Char>::startElement(View name, bool selfClosing)
{
    const std::size_t depth = m_open.size();
    if (depth == 0) {
        if (m_rootDone)
            return fail(m_pos, u"um segundo elemento raiz <%1>"_s.arg(toText(name)));
        if (!isWord(name, "DATAPACKET"))
            return fail(m_pos, u"o elemento raiz é <%1>, e não <DATAPACKET>"_s.arg(toText(name)));
    } else if (depth == 1) {
        if (isWord(name, "METADATA"))
            m_sawMetadata = true;
        else if (isWord(name, "ROWDATA"))
            m_sawRowData = true;
    } else if (depth == 2) {
        if (isWord(m_open[1], "METADATA") && isWord(name, "FIELDS"))
            m_sawFields = true;
        else if (isWord(m_open[1], "ROWDATA") && isWord(name, "ROW") && !readRow())
            return false;
    } else if (depth == 3 && isWord(m_open[1], "METADATA") && isWord(m_open[2], "FIELDS")
        && isWord(name, "FIELD") && !readField()) {
        return false;
    }
    if (selfClosing) {
        if (depth == 0)
            m_rootDone = true;
    } else {
        m_open.push_back(name);
    }
    return true;
}

template<typename Char> bool DataPacketScanner<Char>::endElement(View name)
{
    if (m_open.empty() || m_open.back() != name)
        return false;
    m_open.pop_back();
    if (m_open.empty())
        m_rootDone = true;
    return true;
}

template<typename Char> bool DataPacketScanner<Char>::readField()
{
    const Attribute *named = nullptr;
    const Attribute *typed = nullptr;
    for (const Attribute &attribute : m_attributes) {
        if (!named && m_attrName.matches(attribute.name))
            named = &attribute;
        else if (!typed && m_fieldType.matches(attribute.name))
            typed = &attribute;
    }
    if (!named)
        return fail(m_pos, u"FIELD sem attrname"_s);
    QString name;
    if (!decodeValue(*named, &name))
        return false;
    m_reader.m_packetFields.append(name);
    // A field of ours that the packet declares of another type belongs to another table: its
    // values would be read as what they are not.
    const int index = typed ? fieldIndex(named->raw, 0) : -1;
    if (index >= 0 && !m_fields.at(index).calculated) {
        const QString type = toText(typed->raw);
        const FieldKind kind = m_fields.at(index).kind;
        if (!typeFits(type, kind))
            return fail(typed->position,
                u"o campo %1 é do tipo \"%2\" no arquivo, mas a tabela o guarda como %3"_s.arg(
                    name, type, kindName(kind)));
    }
    return true;
}

template<typename Char> int DataPacketScanner<Char>::fieldIndex(View name, int hint) const
{
    // Rows list their attributes in field order, so the field after the last one found is
    // nearly always the next match.
    const int count = int(m_fieldNames.size());
    if (hint < count && m_fieldNames[hint].matches(name))
        return hint;
    for (int i = 0; i < count; ++i) {
        if (m_fieldNames[i].matches(name))
            return i;
    }
    return -1;
}

template<typename Char> bool DataPacketScanner<Char>::readRow()
{
    int rowState = 0;
    int hint = 0;
    for (const Attribute &attribute : m_attributes) {
        if (attribute.field < 0 && m_rowState.matches(attribute.name)) {
            const QString raw = toText(attribute.raw);
            const std::optional<int> state = DataPacketReader::parseInteger(raw);
            if (!state)
                return fail(attribute.position, u"RowState inválido \"%1\""_s.arg(raw));
            rowState = *state;
            continue;
        }
        const int index = attribute.field >= 0 ? attribute.field : fieldIndex(attribute.name, hint);
        if (index < 0 || m_fields.at(index).calculated)
            continue;
        hint = index + 1;
        if (!storeValue(index, attribute))
            return false;
    }
    // Bit 1: the original of a modified row; bit 2: a deleted row. Neither is current.
    PackedRow row = m_row.take(m_arena);
    if ((rowState & 3) == 0)
        m_reader.m_rows.push_back(std::move(row));
    return true;
}

// Leaves the field empty when its value is.
template<typename Char>
bool DataPacketScanner<Char>::storeValue(int index, const Attribute &attribute)
{
    const FieldDef &field = m_fields.at(index);
    if constexpr (std::is_same_v<Char, char>) {
        // Nearly every text: Windows-1252 bytes without control characters, their named
        // entities decoded, are already as the table holds them, one character a byte, so
        // they are only cut to the field's width.
        if (field.kind == FieldKind::Text && !attribute.hasControls) {
            QByteArrayView bytes(attribute.raw.data(), qsizetype(attribute.raw.size()));
            const bool plain = !attribute.hasEntities || decodeNamedEntities(attribute.raw, m_decoded);
            if (plain) {
                if (attribute.hasEntities)
                    bytes = m_decoded;
                if (field.width > 0 && bytes.size() > field.width)
                    bytes = bytes.first(field.width);
                if (!bytes.empty())
                    m_row.setRaw(index, bytes);
                return true;
            }
        }
    }
    QString text;
    bool references = false;
    if (!decodeValue(attribute, &text, &references))
        return false;
    // A text is taken as the table would hold it, so writing it back gives it again. Bytes
    // with only the named entities need no more than the cut to the width.
    if (field.kind == FieldKind::Text) {
        if (std::is_same_v<Char, char> && !attribute.hasControls && !references) {
            if (field.width > 0 && text.size() > field.width)
                text.truncate(field.width);
        } else {
            text = storableText(text, field.width);
        }
    }
    if (text.isEmpty())
        return true;
    QVariant read;
    switch (field.kind) {
    case FieldKind::Text:
        read = text;
        break;
    case FieldKind::Integer:
        if (const auto number = DataPacketReader::parseInteger(text))
            read = *number;
        break;
    case FieldKind::Time:
        if (const auto time = DataPacketReader::parseTime(text))
            read = *time;
        break;
    case FieldKind::DateTime:
        if (const auto dateTime = DataPacketReader::parseDateTime(text))
            read = *dateTime;
        break;
    case FieldKind::Blob:
        if (const auto blob = DataPacketReader::parseBlob(text)) {
            // "=" and the like decode to nothing: an empty field, as it is written.
            if (blob->isEmpty())
                return true;
            read = *blob;
        }
        break;
    }
    if (!read.isValid()) {
        return fail(attribute.position,
            u"\"%1\" não é um valor de %2 válido para o campo %3"_s.arg(
                text.left(40), kindName(field.kind), field.name));
    }
    m_row.setValue(index, field.kind, read);
    return true;
}

std::optional<int> DataPacketReader::parseInteger(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QTime> DataPacketReader::parseTime(QStringView text)
{
    // hh:mm:SSSSS, the last five digits being the milliseconds within the minute.
    if (text.size() != 11 || text.at(2) != u':' || text.at(5) != u':')
        return std::nullopt;
    bool ok = true;
    const int hours = digitsValue(text, 0, 2, &ok);
    const int minutes = digitsValue(text, 3, 2, &ok);
    const int millis = digitsValue(text, 6, 5, &ok);
    if (!ok || hours > 23 || minutes > 59 || millis > 59999)
        return std::nullopt;
    return QTime(hours, minutes, millis / 1000, millis % 1000);
}

std::optional<QDateTime> DataPacketReader::parseDateTime(QStringView text)
{
    // yyyymmdd, optionally followed by "T" and the time form.
    if (text.size() != 8 && (text.size() != 20 || text.at(8) != u'T'))
        return std::nullopt;
    bool ok = true;
    const QDate date(
        digitsValue(text, 0, 4, &ok), digitsValue(text, 4, 2, &ok), digitsValue(text, 6, 2, &ok));
    if (!ok || !date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (text.size() == 20) {
        const std::optional<QTime> parsed = parseTime(text.mid(9));
        if (!parsed)
            return std::nullopt;
        time = *parsed;
    }
    const QDateTime local(date, time);
    if (local.isValid())
        return local;
    // A time the local clocks skipped when summer time began: the file's engine knew no time
    // zones, so keep the date and time as written, with the offset of the day before.
    return QDateTime(
        date, time, Qt::OffsetFromUTC, QDateTime(date.addDays(-1), time).offsetFromUtc());
}

std::optional<QByteArray> DataPacketReader::parseBlob(QStringView text)
{
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : text) {
        if (isWhiteSpace(c.unicode()))
            continue;
        if (c.unicode() > 0x7F)
            return std::nullopt;
        base64.append(char(c.unicode()));
    }
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}
