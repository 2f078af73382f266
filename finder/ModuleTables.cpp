#include "ModuleTables.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace
{

struct ColumnInfo {
    const char16_t *title;
    const char16_t *widest; // the longest value the column is sized for
};

constexpr char16_t kWidestAddress[] = u"255.255.255.255";

// Titles and sizes of the Tibbo grid, in its order. A Tibbo module writes its hardware address
// as six decimal numbers and begins it with the maker's 0.36.119; owner and device names are
// as long as the installer typed them: the column shows a long pair of them whole, and the
// window still fits a screen 1000 px wide.
constexpr ColumnInfo kColetorColumns[] = {
    { u"DHCP", u"Não Obitido" },
    { u"Endereço IP", kWidestAddress },
    { u"Máscara de Rede", kWidestAddress },
    { u"Gateway", kWidestAddress },
    { u"Proprietário/Equipamento", u"Almoxarifado - ZPT Coletor 10" },
    { u"MAC-Address", u"0.36.119.255.255.255" },
    { u"End. IP do Computador", kWidestAddress },
};

constexpr ColumnInfo kModuloColumns[] = {
    { u"Endereço IP", kWidestAddress },
    { u"Equipamento", u"" },
    { u"MAC-Adress", u"00-00-00-00-00-00" },
};

// Returns a reference into the row, so it lasts no longer than the row; default stands for
// ColIpDestino.
const QString &coletorField(const Coletor &row, int column)
{
    switch (column) {
    case ColetoresTable::ColDHCP:
        return row.DHCP;
    case ColetoresTable::ColIp:
        return row.ip;
    case ColetoresTable::ColNetmask:
        return row.netmask;
    case ColetoresTable::ColGateway:
        return row.gateway;
    case ColetoresTable::ColDescricao:
        return row.descricao;
    case ColetoresTable::ColMAC:
        return row.MACaddress;
    default:
        return row.ipDestino;
    }
}

const QString &moduloField(const Modulo &row, int column)
{
    switch (column) {
    case ModulosTable::ColIp:
        return row.ip;
    case ModulosTable::ColEquipamento:
        return row.Equipamento;
    default:
        return row.mac;
    }
}

// Stores the checks of a table's rows; gives the first and last row whose result changed. The
// change is announced for every role: a view derives more of them (its colours) from these.
std::optional<std::pair<int, int>> replaceChecks(
    std::vector<AddressCheck> &stored, std::vector<AddressCheck> checks)
{
    // After the swap stored holds the new results and checks the old ones.
    std::swap(stored, checks);
    std::optional<std::pair<int, int>> changed;
    // Stands in for a row that one of the lists lacks, so a default result appearing or vanishing
    // is no change.
    const AddressCheck none;
    for (size_t row = 0; row < std::max(stored.size(), checks.size()); ++row) {
        const AddressCheck &before = row < checks.size() ? checks[row] : none;
        const AddressCheck &after = row < stored.size() ? stored[row] : none;
        if (before == after)
            continue;
        if (!changed)
            changed.emplace(int(row), int(row));
        // The result is one span: changes in rows 1 and 3 give (1, 3), with the unchanged row 2
        // inside.
        changed->second = int(row);
    }
    return changed;
}

} // namespace

int ColetoresTable::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : size();
}

int ColetoresTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ColetoresTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= size())
        return {};
    if (role != Qt::DisplayRole)
        return AddressChecks::roleData(m_checks, index.row(), role);
    return coletorField(at(index.row()), index.column());
}

QVariant ColetoresTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return {};
    return QString::fromUtf16(kColetorColumns[section].title);
}

QString ColetoresTable::widestText(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf16(kColetorColumns[column].widest)
                                               : QString();
}

void ColetoresTable::append(const Coletor &row)
{
    append(std::vector { row });
}

void ColetoresTable::append(std::vector<Coletor> rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, size(), size() + static_cast<int>(rows.size()) - 1);
    m_rows.insert(
        m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void ColetoresTable::setQueryValue(int row, Query field, const QString &value)
{
    if (row < 0 || row >= size())
        return;
    Coletor &target = m_rows[static_cast<size_t>(row)];
    // Starts at the IpDestino column, so that case below need not set it.
    int column = ColIpDestino;
    switch (field) {
    case Query::Netmask:
        target.netmask = value;
        column = ColNetmask;
        break;
    case Query::Gateway:
        target.gateway = value;
        column = ColGateway;
        break;
    case Query::IpDestino:
        target.ipDestino = value;
        break;
    }
    emit dataChanged(index(row, column), index(row, column));
}

void ColetoresTable::clear()
{
    beginResetModel();
    m_rows.clear();
    // The results go with the rows, or the next discovery's rows would inherit them by position.
    m_checks.clear();
    endResetModel();
}

void ColetoresTable::setChecks(std::vector<AddressCheck> checks)
{
    const auto changed = replaceChecks(m_checks, std::move(checks));
    // The span may reach past the rows when the old list was longer: with 3 rows and changes in
    // rows 1 to 4, rows 1 and 2 are announced, and nothing is if the span starts at 3.
    if (changed && changed->first < size())
        emit dataChanged(index(changed->first, 0),
            index(std::min(changed->second, size() - 1), ColumnCount - 1));
}

int ModulosTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : size();
}

int ModulosTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ModulosTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= size())
        return {};
    if (role != Qt::DisplayRole)
        return AddressChecks::roleData(m_checks, index.row(), role);
    return moduloField(at(index.row()), index.column());
}

QVariant ModulosTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return {};
    return QString::fromUtf16(kModuloColumns[section].title);
}

QString ModulosTable::widestText(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf16(kModuloColumns[column].widest)
                                               : QString();
}

void ModulosTable::append(const Modulo &row)
{
    append(std::vector { row });
}

void ModulosTable::append(std::vector<Modulo> rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, size(), size() + static_cast<int>(rows.size()) - 1);
    m_rows.insert(
        m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void ModulosTable::clear()
{
    // Both lists are emptied inside one reset, so the views do not see rows and results that
    // disagree.
    beginResetModel();
    m_rows.clear();
    m_checks.clear();
    endResetModel();
}

void ModulosTable::setChecks(std::vector<AddressCheck> checks)
{
    const auto changed = replaceChecks(m_checks, std::move(checks));
    // Whole rows are announced, as a check result belongs to the row and not to one cell; the end
    // is cut to the last row here too.
    if (changed && changed->first < size())
        emit dataChanged(index(changed->first, 0),
            index(std::min(changed->second, size() - 1), ColumnCount - 1));
}
