#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// The finder's settings, kept in its INI file in the user's configuration folder.
//
//   [TfrmTempo]
//   EditTempo_Text=2000            how long each receive waits (the hidden wait-time window)
//   [Quorvel]
//   SenhaModulo=591470             the password the Tibbo modules are configured with
//   EnderecoBroadcast=255.255.255.255
//   PortaTibbo=65535
//   PortaSafeSoft=30303
//
// The file is read again before every discovery, so an edit takes effect at the next one.
// Values given on the command line (overrides) win over the file for this run and are never
// written. A value the finder cannot use falls back to its default, with a warning in the log.
class FinderSettings
{
public:
    static constexpr int kTempoAguardoDefault = 2000;
    static constexpr char16_t kSenhaModuloDefault[] = u"591470";
    static constexpr char16_t kBroadcastDefault[] = u"255.255.255.255";
    static constexpr quint16 kTibboPortDefault = 65535;
    static constexpr quint16 kSafeSoftPortDefault = 30303;

    // "Quorvel.INI" in the user's configuration folder.
    static QString defaultIniPath();

    explicit FinderSettings(QString iniPath);

    QString iniPath() const { return m_iniPath; }
    // Reads the file again; a missing or unreadable file gives the defaults.
    void reload();

    // `TempoAguardo`: the edit field's text as stored, and the milliseconds it stands for.
    QString tempoAguardoText() const { return m_tempoAguardoText; }
    int TempoAguardo() const { return tempoAguardoFrom(m_tempoAguardoText); }
    // Writes the text as the wait-time window closes; false when the file cannot be written.
    bool setTempoAguardoText(const QString &text);
    // A whole number of milliseconds, or 2000. A negative number cannot be a wait and counts
    // as not a number.
    static int tempoAguardoFrom(const QString &text);

    QString SenhaModulo() const;
    QHostAddress broadcastAddress() const;
    quint16 tibboPort() const;
    quint16 safeSoftPort() const;

    // For this run only (the command line, the tests); not checked here, not stored.
    void overrideBroadcastAddress(const QHostAddress &address) { m_broadcastOverride = address; }
    void overrideTibboPort(quint16 port) { m_tibboPortOverride = port; }
    void overrideSafeSoftPort(quint16 port) { m_safeSoftPortOverride = port; }

    // Parsing of the file's and the command line's texts.
    static std::optional<QHostAddress> parseIPv4(const QString &text);
    static std::optional<quint16> parsePort(const QString &text);
    static bool isPassword(const QString &text);

private:
    QString m_iniPath;
    QString m_tempoAguardoText = QString::number(kTempoAguardoDefault);
    QString m_senhaModulo = QString::fromUtf16(kSenhaModuloDefault);
    QHostAddress m_broadcast { QString::fromUtf16(kBroadcastDefault) };
    quint16 m_tibboPort = kTibboPortDefault;
    quint16 m_safeSoftPort = kSafeSoftPortDefault;
    std::optional<QHostAddress> m_broadcastOverride;
    std::optional<quint16> m_tibboPortOverride;
    std::optional<quint16> m_safeSoftPortOverride;
};
