/*
 * Turns the text an operator typed into a user, host, port and database, or into one Portuguese
 * sentence saying why it was refused. The parser goes from the scheme to the password test, and
 * only then lets QUrl split the text and checks each field against a narrow set of characters. The
 * first check that fails ends the parse, so a returned address has passed them all. The display
 * form is rebuilt from those fields alone.
 */
#include "history/HistoryServerAddress.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kForm = QStringLiteral("postgresql://usuario@servidor:5432/base");

QString refused(const QString &reason)
{
    return QStringLiteral("O endereço do banco do histórico ([Historico] Banco em Config.ini) foi "
                          "recusado: %1. O histórico continua gravado só neste computador.")
        .arg(reason);
}

// Names as PostgreSQL takes them unquoted, which is what a site's administrator types: the
// address never needs to name anything stranger, and nothing stranger reaches the driver.
bool isPlainName(const QString &name)
{
    // One character and up to 62 more make 63, PostgreSQL's usual limit for an identifier. An
    // empty name does not match, so callers need no separate test for it.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,62}$"));
    return plain.match(name).hasMatch();
}

bool isHostName(const QString &host)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*$"));
    // QHostAddress takes the numeric forms first, since the pattern has no colon and would turn
    // every IPv6 address away.
    return !QHostAddress(host).isNull() || (host.size() <= 253 && name.match(host).hasMatch());
}

} // namespace

std::optional<HistoryServerAddress> HistoryServerAddress::parse(const QString &text,
    QString *refusal)
{
    // `refusal` may be null, and it is left untouched when the parse succeeds.
    auto refuse = [refusal](const QString &reason) -> std::optional<HistoryServerAddress> {
        if (refusal)
            *refusal = refused(reason);
        return std::nullopt;
    };
    const QString value = text.trimmed();
    const qsizetype afterScheme = value.indexOf(QStringLiteral("://"));
    const QString scheme = value.left(afterScheme).toLower();
    // Without "://" the index is -1 and left(-1) gives the whole text, so a bare "postgresql"
    // would pass as a scheme but for the first test.
    if (afterScheme < 0 || (scheme != u"postgresql" && scheme != u"postgres"))
        return refuse(QStringLiteral("ele deve ter a forma %1").arg(kForm));
    // Looked for before anything else is read, so that no later reason can be about a part of
    // a password. The last "@" ends the user's part: a password may hold "@" or "/" itself.
    const qsizetype at = value.lastIndexOf(u'@');
    if (at > afterScheme && value.mid(afterScheme + 3, at - afterScheme - 3).contains(u':')) {
        return refuse(QStringLiteral(
            "ele contém uma senha, e a senha não fica em Config.ini. Escreva o endereço sem ela (%1) "
            "e guarde a senha na variável PGPASSWORD ou no arquivo .pgpass do usuário que roda o "
            "programa")
                .arg(kForm));
    }
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(QStringLiteral("ele não pôde ser lido; a forma é %1").arg(kForm));
    // The struct has no field for options, so they are refused rather than silently dropped.
    if (url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("opções depois do nome da base não são aceitas"));
    HistoryServerAddress address;
    // Fully decoded, so that the name check sees the characters that percent escapes stand for.
    address.user = url.userName(QUrl::FullyDecoded);
    if (address.user.isEmpty())
        return refuse(QStringLiteral("falta o usuário (%1)").arg(kForm));
    if (!isPlainName(address.user))
        return refuse(QStringLiteral("o nome do usuário tem caracteres que não são aceitos"));
    address.host = url.host(QUrl::FullyDecoded);
    if (address.host.isEmpty() || !isHostName(address.host))
        return refuse(QStringLiteral("falta o nome ou o endereço do servidor, ou ele não é válido"));
    const int port = url.port(kDefaultPort);
    // Checked while still an int: the cast below would turn 65536 into 0.
    if (port < 1 || port > 65535)
        return refuse(QStringLiteral("a porta deve ser um número de 1 a 65535"));
    address.port = static_cast<quint16>(port);
    // Drops the leading slash: "/base" gives "base". A lone "/" leaves an empty name and a second
    // slash is not a plain character, so both are refused.
    address.database = url.path(QUrl::FullyDecoded).mid(1);
    if (!url.path().startsWith(u'/') || !isPlainName(address.database))
        return refuse(QStringLiteral("falta o nome da base, ou ele tem caracteres que não são aceitos"));
    return address;
}

QString HistoryServerAddress::display() const
{
    // An IPv6 host gets its brackets back, or its colons would run into the port's: "::1" is shown
    // as "[::1]:5432".
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return QStringLiteral("%1@%2:%3/%4").arg(user, shownHost).arg(port).arg(database);
}
