#include "CsvText.h"

#include <QStringDecoder>

namespace CsvText {

namespace {

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

bool needsQuotes(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (text.front().isSpace() || text.back().isSpace())
        return true;
    for (const QChar c : text) {
        if (c == kSeparator || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// The line of the first byte that is not UTF-8. A line feed never falls inside a UTF-8
// sequence, so the text can be tried one line at a time.
int firstBadLine(QByteArrayView bytes)
{
    int line = 1;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)QString(decoder.decode(bytes.sliced(start, end - start)));
        if (decoder.hasError())
            return line;
        ++line;
        start = end + 1;
    }
    return line;
}

QString atLine(int line, const QString &reason)
{
    return QStringLiteral("Linha %1: %2").arg(line).arg(reason);
}

} // namespace

QByteArray bom()
{
    return kBom;
}

QByteArray header(const QStringList &titles)
{
    return kBom + line(titles);
}

QByteArray line(const QStringList &fields)
{
    // A record of one empty field written bare would be a blank line, which reading skips.
    if (fields.size() == 1 && fields.at(0).isEmpty())
        return QByteArrayLiteral("\"\"\r\n");
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += kSeparator;
        text += field(fields.at(i));
    }
    text += QLatin1String("\r\n");
    return text.toUtf8();
}

QString field(const QString &text)
{
    if (!needsQuotes(text))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QString dateTime(const QDateTime &at)
{
    return at.isValid() ? at.toString(QLatin1String(kDateTimeFormat)) : QString();
}

Parsed parse(QByteArrayView bytes)
{
    Parsed parsed;
    // The decoder drops one byte order mark at the start, as the dialect writes it; a second
    // one is part of the first field.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        parsed.error = atLine(firstBadLine(bytes),
            QStringLiteral("o texto não está em UTF-8; salve a planilha como \"CSV UTF-8\"."));
        return parsed;
    }

    int line = 1;
    Record record { line, {} };
    QString value;
    bool inQuotes = false;
    bool quoted = false; // the field being read began with a quote (which has been closed)
    int quoteLine = 0;
    bool recordStarted = false;
    auto endField = [&] {
        record.fields.append(value);
        value.clear();
        quoted = false;
    };
    auto endRecord = [&] {
        if (recordStarted) {
            endField();
            parsed.records.append(record);
        }
        record = Record { line, {} };
        recordStarted = false;
    };
    auto fail = [&](int at, const QString &reason) {
        parsed.records.clear();
        parsed.error = atLine(at, reason);
        return parsed;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    value += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
                continue;
            }
            // A line break inside quotes is the field's; it still moves the file's line on.
            if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n')))
                ++line;
            value += c;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            ++line;
            endRecord();
            continue;
        }
        recordStarted = true;
        if (c == kSeparator) {
            endField();
        } else if (quoted) {
            return fail(line,
                QStringLiteral("há texto logo depois das aspas que fecham um campo; um campo entre aspas termina nas aspas."));
        } else if (c == u'"') {
            if (!value.isEmpty()) {
                return fail(line,
                    QStringLiteral("há aspas no meio de um campo que não começa com aspas; escreva o campo entre aspas, com as aspas de dentro dobradas."));
            }
            inQuotes = true;
            quoted = true;
            quoteLine = line;
        } else {
            value += c;
        }
    }
    if (inQuotes)
        return fail(quoteLine, QStringLiteral("as aspas abertas nesta linha não se fecham até o fim do arquivo."));
    endRecord();
    return parsed;
}

} // namespace CsvText
