#pragma once

#include "maint/StoredRecordsFile.h"
#include "maint/StreamedCollection.h"

#include <QObject>
#include <QString>
#include <QStringList>

class Operator;
class Settings;
class TerminalLink;
class TrafficLog;

// "Coletar Registros" and "Coleta ZPT 2": the operator's four buttons and the terminals'
// answers, handed to the first generation's file (one message with every record) or to the
// second generation's streamed collection.
class RecordCollection : public QObject
{
    Q_OBJECT

public:
    struct Parts {
        Settings &settings;
        TerminalLink &link;
        Operator &op;
        TrafficLog &log;
        const Clock &clock;
        QString dataFolder;
    };

    explicit RecordCollection(const Parts &parts, QObject *parent = nullptr);

    // "Coletar", "Total", "Parcial" and "Formatar" (the last asks first).
    void btColetarClick();
    void btnTotalZPT2Click();
    void btnParcialZPT2Click();
    void btnFormatarZPT2Click();

    // Code 13 with the fields after the code.
    void collectRecords(const QString &terminal, const QStringList &fields);
    // Codes 45 and 46; false when the channel must not switch to collection reception.
    bool collectionStarted(int channel, const QString &fileName);
    void RecebeColeta(int channel, const QByteArray &unit);
    void collectionEnded(int channel);

    StoredRecordsFile &storedRecords() { return m_stored; }
    StreamedCollection &streamed() { return m_streamed; }

private:
    bool communicationRuns();
    void send(const QString &code);

    Settings &m_settings;
    TerminalLink &m_link;
    Operator &m_operator;
    StoredRecordsFile m_stored;
    StreamedCollection m_streamed;
};
