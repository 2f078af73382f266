#pragma once

#include <QObject>
#include <QQueue>
#include <QString>

class Operator;

// The first generation's collection: a terminal sends every stored record in one code-13
// message; the operator chooses the file (cancelling keeps Coleta.txt in the data folder),
// the new lines go after the file's old ones, the file is rewritten whole and then opened.
//
// The save chooser is not shown from inside the handling of the terminal's bytes: the
// message is queued and handled from the event loop, one at a time, so the line keeps being
// read while the chooser is open and a second message waits for the first one's file.
class StoredRecordsFile : public QObject
{
    Q_OBJECT

public:
    static inline const QString kDefaultFile = QStringLiteral("Coleta.txt");

    StoredRecordsFile(Operator &op, QString dataFolder, QObject *parent = nullptr);

    // `records` is the text after the message's code, `terminal` its terminal number field.
    void collectRecords(const QString &terminal, const QString &records);

    // The name the save chooser proposes; kept until the program ends.
    QString proposedName() const { return m_proposedName; }
    void setProposedName(const QString &name) { m_proposedName = name; }

signals:
    // A message has been handled (its file written, or the failure told).
    void handled();

private:
    struct Message {
        QString terminal;
        QString records;
    };

    void handleNext();
    void write(const Message &message);

    Operator &m_operator;
    QString m_dataFolder;
    QString m_proposedName = kDefaultFile;
    QQueue<Message> m_waiting;
    bool m_busy = false;
};
