#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class Operator;
class QNetworkReply;
class Settings;

// "Verificar" of "Atualização de Software": fetches the version published on the update
// server, shows it after "Versão WEB:" and, when it is newer than this program's, offers to
// open the address of its installer. The desktop's handler for web addresses downloads it;
// the console neither downloads nor starts an installer itself.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    static inline const QString kVersionPath = QStringLiteral("/ftp/Sorvana/ZPT2/updateZPT2.ini");
    static inline const QString kInstallerPath
        = QStringLiteral("/ftp/Instaladores/ZPT2_Configuracao_");
    static constexpr int kTimeoutMs = 10000;
    // A version text is a few characters; a longer answer is not one and is not read on.
    static constexpr qint64 kLargestAnswer = 256;

    UpdateCheck(Settings &settings, Operator &op, QString localVersion, QObject *parent = nullptr);

    // The server's base address, http or https ("http://host" or "https://host:port").
    void setServer(const QString &base) { m_server = base.trimmed(); }
    QString server() const { return m_server; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    void btnVerificarAtClick();
    bool isRunning() const { return !m_reply.isNull(); }

    // The address of a version's installer on the server.
    QUrl installerUrl(const QString &version) const;

signals:
    // The check is over, whatever its result, after its message has been shown.
    void finished();

private:
    QUrl serverUrl(const QString &path) const;
    void replied();
    void fail(const QString &why);

    Settings &m_settings;
    Operator &m_operator;
    QString m_localVersion;
    QString m_server;
    int m_timeoutMs = kTimeoutMs;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timeout;
    bool m_timedOut = false;
};
