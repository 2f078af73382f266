#include "store/StorableText.h"

#include "Win1252.h"

#include <algorithm>

namespace
{

bool xmlCarries(char16_t c)
{
    return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
}

// Printable ASCII, the three control characters XML keeps, and Latin-1's letters and signs
// have the same code in Windows-1252: such a text (nearly every one) needs no work.
bool plain(char16_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == u'\t' || c == u'\n' || c == u'\r'
        || (c >= 0xA0 && c <= 0xFF);
}

} // namespace

QString storableText(const QString &text, int width)
{
    QString out = text; // shared, not copied, in the usual case
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return plain(c.unicode()); })) {
        QString carried;
        carried.reserve(text.size());
        for (const QChar c : text) {
            if (xmlCarries(c.unicode()))
                carried += c;
        }
        out = Win1252::decode(Win1252::encode(carried));
    }
    if (width > 0 && out.size() > width)
        out.truncate(width);
    return out;
}
