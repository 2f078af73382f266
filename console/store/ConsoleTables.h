#pragma once

#include "store/Table.h"

#include <QList>
#include <QObject>
#include <QString>

// The console's seven tables, with their field lists, orders and file names. The file names
// are bare: the start-up code joins them with the data folder, loads and opens the tables and
// saves them at the end; until then every table is closed.
class ConsoleTables : public QObject
{
    Q_OBJECT

public:
    explicit ConsoleTables(QObject *parent = nullptr);

    Table &lista() const { return *m_lista; }
    Table &historico() const { return *m_historico; }
    Table &digitais() const { return *m_digitais; }
    Table &listaCad() const { return *m_listaCad; }
    Table &horarios() const { return *m_horarios; }
    Table &sinaleiros() const { return *m_sinaleiros; }
    Table &listaSAT() const { return *m_listaSAT; }

    // "cdsLista" and so on, without regard to case; nullptr for another name.
    Table *byName(const QString &name) const;
    // All seven, in the order above.
    QList<Table *> all() const;

private:
    Table *m_lista = nullptr;
    Table *m_historico = nullptr;
    Table *m_digitais = nullptr;
    Table *m_listaCad = nullptr;
    Table *m_horarios = nullptr;
    Table *m_sinaleiros = nullptr;
    Table *m_listaSAT = nullptr;
};
