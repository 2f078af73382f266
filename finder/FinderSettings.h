#pragma once

#include <QHostAddress>
#include <QRect>
#include <QString>

#include <initializer_list>
#include <optional>
#include <tuple>

// The finder's settings, kept in its INI file in the user's configuration folder.
//
//   [TfrmTempo]
//   EditTempo_Text=2000            how long each receive waits (the hidden wait-time window)
//   [Quorvel]
//   SenhaModulo=591470             the password the Tibbo modules are configured with
//   EnderecoBroadcast=255.255.255.255
//   PortaTibbo=65535
//   PortaSafeSoft=30303
//   InterfaceRede=eth0             the interface the operator chose in the status bar, and
//   EnderecoInterface=192.168.0.5  its address (an interface may have several)
//   [FormPrincipal]                where the main window was when it last closed: its
//   Left=40                        normal place and size, and whether it was maximised
//   Top=30
//   Width=931
//   Height=520
//   Maximizado=0
//
// The file is read again before every discovery, so an edit takes effect at the next one.
// Values given on the command line (overrides) win over the file for this run and are never
// written. A value the finder cannot use falls back to its default, with a warning in the log.
//
// The broadcast address of both discoveries is, from the first that applies: the command
// line's; the chosen interface's network broadcast; `EnderecoBroadcast`.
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
    // The interface the operator chose, as remembered; nothing when none was.
    struct RememberedInterface {
        QString name;
        QString address;
    };
    std::optional<RememberedInterface> rememberedInterface() const { return m_interface; }
    // Writes the choice; false when the file cannot be written.
    bool rememberInterface(const QString &name, const QString &address);

    struct WindowPlace {
        QRect geometry;
        bool maximized = false;

        friend bool operator==(const WindowPlace &, const WindowPlace &) = default;
    };
    // Nothing until the window has closed once, or when the values are not a place with a size.
    std::optional<WindowPlace> windowPlace() const { return m_windowPlace; }
    // Writes the place; false when the file cannot be written.
    bool rememberWindowPlace(const WindowPlace &place);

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
    // The chosen interface's network broadcast, below the command line's; nothing gives
    // `EnderecoBroadcast` back.
    void setInterfaceBroadcast(const std::optional<QHostAddress> &address)
    {
        m_interfaceBroadcast = address;
    }

    // Parsing of the file's and the command line's texts.
    static std::optional<QHostAddress> parseIPv4(const QString &text);
    static std::optional<quint16> parsePort(const QString &text);
    static bool isPassword(const QString &text);

private:
    // Writes values of the file, keeping everything else in it.
    bool write(const std::initializer_list<std::tuple<const char16_t *, const char16_t *, QString>>
            &values);

    QString m_iniPath;
    QString m_tempoAguardoText = QString::number(kTempoAguardoDefault);
    QString m_senhaModulo = QString::fromUtf16(kSenhaModuloDefault);
    QHostAddress m_broadcast { QString::fromUtf16(kBroadcastDefault) };
    quint16 m_tibboPort = kTibboPortDefault;
    quint16 m_safeSoftPort = kSafeSoftPortDefault;
    std::optional<RememberedInterface> m_interface;
    std::optional<WindowPlace> m_windowPlace;
    std::optional<QHostAddress> m_broadcastOverride;
    std::optional<QHostAddress> m_interfaceBroadcast;
    std::optional<quint16> m_tibboPortOverride;
    std::optional<quint16> m_safeSoftPortOverride;
};
