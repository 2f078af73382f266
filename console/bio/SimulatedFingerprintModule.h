#pragma once

#include "bio/EnrolledFinger.h"
#include "bio/FingerprintModule.h"

#include <QHash>
#include <QList>
#include <QString>

// Stands in for the module library where there is none: it keeps the database of enrolled
// fingers of each terminal's module in memory, keyed by the link it is reached on (a serial
// port name, or an address and module port), and saves and loads it as BKD.DB in the format
// of ModuleDatabaseFile. Deterministic: a module starts empty and holds what was enrolled or
// loaded.
class SimulatedFingerprintModule final : public FingerprintModule {
public:
    // Results of a save or a load that did not succeed.
    static constexpr int kNoLink = 1;
    static constexpr int kFileNotWritten = 2;
    static constexpr int kFileNotRead = 3;
    static constexpr int kFileRefused = 4;

    static QString serialLink(const QString &portName);
    static QString tcpLink(const QString &address, quint16 port);

    bool openSerial(const QString &portName, int baudRate) override;
    bool openTcp(const QString &address, quint16 port) override;
    int saveDatabase(const QString &path) override;
    int loadDatabase(const QString &path) override;
    void closeSerial() override;
    void closeTcp() override;

    // The module reached on a link.
    QList<EnrolledFinger> fingers(const QString &link) const { return m_modules.value(link); }
    void setFingers(const QString &link, const QList<EnrolledFinger> &fingers);
    // The link open now; empty when none is.
    QString openLink() const { return m_open; }
    // Why the last load refused its file (for the log).
    QString lastError() const { return m_lastError; }
    // A link that cannot be opened, as a module that does not answer.
    void setUnreachable(const QString &link) { m_unreachable = link; }

private:
    bool open(const QString &link);

    QHash<QString, QList<EnrolledFinger>> m_modules;
    QString m_open;
    QString m_unreachable;
    QString m_lastError;
};
