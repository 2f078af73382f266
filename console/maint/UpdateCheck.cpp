#include "maint/UpdateCheck.h"

#include "Win1252.h"
#include "maint/VersionNumber.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

// Warning is the default threshold, so the info line written by fail() appears only when logging
// rules enable it.
Q_LOGGING_CATEGORY(lcUpdate, "zpt.maint.update", QtWarningMsg)

UpdateCheck::UpdateCheck(Settings &settings, Operator &op, QString localVersion, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_operator(op)
    , m_localVersion(std::move(localVersion))
{
    m_timeout.setSingleShot(true);
    // A bound the operator is told about: a coarse timer could end it early.
    m_timeout.setTimerType(Qt::PreciseTimer);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (m_reply) {
            // Set before abort(), because abort() emits finished and so runs replied(), which
            // reads this flag.
            m_timedOut = true;
            m_reply->abort();
        }
    });
}

QUrl UpdateCheck::serverUrl(const QString &path) const
{
    // Returns an empty URL for an unusable base, which btnVerificarAtClick() tests before it sends
    // anything.
    QUrl url(m_server, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return {};
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl UpdateCheck::installerUrl(const QString &version) const
{
    // The version goes into the name as given, so "2.1.11" ends the path in
    // "ZPT2_Configuracao_2.1.11.exe".
    return serverUrl(kInstallerPath + version + QStringLiteral(".exe"));
}

void UpdateCheck::btnVerificarAtClick()
{
    if (isRunning())
        return;
    const QUrl url = serverUrl(kVersionPath);
    if (url.isEmpty()) {
        fail(QStringLiteral("no usable update server address: \"%1\"").arg(m_server));
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed, except one that leads from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QStringLiteral("zpt2config/%1").arg(m_localVersion));
    // Left set by an earlier timeout, the flag would make this check report a timeout too.
    m_timedOut = false;
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // A version is a few bytes: a server that sends more is not the update server.
        if (m_reply && m_reply->bytesAvailable() > kLargestAnswer)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::replied);
    m_timeout.start(m_timeoutMs);
}

void UpdateCheck::replied()
{
    m_timeout.stop();
    QNetworkReply *reply = m_reply;
    reply->deleteLater();
    // Cleared before any message: a new check may start while it is shown.
    m_reply = nullptr;
    if (m_timedOut) {
        fail(QStringLiteral("no answer within %1 ms").arg(m_timeoutMs));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    const QByteArray body = reply->read(kLargestAnswer + 1);
    if (body.size() > kLargestAnswer) {
        fail(QStringLiteral("answer longer than a version"));
        return;
    }
    const QString published = Win1252::decode(body).trimmed();
    m_settings.setText(Key::lbVersaoWeb, published);
    const auto web = VersionNumber::parse(published);
    const auto local = VersionNumber::parse(m_localVersion);
    if (!web || !local) {
        fail(QStringLiteral("not a version: \"%1\"").arg(published.left(40)));
        return;
    }
    if (*web > *local) {
        if (m_operator.ask(QStringLiteral("Atualização Encontrada"),
                QStringLiteral("Nova versão do software!\n  Deseja Atualizar?"),
                MessageIcon::Question))
            m_operator.open(installerUrl(published));
    } else {
        m_operator.inform(QStringLiteral("Sistema Atualizado"),
            QStringLiteral("Seu Software está atualizado."));
    }
    emit finished();
}

void UpdateCheck::fail(const QString &why)
{
    qCInfo(lcUpdate).noquote() << "update check failed:" << why;
    m_operator.inform(QStringLiteral("Sem Conexão"), QStringLiteral("Falha na conexão com a Internet."),
        MessageIcon::Warning);
    emit finished();
}
