#include "config/TicketNumber.h"

#include "operator/Operator.h"
#include "settings/Settings.h"

#include <algorithm>
#include <limits>

TicketNumber::TicketNumber(Settings &settings, Operator &op, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_operator(op)
{
    m_settings.setEnabled(kField, false);
}

std::optional<int> TicketNumber::read(const QString &text)
{
    if (text.isEmpty()
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > qulonglong(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(value);
}

QString TicketNumber::sixteenDigits(int number)
{
    return QStringLiteral("%1").arg(number, kDigits, 10, QLatin1Char('0'));
}

QString TicketNumber::invalidNumberText(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

void TicketNumber::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    emit buttonCaptionChanged(caption);
}

template<typename Format> void TicketNumber::reformat(Format format, bool reportInvalid)
{
    const QString text = m_settings.text(kField);
    if (const auto number = read(text)) {
        m_settings.setText(kField, format(*number));
        return;
    }
    // The text stays as typed, so the operator can correct it.
    if (reportInvalid)
        m_operator.inform(QStringLiteral("Erro"), invalidNumberText(text), MessageIcon::Error);
}

bool TicketNumber::alterarClicked()
{
    if (m_caption == kOK) {
        setCaption(kAlterar);
        m_settings.setEnabled(kField, false);
        return false;
    }
    // The field opens before the number is read: should it hold no number, the operator
    // is told and can type one straight away.
    setCaption(kOK);
    m_settings.setEnabled(kField, true);
    reformat([](int number) { return QString::number(number); }, true);
    return true;
}

void TicketNumber::fieldClicked()
{
    // Only tidies what the operator sees; a text that is no number is reported when the
    // field is left, not at every click.
    reformat([](int number) { return QString::number(number); }, false);
}

void TicketNumber::fieldLeft()
{
    reformat(&TicketNumber::sixteenDigits, true);
}

void TicketNumber::frameLeft()
{
    setCaption(kAlterar);
    m_settings.setEnabled(kField, false);
}
