#pragma once

#include <QString>
#include <QStringList>

// The block of working parameters a terminal keeps: set by the console's command 07 (search
// fields) or 47 (second-generation fields), and read back with command 28, whose answer lays
// the same values out by character position.
class ParameterMemory {
public:
    static constexpr int kSearchBlock = 7;
    static constexpr int kSecondGenerationBlock = 47;

    // Starts with the block a terminal leaves the factory with (command 07).
    ParameterMemory();

    // Keeps the fields of a 07 or 47 packet. False, keeping the block it had and saying why,
    // when the code is neither, the field count is not the command's or a field does not
    // have its width: the terminal reads by position and such a block would be garbage.
    bool store(int code, const QStringList &fields, QString *error = nullptr);
    // The same from packet text without the terminal prefix: "07;1;I;...;" (for --params).
    bool storeText(const QString &text, QString *error = nullptr);

    int code() const { return m_code; }
    QStringList fields() const { return m_fields; }
    // What follows "NN;28;" in the answer: for a 07 block its fields and the fingerprint flag
    // (always "0": this terminal has no reader of its own), for a 47 block the common fields
    // and the second-generation values at their positions, each ended by ";".
    QString replyText() const;

private:
    int m_code = kSearchBlock;
    QStringList m_fields;
};
