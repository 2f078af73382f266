#include "ModuleReplies.h"

namespace
{

// Takes the text up to the next `separator` and removes it with the separator; without a
// separator the field is empty and the text stays as it was.
QString takeField(QString &rest, QStringView separator)
{
    const qsizetype at = rest.indexOf(separator);
    if (at < 0)
        return {};
    const QString field = rest.left(at);
    rest.remove(0, at + separator.size());
    return field;
}

} // namespace

std::optional<Coletor> leRespostaEco(const QString &sender, const QString &text)
{
    // The first character is that of the reply as it came: a reply that begins with a blank is
    // not an answer to the echo.
    if (text.trimmed().isEmpty() || text.at(0).toUpper() != u'A')
        return std::nullopt;

    QString rest = text.mid(1);
    const QString f1 = takeField(rest, u"/");
    const QString f2 = takeField(rest, u"/");
    const QString f3 = takeField(rest, u"/");
    takeField(rest, u"/"); // F4 carries nothing the finder uses
    const QString f5 = takeField(rest, u"/");

    Coletor row;
    row.ip = sender;
    row.MACaddress = f1;
    row.Porta = f2;
    row.descricao = f5 + QStringLiteral(" - ") + rest;
    const QChar mode = f3.size() >= 4 ? f3.at(3).toUpper() : QChar();
    if (mode == u'I')
        row.DHCP = QString::fromUtf16(kDhcpAtivado);
    else if (mode == u'M')
        row.DHCP = QString::fromUtf16(kDhcpDesativado);
    else
        row.DHCP = QString::fromUtf16(kDhcpNaoObtido);
    return row;
}

bool IncluiColetor(ColetoresTable &table, const QString &sender, const QString &text)
{
    const std::optional<Coletor> row = leRespostaEco(sender, text);
    if (!row)
        return false;
    table.append(*row);
    return true;
}

Modulo leRespostaSafeSoft(const QString &sender, const QString &text)
{
    Modulo row;
    row.ip = sender;
    if (text.startsWith(u"Found:")) {
        // The character after "Found:" is the separator the module chose.
        QString rest = text.mid(6);
        if (rest.isEmpty())
            return row;
        const QString separator = rest.left(1);
        rest.remove(0, 1);
        row.Equipamento = takeField(rest, separator);
        row.mac = takeField(rest, separator);
        return row;
    }
    QString rest = text;
    row.Equipamento = takeField(rest, u"\r\n");
    row.mac = takeField(rest, u"\r");
    return row;
}
