#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

class Table;

// The fingerprint store's templates as bytes, in the table's order, converted from their
// hexadecimal text once and again only after the table changed: a search over ten thousand
// templates would otherwise spend most of its time converting text. Reading it leaves the
// table as it was: its filter (the enrolment window's badge), its current row, its record
// being edited.
class TemplateIndex : public QObject {
    Q_OBJECT

public:
    static constexpr int kTemplateCapacity = 384;

    struct Entry {
        QString badge;
        QByteArray bytes; // kTemplateCapacity bytes, 0xFF after the template's own
        quint16 count = 0; // bytes converted from the row's text
    };

    explicit TemplateIndex(Table &digitais, QObject *parent = nullptr);

    // Every row with a template, whatever the table's filter; rows with an empty template
    // text are left out.
    const std::vector<Entry> &entries();
    // How many times the text has been converted (a test can see the cache at work).
    int rebuilds() const { return m_rebuilds; }

private:
    void rebuild();
    void markStale();

    Table &m_table;
    std::vector<Entry> m_entries;
    bool m_stale = true;
    bool m_reading = false;
    int m_rebuilds = 0;
};
