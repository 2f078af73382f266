#pragma once

#include "store/TableCsv.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class Operator;
class Table;

// The offline registration list (cdsListaCad) that a second-generation terminal keeps to
// decide accesses on its own: the page's editing states, generation of test rows, the reader
// mask of the seven check boxes and the 38-character record that travels both ways.
class OfflineList : public QObject {
    Q_OBJECT

public:
    static constexpr int kRecordLength = 38;
    static constexpr int kReaderCount = 7;
    using Readers = std::array<bool, kReaderCount>;
    static inline const QString kEditar = QStringLiteral("Editar");
    static inline const QString kCancelar = QStringLiteral("Cancelar");

    // Browsing: inputs disabled. Inserting (after "Novo") and Editing (after "Editar"): the
    // inputs take a row.
    enum class Mode { Browsing, Inserting, Editing };

    // What the four inputs and the seven boxes hold.
    struct Entry {
        QString codigo;
        QString nome;
        QString horario;
        QString libterminal;
        Readers readers {};
    };

    OfflineList(Table &listaCad, Operator &op, QObject *parent = nullptr);

    Table &table() const { return m_table; }
    Mode mode() const { return m_mode; }
    bool inputsEnabled() const { return m_mode != Mode::Browsing; }
    QString editCaption() const { return m_mode == Mode::Editing ? kCancelar : kEditar; }
    // "Novo" and "Excluir" are disabled while a row is edited.
    bool novoExcluirEnabled() const { return m_mode != Mode::Editing; }

    // "Novo": a new empty row before the current one; nothing while one is being entered.
    void novo();
    // "Editar" / "Cancelar".
    void editarCancelar();
    // "Gravar": the inputs and boxes into the row, posted. A badge that is nobody's (empty or
    // zeros) is refused with a message and the row stays in edit.
    bool gravar(const Entry &entry);
    // Where the page's inputs are read while a row is entered or edited.
    void setTypedEntry(std::function<Entry()> typed) { m_typed = std::move(typed); }
    // The terminal's rows of this list are about to be stored: a row being entered or edited
    // is posted as "Gravar" would, or, without a badge, dropped with a message that gives back
    // what was typed. Without this the received rows would move the current row under the
    // inputs, and "Gravar" would write the typing over a received row.
    void settleOperatorsRow();
    // "Excluir" and "Limpar", each after its question.
    void excluir();
    void limpar();
    // Why the list cannot go to a terminal as it stands: a row still being entered or edited,
    // or a row whose record is not kRecordLength characters (the terminal reads records by
    // position, so one short record would shift every record after it).
    std::optional<QString> sendProblem() const;
    // "Gerar": that many numbered rows added; a quantity that is not a number shows the
    // conversion error and adds nothing.
    void generate(const QString &quantity);

    // The list's grid columns, with their titles: a CSV file carries the same.
    static QList<TableCsv::Column> columns();
    // "Exportar CSV" and "Importar CSV" (see ListCsv), after the operator's pending row is
    // settled as for the terminal's rows. An imported row must make a whole record: a badge of
    // up to 16 digits, a name of up to 16 characters, two-character codes (a single digit, as a
    // spreadsheet leaves "01", gets its zero back) and a reader mask from 00 to 7F. A badge the
    // list or the file already has is refused.
    void exportCsv();
    void importCsv();

    // The wire record of a visible row, without the carriage return.
    QString record(int visibleRow) const;
    static QString record(const QString &codigo, const QString &nome, const QString &horario,
        const QString &leitores, const QString &libterminal);
    // A unit received from the terminal, added after the last row (the operator's pending row
    // settled first).
    void receive(const QByteArray &unit);

    // The mask of the checked boxes (box i stands for bit i), as decimal text.
    static QString CalculaLeitoresLiberados(const Readers &checked);
    // The boxes a mask text checks: the text read as hexadecimal, its low 8 bits, then from
    // bit 6 down a box is checked when what remains divided by its bit value is exactly 1
    // (and that value is taken off). Nothing when the text is not hexadecimal.
    static std::optional<Readers> MarcaLeitoresLiberados(const QString &mask);

signals:
    void modeChanged();
    // Another row became current and its mask is to be shown in the boxes.
    void readersShown(const OfflineList::Readers &readers);

private:
    void setMode(Mode mode);
    void store(const Entry &entry);
    void afterScroll();

    Table &m_table;
    Operator &m_operator;
    Mode m_mode = Mode::Browsing;
    std::function<Entry()> m_typed;
};
