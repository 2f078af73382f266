/*
 * Brings a CSV file into a table in two separate steps. read() parses the file, maps its titles to
 * the wanted columns and sorts its rows into accepted and refused ones without changing the table;
 * add() then writes the accepted rows. A fault of the whole file gives nullopt and a text in
 * *error, while a fault of one row becomes a refusal and reading goes on. The checks at the end
 * are for a list's rule to call, and some rewrite the value they are given. Nothing is kept
 * between calls, so read()'s verdict on duplicates and room holds only while the table stays as it
 * was.
 */
#include "store/TableCsv.h"

#include "CsvText.h"
#include "Packets.h"
#include "store/StorableText.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace TableCsv {

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A title as the file may spell it: "Código", "codigo" and " CODIGO " are one column.
QString titleKey(const QString &title)
{
    // Form D splits an accented letter into its base letter and a combining mark, so dropping the
    // marks below leaves "codigo" for "Código". Without it "ó" would be a single character and
    // keep its accent.
    const QString decomposed = title.trimmed().normalized(QString::NormalizationForm_D);
    QString key;
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            key += c.toCaseFolded();
    }
    return key;
}

QString titleList(const QList<Column> &columns)
{
    QStringList titles;
    for (const Column &column : columns)
        titles.append(column.title);
    return titles.join(QLatin1String("; "));
}

// Where each column of the list stands in the file's records, from the title line.
std::optional<QList<int>> findColumns(const QStringList &titles, const QList<Column> &columns,
    QString *error)
{
    // Indexed by wanted column, holding the field position in the file: with columns A, B and a
    // title line B, A the result is {1, 0}. -1 marks a column not met yet, which the last loop
    // turns into an error.
    QList<int> at(columns.size(), -1);
    for (qsizetype f = 0; f < titles.size(); ++f) {
        const QString key = titleKey(titles.at(f));
        // An untitled field is passed over here but still counts towards the number of fields each
        // row must have.
        if (key.isEmpty())
            continue;
        const auto found = std::find_if(columns.begin(), columns.end(),
            [&key](const Column &column) { return titleKey(column.title) == key; });
        if (found == columns.end()) {
            *error = QStringLiteral("Linha 1: a coluna \"%1\" não é desta lista; as colunas são %2.")
                         .arg(titles.at(f).trimmed(), titleList(columns));
            return std::nullopt;
        }
        const qsizetype c = found - columns.begin();
        if (at[c] >= 0) {
            *error = QStringLiteral("Linha 1: a coluna \"%1\" aparece duas vezes.").arg(found->title);
            return std::nullopt;
        }
        at[c] = int(f);
    }
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (at[c] < 0) {
            *error = QStringLiteral("Linha 1: falta a coluna \"%1\"; a primeira linha deve ter os títulos %2.")
                         .arg(columns.at(c).title, titleList(columns));
            return std::nullopt;
        }
    }
    return at;
}

bool blank(const QStringList &fields)
{
    // A record with no fields at all is blank too, as all_of is true for an empty range.
    return std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.trimmed().isEmpty(); });
}

} // namespace

std::optional<Import> read(const QString &path, const Table &table, const Rules &rules,
    QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(shownPath(path), file.errorString());
        return std::nullopt;
    }
    const CsvText::Parsed parsed = CsvText::parse(file.readAll());
    // Puts the path in front of the reason and yields the nullopt to return; error is written
    // without a test, so it must not be null.
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("O arquivo %1 não pôde ser importado. %2").arg(shownPath(path), why);
        return std::nullopt;
    };
    if (!parsed.ok())
        return fail(parsed.error);
    if (parsed.records.isEmpty())
        return fail(QStringLiteral("Ele está vazio; a primeira linha deve ter os títulos %1.").arg(titleList(rules.columns)));
    QString why;
    const std::optional<QList<int>> at = findColumns(parsed.records.first().fields, rules.columns, &why);
    if (!at)
        return fail(why);

    const int keyField = table.fieldIndex(rules.columns.at(rules.keyColumn).field);
    QSet<QString> listed;
    const int existing = table.recordCount();
    for (int row = 0; row < existing; ++row)
        listed.insert(table.textAt(row, keyField));
    QHash<QString, int> inFile;

    Import import;
    const qsizetype fieldCount = parsed.records.first().fields.size();
    for (qsizetype r = 1; r < parsed.records.size(); ++r) {
        const CsvText::Record &record = parsed.records.at(r);
        // Comes before the field count test, so a blank line with fewer fields than the titles is
        // skipped and not refused.
        if (blank(record.fields))
            continue;
        auto refuse = [&](const QString &reason) { import.refused.append({ record.line, reason }); };
        // Beyond this test the positions in *at are valid for the record, since they were taken
        // from a title line of the same length.
        if (record.fields.size() != fieldCount) {
            refuse(QStringLiteral("tem %1 campos e a linha dos títulos tem %2.").arg(record.fields.size()).arg(fieldCount));
            continue;
        }
        QStringList values;
        for (const int f : *at)
            values.append(record.fields.at(f));
        if (const std::optional<QString> problem = rules.check(values)) {
            refuse(*problem);
            continue;
        }
        // Taken after the check, which may have rewritten the values: a badge typed as 123 has to
        // be in its filled form to match the same badge in the table. The comparisons below are
        // exact.
        const QString key = values.at(rules.keyColumn);
        const QString keyTitle = rules.columns.at(rules.keyColumn).title;
        if (listed.contains(key)) {
            refuse(QStringLiteral("%1 %2 já está na lista.").arg(keyTitle, key));
            continue;
        }
        if (const auto earlier = inFile.constFind(key); earlier != inFile.cend()) {
            refuse(QStringLiteral("%1 %2 repete a linha %3.").arg(keyTitle, key).arg(*earlier));
            continue;
        }
        // With maxRows 10 and 8 rows in the table, two rows are accepted and the third is refused,
        // as 8 + 2 >= 10. Duplicates were turned away above, so they take up no room and keep
        // their own reason.
        if (rules.maxRows > 0 && existing + import.rows.size() >= rules.maxRows) {
            refuse(QStringLiteral("a lista chegaria a mais de %1 linhas, o máximo que ela guarda.").arg(rules.maxRows));
            continue;
        }
        inFile.insert(key, record.line);
        import.rows.append(values);
    }
    return import;
}

// Each row must hold a value for every column, in the same order, as the rows from read() do.
void add(Table &table, const QList<Column> &columns, const QList<QStringList> &rows)
{
    QList<std::pair<QString, QVariant>> values;
    // Views get a single reset at the end in place of one insertion per row. That reset also ends
    // an export running on the same table.
    table.disableControls();
    for (const QStringList &row : rows) {
        values.clear();
        for (qsizetype c = 0; c < columns.size(); ++c)
            values.append({ columns.at(c).field, row.at(c) });
        table.addRecord(values);
    }
    table.enableControls();
}

// badge is rewritten only on success; after a refusal it still holds what was typed.
std::optional<QString> badgeProblem(const QString &title, QString &badge)
{
    const QString digits = badge.trimmed();
    if (digits.isEmpty())
        return QStringLiteral("%1 vazio.").arg(title);
    // Compares with '0' to '9' because QChar::isDigit() also accepts the digits of other scripts.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QStringLiteral("%1 \"%2\" não é só de algarismos.").arg(title, digits);
    if (digits.size() > kBadgeWidth)
        return QStringLiteral("%1 %2 tem %3 algarismos; o máximo é %4.").arg(title, digits).arg(digits.size()).arg(kBadgeWidth);
    if (isNoBadge(digits))
        return QStringLiteral("%1 %2 não é de ninguém (só zeros).").arg(title, digits);
    badge = CompletaCracha(digits);
    return std::nullopt;
}

// A width of 0 or less means no limit. The size counts UTF-16 units, so a character outside the
// basic plane counts as two.
std::optional<QString> textProblem(const QString &title, const QString &text, int width)
{
    if (width > 0 && text.size() > width)
        return QStringLiteral("%1 tem %2 caracteres; o máximo é %3.").arg(title).arg(text.size()).arg(width);
    // A line break or a control character would break the terminal's display line or record.
    const auto control = std::find_if(text.begin(), text.end(), [](QChar c) { return c < u' '; });
    if (control != text.end())
        return QStringLiteral("%1 tem uma quebra de linha ou um caractere de controle.").arg(title);
    // Any difference means the table would store something other than the file says, so the row is
    // refused instead of being altered silently.
    const QString kept = storableText(text);
    if (kept == text)
        return std::nullopt;
    // Stops at the first character that was changed, or at the end of kept when the rest of the
    // text was dropped.
    qsizetype i = 0;
    while (i < kept.size() && kept.at(i) == text.at(i))
        ++i;
    // A character the list's file cannot hold would come back as "?" or not at all.
    const QString character = text.at(i).isHighSurrogate() ? text.mid(i, 2) : text.mid(i, 1);
    // toUcs4() joins a surrogate pair into one code point, shown in hexadecimal with at least four
    // digits: a Greek capital omega reads U+03a9.
    return QStringLiteral("%1 tem um caractere que a lista não guarda: \"%2\" (U+%3).")
        .arg(title, character)
        .arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0'));
}

// Letter case is ignored but accents are not, unlike in the titles. On a match value takes the
// spelling of the choice, so "SIM" is stored as "Sim" if the list has it so.
std::optional<QString> choiceProblem(const QString &title, QString &value, const QStringList &choices)
{
    const QString typed = value.trimmed();
    for (const QString &choice : choices) {
        if (typed.compare(choice, Qt::CaseInsensitive) == 0) {
            value = choice;
            return std::nullopt;
        }
    }
    return QStringLiteral("%1 \"%2\" não é %3.")
        .arg(title, typed, choices.join(QLatin1String(" nem ")));
}

} // namespace TableCsv
