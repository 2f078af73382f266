/*
 * Creates the console's tables in the constructor, each with its fields and, where one is set, a
 * file name and a sort order. The tables are children of the ConsoleTables object and live as long
 * as it does, so callers only borrow them. byName searches the list that all() returns, so a new
 * table can be found by name only once it is added there too.
 */
#include "store/ConsoleTables.h"

#include "store/Table.h"

using namespace Qt::StringLiterals;

namespace
{

// The last value marks a calculated field. These helpers leave it false; funcionario, which is
// looked up rather than stored, sets it to true.
FieldDef text(const QString &name, int width)
{
    return FieldDef { name, FieldKind::Text, width, {}, false };
}

FieldDef integer(const QString &name)
{
    return FieldDef { name, FieldKind::Integer, 0, {}, false };
}

FieldDef time(const QString &name)
{
    return FieldDef { name, FieldKind::Time, 0, {}, false };
}

// Three periods of four times each, 1PerEntIni to 3PerSaiFim, make 12 time fields; NumTabela, the
// field the table is ordered by, comes last as the 13th.
QList<FieldDef> horariosFields()
{
    QList<FieldDef> fields;
    for (int period = 1; period <= 3; ++period) {
        for (const auto &window :
            { u"PerEntIni"_s, u"PerEntFim"_s, u"PerSaiIni"_s, u"PerSaiFim"_s })
            fields.append(time(QString::number(period) + window));
    }
    fields.append(text(u"NumTabela"_s, 20));
    return fields;
}

} // namespace

ConsoleTables::ConsoleTables(QObject *parent)
    : QObject(parent)
{
    m_lista = new Table(u"cdsLista"_s,
        { text(u"Cracha"_s, 16), text(u"Nome"_s, 40), text(u"Estado"_s, 10), text(u"Linha1"_s, 16),
            text(u"Linha2"_s, 16), text(u"ExigeDigital"_s, 3), text(u"Retem"_s, 3) },
        this);
    m_lista->setFileName(u"Lista.xml"_s);
    m_lista->setOrder(u"Cracha"_s, Qt::AscendingOrder);

    // funcionario is the list's Nome for the row's badge, looked up when shown. The history has
    // no XML file: its rows are kept in the journal (Historico.db), and this table is the page.
    m_historico = new Table(u"cdsHistorico"_s,
        { FieldDef { u"DataHora"_s, FieldKind::DateTime, 0, {}, false }, text(u"Cracha"_s, 16),
            text(u"Estado"_s, 20), integer(u"Terminal"_s),
            FieldDef { u"funcionario"_s, FieldKind::Text, 40, {}, true }, text(u"Sentido"_s, 18),
            text(u"TipoTerminal"_s, 20) },
        this);
    // Descending, so the newest access is the first row.
    m_historico->setOrder(u"DataHora"_s, Qt::DescendingOrder);

    m_digitais = new Table(u"cdsDigitais"_s,
        { text(u"Cracha"_s, 16), FieldDef { u"Digital"_s, FieldKind::Blob, 0, u"Text"_s, false },
            integer(u"Dedo"_s) },
        this);
    m_digitais->setFileName(u"Digital.xml"_s);

    m_listaCad = new Table(u"cdsListaCad"_s,
        { text(u"Codigo"_s, 16), text(u"Nome"_s, 16), text(u"Horario"_s, 2),
            text(u"Libterminal"_s, 2), text(u"Leitores"_s, 2) },
        this);
    m_listaCad->setFileName(u"ListaCad.xml"_s);

    m_horarios = new Table(u"cdsHorarios"_s, horariosFields(), this);
    m_horarios->setFileName(u"Horarios.xml"_s);
    m_horarios->setOrder(u"NumTabela"_s, Qt::AscendingOrder);

    m_sinaleiros = new Table(u"cdsSinaleiros"_s,
        { integer(u"Duracao"_s), integer(u"DiaSemana"_s), time(u"Hora"_s) }, this);
    m_sinaleiros->setFileName(u"Sinaleiro.xml"_s);

    m_listaSAT = new Table(u"cdsListaSAT"_s, { text(u"Cracha"_s, 16) }, this);
    m_listaSAT->setFileName(u"ListaSAT.xml"_s);
    m_listaSAT->setOrder(u"Cracha"_s, Qt::AscendingOrder);
}

QList<Table *> ConsoleTables::all() const
{
    return { m_lista, m_historico, m_digitais, m_listaCad, m_horarios, m_sinaleiros, m_listaSAT };
}

Table *ConsoleTables::byName(const QString &name) const
{
    for (Table *table : all()) {
        // Names are compared whole apart from case: "CDSLISTA" finds cdsLista, not cdsListaCad.
        if (table->name().compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    return nullptr;
}
