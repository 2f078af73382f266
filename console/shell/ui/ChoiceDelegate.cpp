#include "shell/ui/ChoiceDelegate.h"

#include <QComboBox>
#include <QLineEdit>

ChoiceDelegate::ChoiceDelegate(QStringList choices, QObject *parent)
    : QStyledItemDelegate(parent), m_choices(std::move(choices))
{
}

QWidget *ChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
    const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->addItems(m_choices);
    // A word typed by hand is kept as typed, like the list it stands for.
    box->setEditable(true);
    return box;
}

void ChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    box->setCurrentText(index.data(Qt::EditRole).toString());
    // As in the grid's text cells, the key that opens the editor replaces the word.
    box->lineEdit()->selectAll();
}

void ChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
    const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}
