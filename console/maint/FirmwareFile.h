#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A terminal firmware image: the text lines of an Intel HEX file, as the terminal's loader
// takes them one by one. The whole file is checked before the terminal is told to enter its
// loader: once the loader runs the terminal has erased its program, and a file found broken
// halfway would leave it with none.
class FirmwareFile
{
public:
    // Firmware for these terminals is a few hundred kilobytes; anything far beyond is not one.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    enum class Problem {
        None,
        Missing,
        Unreadable,
        TooLarge,
        NoColon, // the line does not begin with ":" (an empty line included)
        NotHex,
        LengthMismatch, // the record's length byte disagrees with the bytes on the line
        BadChecksum,
        NoEndRecord,
        NoData, // well formed, but not one data record before the end: nothing to program
    };

    // Reads and checks the file. A missing, unreadable or oversized file gives its problem
    // and no line number.
    static FirmwareFile read(const QString &path);
    // Checks the text of a file. Lines end with LF or CR LF; a last line break does not
    // start another line.
    static FirmwareFile parse(const QByteArray &content);

    // The end-of-file record ":00000001FF": its characters 8 to 11 read "01FF".
    static bool isEndRecord(const QByteArray &line);
    // The problem in words for the traffic log.
    static QString describe(Problem problem);

    bool isValid() const { return m_problem == Problem::None; }
    Problem problem() const { return m_problem; }
    // The line (counted from 1) where the problem was found; 0 when it concerns the file.
    int problemLine() const { return m_problemLine; }
    // The lines to send: from the first up to and including the end-of-file record. Lines
    // after it are never sent and so not checked either.
    const QList<QByteArray> &lines() const { return m_lines; }
    // Every line of the file, those after the end record included.
    int lineCount() const { return m_lineCount; }

private:
    static Problem checkRecord(const QByteArray &line);
    // A record of type 00 that carries at least one byte.
    static bool isDataRecord(const QByteArray &line);

    Problem m_problem = Problem::None;
    int m_problemLine = 0;
    QList<QByteArray> m_lines;
    int m_lineCount = 0;
};
