#pragma once

#include <QString>

// "Verif. IP no Terminal": starts the network finder Quorvel, which sits beside the console's
// executable, and does not wait for it. A missing finder is not the operator's concern at this
// button: it is only noted in the log.
class FinderLauncher {
public:
    // Empty means the folder of the running program.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    static QString finderFileName();
    QString finderPath() const;

    // True when the finder was started.
    bool btnIPColetorClick() const;

private:
    QString m_programFolder;
};
