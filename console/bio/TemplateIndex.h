#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

class Table;

// The fingerprint store's templates as bytes, in the table's order, each converted from its
// hexadecimal text once: a search over ten thousand templates would otherwise spend most of
// its time converting text. After the table changed the rows are read again, and a row whose
// text is still the very same stored text (not merely equal: the same shared bytes) keeps its
// conversion, so a new row costs one conversion, not ten thousand. Reading leaves the table as
// it was: its filter (the enrolment window's badge), its current row, its record being edited.
class TemplateIndex : public QObject {
    Q_OBJECT

public:
    static constexpr int kTemplateCapacity = 384;

    struct Entry {
        QString badge;
        QByteArray bytes; // kTemplateCapacity bytes, 0xFF after the template's own
        quint16 count = 0; // bytes converted from the row's text
        QByteArray source; // the row's text as the table holds it
    };

    explicit TemplateIndex(Table &digitais, QObject *parent = nullptr);

    // Every row with a template, whatever the table's filter; rows with an empty template
    // text are left out.
    const std::vector<Entry> &entries();
    // How many times the rows have been read, and how many texts converted (a test can see
    // the cache at work).
    int rebuilds() const { return m_rebuilds; }
    int conversions() const { return m_conversions; }

private:
    void rebuild();
    void markStale();

    Table &m_table;
    std::vector<Entry> m_entries;
    bool m_stale = true;
    bool m_reading = false;
    int m_rebuilds = 0;
    int m_conversions = 0;
};
