#pragma once

#include "settings/SettingKey.h"

#include <QObject>
#include <QString>

#include <optional>

class Operator;
class Settings;

// The next ticket number (`edNumTicket`) in the frame "Expedir Ticket". It is kept as the
// sixteen digits the kiosk prints and may only be edited after "Alterar": while editing, the
// field shows the plain number, and leaving it brings the sixteen digits back.
class TicketNumber : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDigits = 16;
    static constexpr SettingKey kField = Key::edNumTicket;
    static inline const QString kAlterar = QStringLiteral("Alterar");
    static inline const QString kOK = QStringLiteral("OK");

    // Disables the number field: it is only enabled while the operator edits it.
    TicketNumber(Settings &settings, Operator &op, QObject *parent = nullptr);

    // The caption of the button beside the number: "Alterar", or "OK" while editing.
    QString buttonCaption() const { return m_caption; }

    // The button was pressed. True when the number field should now take the focus.
    bool alterarClicked();
    // A click into the field.
    void fieldClicked();
    // The focus left the field.
    void fieldLeft();
    // The focus left the frame.
    void frameLeft();

    // The number a text holds: decimal digits only, up to 2147483647 (a signed 32-bit
    // integer, as the ticket counter is).
    static std::optional<int> read(const QString &text);
    // The number with leading zeros to sixteen digits: 1 gives "0000000000000001".
    static QString sixteenDigits(int number);
    // The conversion error shown for a text that is not such a number.
    static QString invalidNumberText(const QString &text);

signals:
    void buttonCaptionChanged(const QString &caption);

private:
    void setCaption(const QString &caption);
    // Rewrites the field through `format`, or tells the operator why it cannot.
    template<typename Format> void reformat(Format format, bool reportInvalid);

    Settings &m_settings;
    Operator &m_operator;
    QString m_caption = kAlterar;
};
