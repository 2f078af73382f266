#include "config/ui/FieldTextValidator.h"

#include "settings/FieldBreakers.h"

QValidator::State FieldTextValidator::validate(QString &input, int &position) const
{
    // The cursor keeps its place among the characters that stay.
    int dropped = 0;
    for (int i = 0; i < position && i < input.size(); ++i) {
        if (FieldText::breaksFields(input.at(i)))
            ++dropped;
    }
    input = FieldText::withoutFieldBreakers(input);
    position -= dropped;
    return Acceptable;
}
