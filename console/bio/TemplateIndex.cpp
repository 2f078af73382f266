#include "bio/TemplateIndex.h"

#include "Packets.h"
#include "store/Table.h"

#include <QHash>

#include <utility>

TemplateIndex::TemplateIndex(Table &digitais, QObject *parent)
    : QObject(parent)
    , m_table(digitais)
{
    // Every change to the rows is announced by one of these, also while the window's filter
    // hides the row (a new record is shown until posted).
    connect(&m_table, &Table::rowsReset, this, &TemplateIndex::markStale);
    connect(&m_table, &Table::rowInserted, this, &TemplateIndex::markStale);
    connect(&m_table, &Table::rowRemoved, this, &TemplateIndex::markStale);
    connect(&m_table, &Table::rowChanged, this, &TemplateIndex::markStale);
}

void TemplateIndex::markStale()
{
    if (!m_reading)
        m_stale = true;
}

const std::vector<TemplateIndex::Entry> &TemplateIndex::entries()
{
    if (m_stale)
        rebuild();
    return m_entries;
}

void TemplateIndex::rebuild()
{
    std::vector<Entry> previous = std::exchange(m_entries, {});
    // Texts converted before, by their contents: a row keeps its text unless it is changed,
    // and only changed or new texts are converted again.
    QHash<QByteArray, const Entry *> converted;
    converted.reserve(static_cast<qsizetype>(previous.size()));
    for (const Entry &entry : previous)
        converted.insert(entry.source, &entry);
    m_stale = false;
    ++m_rebuilds;
    if (!m_table.isOpen())
        return;
    const int badgeField = m_table.fieldIndex(QStringLiteral("Cracha"));
    const int templateField = m_table.fieldIndex(QStringLiteral("Digital"));
    m_reading = true;
    // Views see nothing of the look behind the filter: no signal goes out while controls are
    // disabled, and the filter and the current row are back before they are enabled.
    const bool filtered = m_table.filtered() && !m_table.filterText().isEmpty();
    const int current = m_table.currentRow();
    m_table.disableControls();
    if (filtered)
        m_table.setFiltered(false);
    const bool inserting = m_table.state() == Table::State::Insert;
    const int rows = m_table.visibleRowCount();
    m_entries.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        if (inserting && row == m_table.currentRow())
            continue;
        const QByteArray source = m_table.valueAt(row, templateField).toByteArray();
        if (source.isEmpty())
            continue;
        Entry entry;
        const auto known = converted.constFind(source);
        if (known != converted.cend()) {
            entry = **known;
        } else {
            entry.count = HexParaBytes(QString::fromLatin1(source), entry.bytes, kTemplateCapacity);
            entry.source = source;
            ++m_conversions;
        }
        entry.badge = m_table.textAt(row, badgeField);
        m_entries.push_back(std::move(entry));
    }
    if (filtered) {
        m_table.setFiltered(true);
        if (current >= 0)
            m_table.moveTo(current);
    }
    m_table.enableControls();
    m_reading = false;
}
