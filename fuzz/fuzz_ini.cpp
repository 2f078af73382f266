// INI profile files (Config.ini, the finder's INI): whatever a file holds, loading it, saving it
// and loading the saved file gives the same sections, keys and values, read every way the
// programs read them. And the saved file has settled: saving it again writes the same bytes.
// A file found sound stays sound once saved (the console writes Config.ini back only then), and
// a damage names a line the file has.

#include "FuzzSupport.h"
#include "IniFile.h"

#include <QList>

#include <limits>

namespace
{

// Every value as the programs can see it. A key is recorded with each of its readings.
struct Reading {
    QString section;
    QString key;
    QString text;
    int integer = 0;
    int index = 0;
    bool flag = false;

    friend bool operator==(const Reading &, const Reading &) = default;
};

struct Contents {
    QStringList sections;
    QList<Reading> readings;

    friend bool operator==(const Contents &, const Contents &) = default;
};

Contents contentsOf(const IniFile &ini)
{
    constexpr int kAbsent = std::numeric_limits<int>::min();
    Contents contents;
    contents.sections = ini.sections();
    for (const QString &section : std::as_const(contents.sections)) {
        for (const QString &key : ini.keys(section)) {
            contents.readings.append(
                { section, key, ini.readString(section, key, QStringLiteral("<absent>")),
                    ini.readInteger(section, key, kAbsent), ini.readIndex(section, key, kAbsent),
                    ini.readBool(section, key, false) });
        }
    }
    return contents;
}

QString describe(const Contents &contents)
{
    QString text = QStringLiteral("sections ") + debugText(contents.sections);
    for (const Reading &r : contents.readings)
        text += QStringLiteral("\n  [%1] %2 = %3 (integer %4, index %5, flag %6)")
                    .arg(debugText(r.section), debugText(r.key), debugText(r.text))
                    .arg(r.integer)
                    .arg(r.index)
                    .arg(r.flag);
    return text;
}

IniFile load(const QString &path)
{
    IniFile ini;
    if (!ini.load(path))
        fuzzFail(QStringLiteral("cannot load: ") + ini.errorString());
    return ini;
}

void save(const IniFile &ini, const QString &path)
{
    if (!ini.save(path))
        fuzzFail(QStringLiteral("cannot save: ") + ini.errorString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const ScratchDir scratch;
    const QString input = scratch.file(QStringLiteral("input.ini"));
    const QString saved = scratch.file(QStringLiteral("saved.ini"));
    const QString again = scratch.file(QStringLiteral("again.ini"));
    scratch.write(input, data, size);

    const IniFile first = load(input);
    const Contents before = contentsOf(first);
    if (first.damage()
        && (first.damage()->line < 1 || first.damage()->line > qsizetype(size) + 1 || first.damage()->what.isEmpty()))
        fuzzFail(QStringLiteral("a damage at line %1 (%2) of a file of %3 bytes")
                     .arg(first.damage()->line)
                     .arg(first.damage()->what)
                     .arg(size));
    save(first, saved);
    const IniFile second = load(saved);
    if (!first.damage() && second.damage())
        fuzzFail(QStringLiteral("a sound file was saved damaged: line %1, %2")
                     .arg(second.damage()->line)
                     .arg(second.damage()->what));
    const Contents after = contentsOf(second);
    if (after != before)
        fuzzFail(QStringLiteral("the values changed over a save.\nBefore: %1\nAfter: %2")
                     .arg(describe(before), describe(after)));

    save(second, again);
    const QByteArray savedBytes = ScratchDir::read(saved);
    const QByteArray againBytes = ScratchDir::read(again);
    if (againBytes != savedBytes)
        fuzzFail(QStringLiteral("a second save wrote other bytes: %1 then %2")
                     .arg(debugText(savedBytes), debugText(againBytes)));
    return 0;
}
