#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where a captured entry travelled: a serial line (terminal 1 or 2), a TCP connection (its
// position among the console's connections, 0 to 255), or nowhere (a note).
struct CaptureChannel {
    enum class Link : quint8 { None, Serial, Tcp };
    Link link = Link::None;
    int number = -1;

    friend bool operator==(const CaptureChannel &, const CaptureChannel &) = default;
};

// rx: bytes the console received from a terminal; tx: bytes the console sent; note: a line
// of the log that is not traffic ("Info: ...", "Erro: ...", a connection notice).
enum class CaptureDirection : quint8 { Received, Sent, Note };

struct CaptureRecord {
    QDateTime at;
    // Milliseconds since the first record of the file: what a replay times itself by.
    qint64 offsetMs = 0;
    CaptureChannel channel;
    CaptureDirection direction = CaptureDirection::Note;
    // The bytes as on the wire; for a note, its text in Windows-1252.
    QByteArray data;
    // Where the record stands in the file it was read from (1 is the first line).
    int line = 0;

    friend bool operator==(const CaptureRecord &, const CaptureRecord &) = default;
};

// A traffic capture file: the console's conversation with its terminals, one record a line,
// so that a technician can read it, edit it and replay it.
//
// The file is UTF-8 text, lines ended by LF. Empty lines and lines that begin with "#" are
// comments. Every other line is five fields separated by one TAB:
//
//   2026-12-16 10:31:05.123 <TAB> +1042 <TAB> tcp 3 <TAB> rx <TAB> 01;19;\x0D
//
// 1. the local date and time of the record, yyyy-MM-dd HH:mm:ss.zzz, for people;
// 2. "+" and the milliseconds since the first record of the file, for replays;
// 3. the channel: "tcp N" (0 to 255), "com N" (1 or 2), or "-" for none;
// 4. the direction: "rx" (the console received), "tx" (the console sent) or "note";
// 5. the bytes, to the end of the line: printable ASCII stands for itself, except "\" which
//    is written "\\"; bytes 0xA0 to 0xFF (the Windows-1252 letters such as "ç", "ã") are
//    written as the same character in UTF-8; every other byte, and a space that ends the
//    line, is written "\xNN" with two hexadecimal digits. Any byte sequence thus survives a
//    write and a read unchanged.
//
// rx and tx need a channel; a note may have one. Reading never stops at the first bad line:
// every bad line is reported with its number, and the good ones are kept.
class TrafficCapture
{
public:
    static constexpr char kHeader[] = "# zpt2config traffic capture, format 1";
    // Enough to find the fault in a damaged file without flooding whoever reads the report.
    static constexpr int kMaxReportedErrors = 20;

    struct Reading {
        QList<CaptureRecord> records;
        // "line N: what is wrong", at most kMaxReportedErrors of them.
        QStringList errors;
        int badLines = 0;
    };

    // The file's text for these records; offsets count from the first record's time.
    static QByteArray encode(const QList<CaptureRecord> &records);
    // Writes the file whole or not at all; on failure `error` says why.
    static bool save(const QString &path, const QList<CaptureRecord> &records, QString *error);

    static Reading decode(QByteArrayView content);
    // A file that cannot be opened gives one error saying why.
    static Reading load(const QString &path);

    // The channel as the file writes it: "tcp N", "com N" or "-".
    static QByteArray channelText(const CaptureChannel &channel);
    static QByteArray escaped(QByteArrayView bytes);
    // nullopt, with the reason in `why`, for text the writer never produces.
    static std::optional<QByteArray> unescaped(QStringView text, QString *why);
};
