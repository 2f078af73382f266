/*
 * Answers the background role with a colour chosen from the address check result of the same
 * index, and passes other roles and unflagged rows through unchanged.
 */
#include "AddressCheckColours.h"

#include "AddressChecks.h"

QVariant AddressCheckColours::data(const QModelIndex &index, int role) const
{
    if (role != Qt::BackgroundRole)
        return QIdentityProxyModel::data(index, role);
    switch (AddressProblem(QIdentityProxyModel::data(index, AddressChecks::kRole).toInt())) {
    case AddressProblem::Duplicate:
        return kDuplicate;
    case AddressProblem::Outside:
        return kOutside;
    case AddressProblem::None:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}
