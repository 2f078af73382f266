#include "tables/TimeTables.h"

#include "Win1252.h"
#include "operator/Operator.h"
#include "settings/Settings.h"
#include "store/Table.h"
#include "tables/OperatorsRow.h"
#include "tables/Quantity.h"
#include "tables/TimeTableNumber.h"

#include <QTime>

namespace {

const QString kNumTabela = QStringLiteral("NumTabela");

// The generated times of every day: the three periods from 06:00 to 17:00, hour by hour.
constexpr int kFirstGeneratedHour = 6;

QString dayNumber(int table, int day)
{
    // Table 3, day 2 becomes "3.2". setView() and sendProblem() both rely on the dot between the
    // two parts.
    return QStringLiteral("%1.%2").arg(table).arg(day);
}

// Four digits HHMM as the terminal writes a time; nothing when they are not one.
std::optional<QTime> wireTime(QStringView digits)
{
    // isDigit() also accepts digits of other scripts, hence the extra limit to ASCII. "0730" gives
    // 07:30, while "2400" passes here and is turned down by isValid().
    if (digits.size() != 4
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    const QTime time(digits.left(2).toInt(), digits.mid(2).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

TimeTables::TimeTables(Table &horarios, Settings &settings, Operator &op, QObject *parent)
    : QObject(parent)
    , m_table(horarios)
    , m_settings(settings)
    , m_operator(op)
{
    for (const QString &field : timeFields()) {
        // An empty time shows as empty text; other values show as hours and minutes.
        m_table.setGetTextHook(field, [](int, const QVariant &value) {
            return value.isNull() ? QString() : value.toTime().toString(QStringLiteral("HH:mm"));
        });
    }
}

QStringList TimeTables::timeFields()
{
    QStringList fields;
    // The order is also the packet's order: four windows of period 1, then 2, then 3. Index 5 is
    // therefore "2PerEntFim". Changing it would change what is sent and how received units are
    // read.
    for (int period = 1; period <= 3; ++period) {
        for (const char *window : { "PerEntIni", "PerEntFim", "PerSaiIni", "PerSaiFim" })
            fields.append(QString::number(period) + QLatin1String(window));
    }
    return fields;
}

QString TimeTables::label() const
{
    return m_settings.text(kLabel);
}

void TimeTables::showLabel(const QString &text)
{
    m_settings.setText(kLabel, text);
    emit labelChanged(text);
}

void TimeTables::showNumber(int number)
{
    showLabel(TimeTableNumber::label(number));
}

void TimeTables::setView(int number)
{
    m_table.setFiltered(false);
    // The dot before the wildcard keeps table 1 from matching table 10: "1.%" takes "1.1" to "1.7"
    // but not "10.1".
    m_table.setFilterText(QStringLiteral("NumTabela like '%1.%'").arg(number));
    m_table.setFiltered(true);
}

void TimeTables::showAll()
{
    m_table.setFiltered(false);
}

void TimeTables::startUp()
{
    showAll();
    // Integer division counts complete sets of seven, so 20 rows make 2 tables.
    m_count = m_table.recordCount() / kDays;
    if (m_count == 0) {
        m_current = 0;
        showNumber(0);
        return;
    }
    setView(1);
    m_current = 1;
    showNumber(1);
}

void TimeTables::previous()
{
    // Covers both the first table and the state with no tables, where m_current is 0.
    if (m_current <= 1)
        return;
    --m_current;
    setView(m_current);
    showNumber(m_current);
}

void TimeTables::next()
{
    if (m_current >= m_count)
        return;
    ++m_current;
    setView(m_current);
    showNumber(m_current);
}

void TimeTables::addTable(int number)
{
    // Only the key is filled in, so the twelve times stay empty. The filter is left alone, and
    // callers set the view afterwards.
    for (int day = 1; day <= kDays; ++day) {
        m_table.insert();
        m_table.setText(kNumTabela, dayNumber(number, day));
        m_table.post();
    }
}

void TimeTables::newTable()
{
    showAll();
    // The number comes from the rows, not from m_count: 14 rows make the new table number 3.
    const int number = m_table.recordCount() / kDays + 1;
    m_current = number;
    m_count = number;
    addTable(number);
    setView(number);
    showNumber(number);
}

void TimeTables::generate(const QString &quantity)
{
    const std::optional<int> count = readQuantity(quantity, m_operator);
    if (!count || *count < 1)
        return;
    const QStringList fields = timeFields();
    // Fixed before the loop because m_count grows inside it. With 2 tables and a quantity of 3,
    // tables 3, 4 and 5 are made.
    const int first = m_count + 1;
    for (int number = first; number < first + *count; ++number) {
        addTable(number);
        showAll();
        setView(number);
        m_table.first();
        for (int day = 1; day <= kDays; ++day) {
            // Field k gets hour 6 + k, so the twelve fields run from 06:00 to 17:00.
            for (int k = 0; k < fields.size(); ++k)
                m_table.setValue(fields.at(k), QTime(kFirstGeneratedHour + k, 0));
            m_table.post();
            m_table.next();
        }
        m_current = number;
        m_count = number;
        // Generation shows the number between two spaces whatever its length.
        showLabel(QLatin1Char(' ') + QString::number(number) + QLatin1Char(' '));
    }
}

void TimeTables::copyToWeek()
{
    const QStringList fields = timeFields();
    m_table.first();
    // The first row's times are read before the cursor moves, since value() reads the current row.
    // Empty times are copied too and overwrite what the other days held.
    QVariantList times;
    for (const QString &field : fields)
        times.append(m_table.value(field));
    for (int day = 2; day <= kDays; ++day) {
        m_table.next();
        m_table.edit();
        for (int k = 0; k < fields.size(); ++k)
            m_table.setValue(fields.at(k), times.at(k));
        m_table.post();
    }
}

void TimeTables::deleteAll()
{
    if (!m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente apagar a tabela?"),
            MessageIcon::Question, DefaultAnswer::No))
        return;
    m_count = 0;
    m_current = 0;
    showNumber(0);
    m_table.emptyTable();
}

QString TimeTables::MontaPacoteHorarios()
{
    const QStringList fields = timeFields();
    QString packet;
    packet.reserve(kPacketLength);
    m_table.first();
    // With fewer than seven rows the last one is written again for the missing days.
    for (int day = 1; day <= kDays; ++day) {
        for (const QString &field : fields) {
            // Each row adds 12 times of 4 characters, 48 in all, and seven rows make 336. An empty
            // time adds nothing and would pull later times forward, which is why sendProblem()
            // refuses such a table before it is announced.
            const QTime time = m_table.value(field).toTime();
            if (time.isValid())
                packet += time.toString(QStringLiteral("HHmm"));
        }
        m_table.next();
    }
    return packet;
}

std::optional<QString> TimeTables::packetOf(int number)
{
    // The view stays on this table afterwards. An empty result lets the sender pass over a number
    // that has no rows.
    showAll();
    setView(number);
    if (m_table.recordCount() == 0)
        return std::nullopt;
    return MontaPacoteHorarios();
}

std::optional<QString> TimeTables::sendProblem()
{
    // The terminal reads fixed positions: a short table or an empty time would shift every
    // time after it. Tables are looked at as the transfer will send them.
    showAll();
    // The same division gives the announced count, so just the tables to be sent are examined.
    const int tables = m_table.recordCount() / kDays;
    const QStringList fields = timeFields();
    std::optional<QString> problem;
    for (int number = 1; number <= tables && !problem; ++number) {
        setView(number);
        const int rows = m_table.recordCount();
        // A number without rows is no problem, because packetOf() returns nothing for it.
        if (rows == 0)
            continue;
        if (rows < kDays) {
            problem = QStringLiteral("A Tabela %1 tem %2 dia(s); cada tabela precisa dos 7 dias.")
                          .arg(number)
                          .arg(rows);
            break;
        }
        for (int row = 0; row < rows && !problem; ++row) {
            for (const QString &field : fields) {
                if (m_table.valueAt(row, m_table.fieldIndex(field)).isNull()) {
                    const QString day = m_table.textAt(row, m_table.fieldIndex(kNumTabela));
                    // The day is the part after the dot: "2.5" gives "5".
                    problem = QStringLiteral("A Tabela %1, dia %2, tem um horário vazio (%3).")
                                  .arg(number)
                                  .arg(day.section(QLatin1Char('.'), 1))
                                  .arg(field);
                    // This leaves only the field loop; the tests on problem in the two outer loops
                    // end those, so the first empty time found is the one reported.
                    break;
                }
            }
        }
    }
    showAll();
    return problem;
}

void TimeTables::settleOperatorsRow()
{
    OperatorsRow::settle(m_table, m_operator, QStringLiteral("Horários"));
}

void TimeTables::receptionStarting()
{
    // Only the counters and the label are reset here; receive() raises the count again with each
    // stored table.
    m_count = 0;
    m_current = 0;
    showNumber(0);
}

bool TimeTables::receive(const QByteArray &unit, QString *error)
{
    const QString text = Win1252::decode(unit);
    const QStringList fields = timeFields();
    const int number = m_table.recordCount() / kDays + 1;
    QList<QTime> times;
    times.reserve(kDays * kTimesPerDay);
    for (int day = 1; day <= kDays; ++day) {
        for (int k = 0; k < kTimesPerDay; ++k) {
            const int p = kDayLength * (day - 1) + 4 * k;
            const QStringView digits = QStringView(text).mid(p, 4);
            const std::optional<QTime> time = wireTime(digits);
            if (!time) {
                if (error) {
                    *error = QStringLiteral("Erro: horário inválido \"%1\" na tabela %2, dia %3 (%4)")
                                 .arg(digits.toString())
                                 .arg(number)
                                 .arg(day)
                                 .arg(fields.at(k));
                }
                return false;
            }
            times.append(*time);
        }
    }
    settleOperatorsRow();
    m_table.disableControls();
    for (int day = 1; day <= kDays; ++day) {
        m_table.insert();
        m_table.setText(kNumTabela, dayNumber(number, day));
        for (int k = 0; k < kTimesPerDay; ++k)
            m_table.setValue(fields.at(k), times.at((day - 1) * kTimesPerDay + k));
        m_table.post();
    }
    m_table.enableControls();
    m_count = number;
    return true;
}
