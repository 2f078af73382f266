#pragma once

#include <QObject>

// Keeps a numeric field to digits: other keys are either dropped or, where the operator
// is used to it, act as Backspace. Navigation and editing keys keep working.
class DigitKeyFilter : public QObject {
    Q_OBJECT

public:
    enum class OtherKeys { Drop, ActAsBackspace };

    DigitKeyFilter(OtherKeys otherKeys, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OtherKeys m_otherKeys;
};
