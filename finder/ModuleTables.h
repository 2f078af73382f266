#pragma once

#include "AddressChecks.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

// One Tibbo module as the last discovery saw it (a row of `tbmColetores`).
struct Coletor {
    QString ip; // sender of the echo reply
    QString MACaddress;
    QString Porta; // kept, not shown
    QString DHCP; // "Ativado", "Desativado" or "Não Obitido"
    QString descricao; // owner, " - ", device
    QString gateway;
    QString netmask;
    QString ipDestino;

    friend bool operator==(const Coletor &, const Coletor &) = default;
};

// One SafeSoft module (a row of `tbmModulos`).
struct Modulo {
    QString ip;
    QString Equipamento;
    QString mac;

    friend bool operator==(const Modulo &, const Modulo &) = default;
};

// The in-memory tables behind the two grids: rebuilt by every discovery, read-only to the
// operator. The columns are the grid's, in the grid's order, with the grid's titles; a field
// without a title of its own shows its name.
//
// Each column knows the longest value it is sized for (`widestText`), which the window measures
// in its own font; that is a width, not a limit on what a field holds: cutting "Não Obitido"
// short, or an owner name that pushes "ZPT" out of the text, would change what the settings
// window decides from the row.
//
// Each row also answers the tool tip and AddressChecks::kRole with what the address checks
// found for it (given by whoever checks the two tables together).
class ColetoresTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColDHCP,
        ColIp,
        ColNetmask,
        ColGateway,
        ColDescricao,
        ColMAC,
        ColIpDestino,
        ColumnCount
    };
    enum class Query { Netmask, Gateway, IpDestino };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString widestText(int column);

    int size() const { return static_cast<int>(m_rows.size()); }
    const Coletor &at(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    const std::vector<Coletor> &rows() const { return m_rows; }

    void append(const Coletor &row);
    // Rows that arrived together go in with one insertion, so a view lays itself out once for
    // them rather than once a row.
    void append(std::vector<Coletor> rows);
    // Stores a query's answer in its field; the row is posted at once.
    void setQueryValue(int row, Query field, const QString &value);
    void clear();
    // One result per row, in the rows' order.
    void setChecks(std::vector<AddressCheck> checks);

private:
    std::vector<Coletor> m_rows;
    std::vector<AddressCheck> m_checks;
};

class ModulosTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColIp, ColEquipamento, ColMac, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString widestText(int column);

    int size() const { return static_cast<int>(m_rows.size()); }
    const Modulo &at(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    const std::vector<Modulo> &rows() const { return m_rows; }

    void append(const Modulo &row);
    void append(std::vector<Modulo> rows);
    void clear();
    void setChecks(std::vector<AddressCheck> checks);

private:
    std::vector<Modulo> m_rows;
    std::vector<AddressCheck> m_checks;
};
