#pragma once

#include "ModuleTables.h"

#include <QString>

#include <optional>

// Reading what the modules answer to the two discovery broadcasts. Pure text in, row out, so
// the rules are tested without sockets.

inline constexpr char16_t kDhcpAtivado[] = u"Ativado";
inline constexpr char16_t kDhcpDesativado[] = u"Desativado";
inline constexpr char16_t kDhcpNaoObtido[] = u"Não Obitido";

// The row a Tibbo echo reply gives ("A" and six fields separated by "/"), or nothing when the
// reply is blank or does not begin with "A" in either case. A missing "/" leaves the field
// taken there empty and the rest of the text where it was, as the module's own firmware may
// leave fields out.
std::optional<Coletor> leRespostaEco(const QString &sender, const QString &text);

// `IncluiColetor`: adds the row of one echo reply to the table; false when it was ignored.
bool IncluiColetor(ColetoresTable &table, const QString &sender, const QString &text);

// The row of a SafeSoft announce reply. "Found:" and a separator of the module's choosing mark
// the second form; everything else is read as the name and hardware address on lines of their
// own. A missing separator or line end leaves the field empty.
Modulo leRespostaSafeSoft(const QString &sender, const QString &text);
