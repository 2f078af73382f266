#pragma once

#include "operator/Operator.h"

// The fuzz targets' operator: shows nothing, answers No, chooses nothing, so that generated
// input never waits on a person and every path it takes ends by itself.
class QuietOperator final : public Operator {
public:
    void inform(const QString &, const QString &, MessageIcon) override { }
    void notify(const QString &, const QString &, MessageIcon) override { }
    bool ask(const QString &, const QString &, MessageIcon, DefaultAnswer) override { return false; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> chooseSaveFile(
        const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return {}; }
    bool open(const QUrl &) override { return false; }
    std::optional<SerialSettings> editSerialPort(const SerialSettings &) override { return {}; }
};
