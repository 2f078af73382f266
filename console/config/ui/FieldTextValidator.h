#pragma once

#include <QValidator>

// Keeps the characters that would shift a packet's fields out of an input field: a typed
// ";" or line break does nothing, and a pasted text arrives without them.
class FieldTextValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};
