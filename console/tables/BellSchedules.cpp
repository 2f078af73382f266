/*
 * Manages a table of bell times, each row holding a time, a weekday code and a duration in
 * seconds. Hooks set in the constructor translate between stored values and the texts the operator
 * sees and types. record() writes a row as fixed two-digit fields and receive() reads the same
 * layout back, while sendProblem() looks for rows that cannot be written that way. The weekday
 * code is a position in dayNames(), on which the hooks, the checks and the records all rely.
 */
#include "tables/BellSchedules.h"

#include "Packets.h"
#include "Win1252.h"
#include "operator/Operator.h"
#include "store/Table.h"
#include "tables/OperatorsRow.h"
#include "tables/Quantity.h"

#include <QTime>

namespace {

const QString kDuracao = QStringLiteral("Duracao");
const QString kDiaSemana = QStringLiteral("DiaSemana");
const QString kHora = QStringLiteral("Hora");
constexpr int kGeneratedSeconds = 5;

// Two decimal digits, as every field of the record is written.
bool twoDigitField(QStringView text)
{
    // The size test also catches a unit that ends early, since mid() then gives a shorter or empty
    // view. Testing the characters keeps out texts such as "+5", which toInt() would accept.
    return text.size() == 2
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

BellSchedules::BellSchedules(Table &sinaleiros, Operator &op, QObject *parent)
    : QObject(parent)
    , m_table(sinaleiros)
    , m_operator(op)
{
    m_table.setGetTextHook(kDiaSemana, [](int, const QVariant &value) {
        if (value.isNull())
            return QString();
        const int code = value.toInt();
        // A code outside the list is shown as its number, so the row can still be displayed and
        // the odd value seen.
        return code >= 0 && code <= kLastDay ? dayNames().at(code) : QString::number(code);
    });
    m_table.setSetTextHook(kDiaSemana, [this](const QString &text) {
        // A name the list does not hold is refused: stored as -1, the row would make every
        // later send of the table fail.
        const int code = fLocateInArray(text);
        if (code < 0) {
            m_operator.inform(QStringLiteral("Atenção"),
                QStringLiteral("A linha %1 não recebeu o Dia da Semana \"%2\": escolha um dia da lista.")
                    .arg(m_table.recNo())
                    .arg(text));
            // Nothing is written, so the record keeps the day it had.
            return;
        }
        m_table.setValue(kDiaSemana, code);
    });
    m_table.setGetTextHook(kHora, [](int, const QVariant &value) {
        return value.isNull() ? QString() : value.toTime().toString(QStringLiteral("HH:mm"));
    });
}

const QStringList &BellSchedules::dayNames()
{
    static const QStringList names { QStringLiteral("Domingo"), QStringLiteral("Segunda"),
        QStringLiteral("Terça"), QStringLiteral("Quarta"), QStringLiteral("Quinta"),
        QStringLiteral("Sexta"), QStringLiteral("Sábado"), QStringLiteral("Segunda à Quinta"),
        QStringLiteral("Segunda à Sexta"), QStringLiteral("Segunda à Sábado"),
        QStringLiteral("Todos os Dias") };
    return names;
}

int BellSchedules::fLocateInArray(const QString &name)
{
    // The match is exact, case and accents included; a name not found gives -1.
    return int(dayNames().indexOf(name));
}

void BellSchedules::generate(const QString &quantity)
{
    // Without a usable quantity the method leaves before controls are disabled, so each
    // disableControls() here is paired with an enableControls().
    const std::optional<int> count = readQuantity(quantity, m_operator);
    if (!count)
        return;
    m_table.disableControls();
    for (int i = 0; i < *count; ++i) {
        m_table.insert();
        m_table.setValue(kHora, QTime(0, 0));
        m_table.setValue(kDuracao, kGeneratedSeconds);
        m_table.setValue(kDiaSemana, kLastDay);
        m_table.post();
    }
    m_table.enableControls();
}

void BellSchedules::limpar()
{
    if (m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente apagar a tabela?"),
            MessageIcon::Question, DefaultAnswer::No))
        m_table.emptyTable();
}

// Joins the time as HHmm, the day and the duration, two digits each: 07:30, Segunda and 5 seconds
// give "07300105". A row without a time gives just the last four digits, which is why
// sendProblem() has to be asked before sending.
QString BellSchedules::record(int visibleRow) const
{
    const QTime hora = m_table.valueAt(visibleRow, m_table.fieldIndex(kHora)).toTime();
    // An empty day or duration counts as 0.
    const int dia = m_table.valueAt(visibleRow, m_table.fieldIndex(kDiaSemana)).toInt();
    const int duracao = m_table.valueAt(visibleRow, m_table.fieldIndex(kDuracao)).toInt();
    const QString time = hora.isValid() ? hora.toString(QStringLiteral("HHmm")) : QString();
    return time + twoDigits(dia) + twoDigits(duracao);
}

// Returns the first problem found, with rows counted from 1 as the operator sees them. An empty
// day is let through because record() writes it as 0, which is Domingo.
std::optional<QString> BellSchedules::sendProblem() const
{
    // The terminal reads fixed positions: a record without its time would shift the next.
    const int rows = m_table.recordCount();
    for (int row = 0; row < rows; ++row) {
        if (m_table.valueAt(row, m_table.fieldIndex(kHora)).isNull())
            return QStringLiteral("A linha %1 não tem o Horário do Toque.").arg(row + 1);
        const QVariant day = m_table.valueAt(row, m_table.fieldIndex(kDiaSemana));
        if (!day.isNull() && (day.toInt() < 0 || day.toInt() > kLastDay))
            return QStringLiteral("A linha %1 tem um Dia da Semana desconhecido (%2).")
                .arg(row + 1)
                .arg(day.toInt());
    }
    return std::nullopt;
}

// Reads one record by position: "07300105" becomes 07:30, day 1 and 5 seconds. The table is
// touched only after all the fields have passed, so a refused unit adds no row.
bool BellSchedules::receive(const QByteArray &unit, QString *error)
{
    const QString text = Win1252::decode(unit);
    const QStringView view(text);
    const QStringView hour = view.mid(0, 2);
    const QStringView minute = view.mid(2, 2);
    const QStringView day = view.mid(4, 2);
    const QStringView seconds = view.mid(6, 2);
    // Digits alone do not make a time: "2560" passes the digit test, but QTime(25, 60) is invalid
    // and is refused below, as is the null time used when a digit is missing.
    const QTime time = twoDigitField(hour) && twoDigitField(minute)
        ? QTime(hour.toInt(), minute.toInt())
        : QTime();
    QString wrong;
    if (!time.isValid())
        wrong = QStringLiteral("horário inválido \"%1:%2\"").arg(hour.toString(), minute.toString());
    else if (!twoDigitField(day) || day.toInt() > kLastDay)
        // Stored, a day the list does not name would make every later send of the table fail.
        wrong = QStringLiteral("dia da semana inválido \"%1\"").arg(day.toString());
    else if (!twoDigitField(seconds))
        wrong = QStringLiteral("duração inválida \"%1\"").arg(seconds.toString());
    if (!wrong.isEmpty()) {
        // The caller may pass no error string; the return value alone then tells of the refusal.
        if (error)
            *error = QStringLiteral("Erro: sinaleiro \"%1\": %2").arg(text, wrong);
        return false;
    }
    settleOperatorsRow();
    // After the others, in the order they come: the schedule goes back to a terminal as it came.
    m_table.addRecord({ { m_table.fieldIndex(kHora), time },
        { m_table.fieldIndex(kDiaSemana), day.toInt() },
        { m_table.fieldIndex(kDuracao), seconds.toInt() } });
    return true;
}

void BellSchedules::settleOperatorsRow()
{
    OperatorsRow::settle(m_table, m_operator, QStringLiteral("Sinaleiros"));
}
