/*
 * Converts between Windows-1252 bytes and UTF-16 text with two tables built at compile time from
 * one list of the 0x80-0x9F characters. Decoding indexes a 256-entry table by byte; encoding
 * passes ASCII and 0xA0-0xFF through by value and looks up the rest by binary search. Nothing here
 * changes after compilation, so calls do not affect one another.
 */
#include "Win1252.h"

#include <algorithm>
#include <array>

namespace
{

// 0x80-0x9F, the only range where Windows-1252 differs from Latin-1. The undefined bytes map to
// themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80-0x87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88-0x8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90-0x97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98-0x9F
};

constexpr std::array<char16_t, 256> makeDecodeTable()
{
    std::array<char16_t, 256> table {};
    // Latin-1 first, where code and byte are equal; the next loop then overwrites 0x80-0x9F. In
    // the other order the Windows characters would be lost.
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = static_cast<char16_t>(byte);
    for (int i = 0; i < 32; ++i)
        table[0x80 + i] = kHighControls[i];
    return table;
}

constexpr std::array<char16_t, 256> kDecode = makeDecodeTable();

struct HighEntry {
    char16_t code;
    char byte;
};

// Reverse lookup for the 32 entries of 0x80-0x9F (the 27 real characters plus the five
// undefined bytes), sorted by code point for a binary search.
constexpr std::array<HighEntry, 32> makeEncodeTable()
{
    std::array<HighEntry, 32> table {};
    for (int i = 0; i < 32; ++i)
        table[i] = { kHighControls[i], static_cast<char>(0x80 + i) };
    // encodeHighRange needs code order, while the list is in byte order, where 0x20AC comes before
    // 0x0081.
    std::sort(table.begin(), table.end(),
        [](const HighEntry &a, const HighEntry &b) { return a.code < b.code; });
    return table;
}

constexpr std::array<HighEntry, 32> kEncode = makeEncodeTable();

constexpr char kUnmappable = '?';

char encodeHighRange(char16_t code)
{
    // lower_bound may stop at a neighbour or at the end, hence both checks: 0x20AC gives byte
    // 0x80, but 0x0100 stops at 0x0152 and becomes "?".
    const auto it = std::lower_bound(kEncode.begin(), kEncode.end(), code,
        [](const HighEntry &s, char16_t c) { return s.code < c; });
    return (it != kEncode.end() && it->code == code) ? it->byte : kUnmappable;
}

} // namespace

namespace Win1252
{

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    // char may be signed, so without the cast bytes from 0x80 up could index before the table.
    for (const char byte : bytes)
        *out++ = QChar(kDecode[static_cast<unsigned char>(byte)]);
    return text;
}

char16_t decodeByte(char byte)
{
    return kDecode[static_cast<unsigned char>(byte)];
}

void appendDecoded(QString &text, QByteArrayView bytes)
{
    const qsizetype start = text.size();
    text.resize(start + bytes.size());
    // Taken after the resize, which may move the buffer.
    QChar *out = text.data() + start;
    for (const char byte : bytes)
        *out++ = QChar(kDecode[static_cast<unsigned char>(byte)]);
}

QByteArray encode(QStringView text)
{
    QByteArray bytes;
    appendEncoded(bytes, text);
    return bytes;
}

void appendEncoded(QByteArray &bytes, QStringView text)
{
    // One byte per UTF-16 unit is the most the loop can write, so it needs no bounds check.
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    const QChar *in = text.data();
    const QChar *const end = in + text.size();
    while (in != end) {
        const char16_t code = in->unicode();
        ++in;
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            *out++ = static_cast<char>(code);
        } else if (QChar::isHighSurrogate(code)) {
            // One character, one "?": swallow the low half of a pair.
            if (in != end && in->isLowSurrogate())
                ++in;
            *out++ = kUnmappable;
        } else {
            *out++ = encodeHighRange(code);
        }
    }
    // A surrogate pair takes two units but gives one byte: "a" and an emoji reserve three bytes
    // and keep two.
    bytes.truncate(out - bytes.constData());
}

} // namespace Win1252
