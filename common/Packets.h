#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

// The small text routines with which every sender builds its packets, and the reading of a
// terminal's message. Packets stay QString inside the console; the send operation encodes them
// to Windows-1252 at the edge. All of these are pure functions of their arguments.

// Size of the byte image of a terminal's fingerprint data, wherever the console keeps one.
inline constexpr int kFingerprintImageSize = 394;

// Display lines on the terminals are always this wide.
inline constexpr int kDisplayWidth = 16;

// Badges travel and are stored as at least this many characters.
inline constexpr int kBadgeWidth = 16;

// The packet's closing carriage return. Senders build a packet without it and pass it through
// here as their last step.
QString CompletaPacote(const QString &text);

// A display line of exactly 16 characters: a text of 16 characters or fewer is centred with
// the odd spare space on the right ("Acesso" gives five spaces, Acesso, five spaces); a longer
// text is cut to its first 16 characters.
QString Centraliza(const QString &text);

// A badge number left-filled with "0" to 16 characters; a longer text is returned unchanged
// and the empty text gives sixteen zeros.
QString CompletaCracha(const QString &badge);

// Nobody's badge: an empty text, or one of only zeros and spaces (what an empty badge input
// becomes once it is filled to 16 characters). No row is stored and no finger kept for it.
bool isNoBadge(const QString &badge);

// The first `width` characters of a longer text, or the text followed by spaces up to exactly
// `width` characters. A width of zero or less gives the empty text.
QString RPad(const QString &text, int width);

// Removes every space character (U+0020) wherever it stands. Tabs and other white space stay:
// addresses and numbers are typed with plain spaces, and only those are meant.
QString TrimAll(const QString &text);

// "hh:mm" without its colon: characters 1 and 2 followed by characters 4 and 5 ("08:30" gives
// "0830"). Like the rest of the console's text handling it does not check its input: a shorter
// text gives whatever of those positions exists ("8:30" gives "8:0", "" gives "").
QString TiraDP(const QString &hhmm);

// Converts hexadecimal text into a byte image and returns the number of bytes produced.
// The image is resized to `capacity` and every byte set to 0xFF first; then each pair of
// characters (upper or lower case) fills the next byte from the first on. An odd last
// character is ignored, and conversion stops when the image is full. The console only feeds
// it text of its own making, so every pair is valid; should a pair not be hexadecimal,
// conversion stops there and the count says how far it got. A negative capacity counts as 0;
// a capacity above 65535 is clamped to it, so the count always fits.
quint16 HexParaBytes(QStringView hex, QByteArray &image, int capacity = kFingerprintImageSize);

// A number with at least two digits: 5 gives "05", 120 gives "120". A negative number is
// written as it is ("-1", "-12"), since its sign already makes it two characters.
QString twoDigits(int number);

// How a time setting is read: as a whole number, or as any decimal number rounded to whole
// seconds (the release time of an access reply).
enum class SecondsReading { Whole, Rounded };

// Seconds typed by the operator, for a packet's two-digit time field. The text, blanks around
// it forgiven, is read as `reading` says; anything else gives the fallback. The terminal reads
// exactly two digits, so a number above 99 (however many digits it has) counts as 99 and a
// negative one as 0.
int packetSeconds(const QString &text, int fallback, SecondsReading reading = SecondsReading::Whole);

// The same, written with two digits: "120" gives "99", "7" gives "07".
QString secondsField(const QString &text, int fallback, SecondsReading reading = SecondsReading::Whole);

// The date-and-time fields of command 01: "dd;mm;yy;hh;mm;ss;ww;" in local time, 24-hour
// clock, and the day of the week as 01 (Sunday) to 07 (Saturday). An invalid date and time
// gives the empty text, so a broken clock never sends half a packet.
QString dateTimeFields(const QDateTime &now);

// A terminal's message, read field by field.
struct TerminalMessage {
    QString terminal; // the terminal number as sent: it becomes the prefix of the replies
    int code = 0; // 0 to 255
    QStringList fields;

    friend bool operator==(const TerminalMessage &, const TerminalMessage &) = default;
};

// Reads a message (without its carriage return) in five steps: every "$" is removed; a final
// ";" is added when missing; the text before the first ";" is the terminal number; the text
// before the next ";" is the code, read as a decimal integer (0 when it is not one) and taken
// modulo 256; what remains is the field list, each field ended by ";" (so "01;19;" has no
// fields and "01;09;1;;E;" has "1", "", "E").
//
// Details of our own: a number is an optional sign and decimal digits, nothing else (no
// spaces, no hexadecimal, nothing beyond the range of int), so "xx", " 9" and "" all give
// code 0. The modulo keeps the low eight bits, as a byte would: 265 gives 9 and -1 gives 255.
// A text without a code ("", ";;", "01", "$") reads as code 0 without fields, which matches no
// handler.
TerminalMessage readMessage(const QString &text);

// The terminal-number prefix for a serial terminal: its equipment number read as an integer
// with at least two digits ("7" gives "07", "123" gives "123"); anything that is not an
// integer gives "01".
QString serialPrefix(const QString &equipmentNumber);

// The terminal-number prefix on Ethernet: the typed number (0 when it is not one) with at
// least two digits ("5" gives "05", "ab" gives "00").
QString ethernetPrefix(const QString &terminalNumber);
