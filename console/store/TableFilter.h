#pragma once

#include "store/FieldDef.h"

#include <QList>
#include <QString>
#include <QVariant>

// The filter expressions the console's tables are given. Only two forms are ever written by
// the console, so we parse those and nothing more:
//   <field> like '<prefix>%'   the field's text begins with <prefix> ("NumTabela like '3.%'")
//   <field> = '<value>'        the field's text equals <value> ("Cracha = '0000000000001234'")
// A like-pattern without "%" means equality. Keywords and field names are matched without
// regard to case, values with it; '' inside quotes stands for one apostrophe. Any other text
// (another wildcard, an unknown field, a stray word) gives an invalid filter, which a Table
// treats as matching nothing so that a typing mistake shows an empty grid rather than every row.
class TableFilter
{
public:
    static TableFilter parse(const QString &text, const QList<FieldDef> &fields);

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    int fieldIndex() const { return m_field; }

    // value: what a row holds in the field fieldIndex() names.
    bool matches(const QVariant &value) const;

private:
    bool m_valid = false;
    bool m_prefix = false;
    int m_field = -1;
    QString m_value;
    QString m_error;
};
