#include "maint/FirmwareFile.h"

#include "HexDigit.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

namespace
{

// The bytes of a record without data.
constexpr int kRecordBytes = 5;
// After ":" come two digits of length and four of address, so the type starts at index 7; in
// ":00000001FF" the four characters from there are "01FF".
constexpr qsizetype kEndMarkOffset = 7;
const QByteArray kEndMark = QByteArrayLiteral("01FF");

} // namespace

FirmwareFile FirmwareFile::read(const QString &path)
{
    FirmwareFile file;
    const QFileInfo info(path);
    // A folder counts as missing too, since it is not a file.
    if (path.trimmed().isEmpty() || !info.isFile()) {
        file.m_problem = Problem::Missing;
        return file;
    }
    if (info.size() > kMaxFileBytes) {
        file.m_problem = Problem::TooLarge;
        return file;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        file.m_problem = Problem::Unreadable;
        return file;
    }
    // The size is read again: the file may have grown since it was looked at.
    const QByteArray content = in.read(kMaxFileBytes + 1);
    // One byte more than the limit was asked for, so a longer file shows itself without being read
    // whole.
    if (content.size() > kMaxFileBytes) {
        file.m_problem = Problem::TooLarge;
        return file;
    }
    return parse(content);
}

FirmwareFile FirmwareFile::parse(const QByteArray &content)
{
    FirmwareFile file;
    QList<QByteArray> all = content.split('\n');
    if (content.isEmpty() || content.endsWith('\n'))
        all.removeLast();
    file.m_lineCount = int(all.size());
    for (int index = 0; index < all.size(); ++index) {
        QByteArray line = all.at(index);
        if (line.endsWith('\r'))
            line.chop(1);
        if (const Problem problem = checkRecord(line); problem != Problem::None) {
            file.m_problem = problem;
            file.m_problemLine = index + 1;
            file.m_lines.clear();
            return file;
        }
        file.m_lines.append(line);
        if (isEndRecord(line)) {
            // The loader would erase the terminal's program and be given nothing to write.
            if (std::none_of(file.m_lines.cbegin(), file.m_lines.cend(), isDataRecord)) {
                file.m_problem = Problem::NoData;
                file.m_lines.clear();
            }
            return file;
        }
    }
    file.m_problem = Problem::NoEndRecord;
    file.m_problemLine = file.m_lineCount;
    file.m_lines.clear();
    return file;
}

FirmwareFile::Problem FirmwareFile::checkRecord(const QByteArray &line)
{
    if (!line.startsWith(':'))
        return Problem::NoColon;
    const qsizetype digits = line.size() - 1;
    // An even count also guarantees that the loop below finds a second digit for each first one.
    if (digits % 2 != 0)
        return Problem::NotHex;
    QByteArray bytes;
    bytes.reserve(digits / 2);
    for (qsizetype at = 1; at < line.size(); at += 2) {
        const int high = hexDigit(QLatin1Char(line.at(at)));
        const int low = hexDigit(QLatin1Char(line.at(at + 1)));
        if (high < 0 || low < 0)
            return Problem::NotHex;
        bytes.append(char(high << 4 | low));
    }
    // Length, address (two bytes), type and checksum, plus the data the length announces.
    if (bytes.size() < kRecordBytes || bytes.size() != quint8(bytes.at(0)) + kRecordBytes)
        return Problem::LengthMismatch;
    // The sum wraps at 256 and must come to zero with the checksum included: 00 00 00 01 FF adds
    // up to 256, which leaves 0.
    quint8 sum = 0;
    for (const char byte : std::as_const(bytes))
        sum += quint8(byte);
    return sum == 0 ? Problem::None : Problem::BadChecksum;
}

bool FirmwareFile::isDataRecord(const QByteArray &line)
{
    // ":LLAAAATT...": a well-formed line's length and type, as text.
    return line.mid(1, 2) != "00" && line.mid(7, 2) == "00";
}

// parse() calls this after checkRecord(), so the digits are already known to be hexadecimal. A
// line too short gives fewer characters and does not match.
bool FirmwareFile::isEndRecord(const QByteArray &line)
{
    return line.mid(kEndMarkOffset, kEndMark.size()).compare(kEndMark, Qt::CaseInsensitive) == 0;
}

QString FirmwareFile::describe(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::Missing:
        return QStringLiteral("o arquivo não existe");
    case Problem::Unreadable:
        return QStringLiteral("o arquivo não pode ser lido");
    case Problem::TooLarge:
        return QStringLiteral("o arquivo é grande demais para um firmware");
    case Problem::NoColon:
        return QStringLiteral("a linha não começa com \":\"");
    case Problem::NotHex:
        return QStringLiteral("a linha não é hexadecimal");
    case Problem::LengthMismatch:
        return QStringLiteral("o tamanho do registro não confere");
    case Problem::BadChecksum:
        return QStringLiteral("a soma de verificação não confere");
    case Problem::NoEndRecord:
        return QStringLiteral("falta o registro de fim (:00000001FF)");
    case Problem::NoData:
        return QStringLiteral("não há nenhum registro de dados");
    }
    return {};
}
