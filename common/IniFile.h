#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// A Windows private profile file ("Config.ini", the finder's INI): sections in square brackets,
// key=value lines, Windows-1252 text. Read and written by hand rather than with QSettings,
// because QSettings reorders keys and escapes values, and the files must look exactly as the
// Windows calls would leave them.
//
// Reading follows the Windows calls: section and key names match without regard to case,
// blanks around names and values are dropped, a value wrapped in a matching pair of quotes loses
// them, and a value comes back at most 2047 characters long. Lines that are not entries
// (comments, blank lines, keys before the first section) are kept as they are and written back
// unchanged, so a hand-edited file survives a save.
class IniFile
{
public:
    // The Windows call reads into a 2048-character buffer, one of which is the terminator.
    static constexpr int kMaxValueLength = 2047;

    bool load(const QString &path);
    bool save(const QString &path) const;
    QString errorString() const { return m_errorString; }

    // What makes a file no profile file, at its first line that shows it: a character no text
    // file holds (a NUL, another control character, a byte Windows-1252 does not define), or
    // a line that is neither blank, a comment, a section nor a key=value entry. load() reads
    // such a file all the same, as Windows does; a program that must not carry junk on asks.
    struct Damage {
        int line = 0; // from 1
        QString what; // in the operator's words: "caractere nulo"
    };
    const std::optional<Damage> &damage() const { return m_damage; }

    bool hasSection(QStringView section) const;
    bool hasKey(QStringView section, QStringView key) const;
    QStringList sections() const;
    QStringList keys(QStringView section) const;

    QString readString(QStringView section, QStringView key, const QString &def) const;
    int readInteger(QStringView section, QStringView key, int def) const;
    int readIndex(QStringView section, QStringView key, int def) const;
    bool readBool(QStringView section, QStringView key, bool def) const;

    void writeString(QStringView section, QStringView key, const QString &value);
    void writeInteger(QStringView section, QStringView key, int value);
    void writeBool(QStringView section, QStringView key, bool value);

    // Optional sign and decimal digits, or with acceptHex also "0x"/"0X" and hexadecimal digits;
    // nothing else, not even blanks, and the value must fit in 32 bits.
    static std::optional<int> parseInteger(QStringView text, bool acceptHex);

private:
    struct Line {
        QString text; // written to disk as is
        QString key; // empty for anything that is not an entry
        QString value; // trimmed, quotes not yet removed
    };
    struct Section {
        QString name;
        QString header; // the "[name]" line as it stands in the file
        bool hasHeader = true; // false only for the lines before the first section
        std::vector<Line> lines;
    };

    const Section *findSection(QStringView name) const;
    Section *findSection(QStringView name);
    std::optional<QString> rawValue(QStringView section, QStringView key) const;
    void setError(const QString &path, const QString &reason) const;

    std::vector<Section> m_sections;
    std::optional<Damage> m_damage;
    mutable QString m_errorString;
};
