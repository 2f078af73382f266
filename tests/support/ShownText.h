#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>

// The characters a caption marks as its keyboard mnemonics ('&' before them); a doubled '&'
// is a '&' shown, not a mark.
inline QList<QChar> mnemonicMarks(const QString &text)
{
    QList<QChar> marks;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            marks.append(text.at(i + 1));
        ++i;
    }
    return marks;
}

// A caption as the operator reads it: the mnemonic marks dropped, a doubled '&' shown as one.
inline QString shownText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

inline QString shownText(const QAbstractButton *button)
{
    return shownText(button->text());
}
