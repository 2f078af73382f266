#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, the 8-bit text of the terminals' wire and of every file the programs read and
// write. Qt 6 has no codec of its own for it, and the ICU-backed one turns what it cannot encode
// into 0x1A; the terminals and the files expect "?" there, so we keep our own table.
//
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the
// C1 control with the same number and encode back to the same byte, as Windows' best-fit does,
// so a file passes through decode and encode unchanged.
namespace Win1252
{

QString decode(QByteArrayView bytes);
// The character of one byte.
char16_t decodeByte(char byte);
// The same, appended to text already there.
void appendDecoded(QString &text, QByteArrayView bytes);

// Characters without a Windows-1252 byte become "?", one per character: a surrogate pair
// (an emoji, say) gives a single "?", as does a lone surrogate.
QByteArray encode(QStringView text);
// The same, appended to bytes already there (no string of its own in between).
void appendEncoded(QByteArray &out, QStringView text);

} // namespace Win1252
