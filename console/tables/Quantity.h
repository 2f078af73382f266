#pragma once

#include "operator/Operator.h"

#include <QString>

#include <optional>

// The quantity typed beside a page's "Gerar": a decimal integer, or the conversion error
// (title "Erro") and nothing.
inline std::optional<int> readQuantity(const QString &text, Operator &op)
{
    bool ok = false;
    const int quantity = text.toInt(&ok);
    if (ok)
        return quantity;
    op.inform(QStringLiteral("Erro"), QStringLiteral("'%1' is not a valid integer value").arg(text),
        MessageIcon::Error);
    return std::nullopt;
}
