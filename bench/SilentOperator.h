/*
 * Lets a benchmark run through the program's dialogs without a person: texts go to standard
 * output, and questions and choosers return at once with false or an empty optional.
 */
#pragma once

#include "operator/Operator.h"

#include <cstdio>

// The benchmarks' operator: says what would be shown, answers No, chooses nothing.
class SilentOperator final : public Operator {
public:
    void inform(const QString &, const QString &text, MessageIcon) override
    {
        std::printf("  message: %s\n", qPrintable(text));
    }
    // Goes through inform, which drops the title, so both kinds of message print alike.
    void notify(const QString &title, const QString &text, MessageIcon icon) override
    {
        inform(title, text, icon);
    }
    // The caller's default answer is ignored.
    bool ask(const QString &, const QString &, MessageIcon, DefaultAnswer) override { return false; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> chooseSaveFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return {}; }
    bool open(const QUrl &) override { return false; }
    std::optional<SerialSettings> editSerialPort(const SerialSettings &) override { return {}; }
};
