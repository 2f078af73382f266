#pragma once

#include <QColor>
#include <QIdentityProxyModel>

// A grid's table as the window shows it: a row that the address checks flag gets a background
// colour, light red for an address that another module reports too, light yellow for an
// address outside this computer's network (the tool tip says which and why). The colours live
// here, beside the widgets; the tables only say what is wrong.
class AddressCheckColours : public QIdentityProxyModel
{
    Q_OBJECT
public:
    static constexpr QColor kDuplicate { 0xF6, 0xC6, 0xC6 };
    static constexpr QColor kOutside { 0xFF, 0xEB, 0xA8 };

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
