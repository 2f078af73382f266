#pragma once

#include "Packets.h"

#include <QString>

#include <optional>

// How wide the fields of a terminal's message may be. A field goes back into replies (the
// terminal number into every one, the badge and the direction into the access replies), onto
// the window (counters, firmware version, the door's terminal) and into files (the collection's
// lines): one longer than any terminal sends would be copied there whole, so the dispatcher
// refuses the message instead.
//
// The widest field a terminal sends is a badge of 16 to 20 digits. Two messages are read as
// one text rather than field by field: the stored records of message 13 (the collection cuts
// them into records) and the parameter block of message 28 (read by position); only their
// terminal number is held to a width. The length of a whole message is bounded by the link.
namespace MessageWidths
{

// The widest field, terminal number included, of every other message.
inline constexpr int kFieldWidth = 32;
// The direction of an access request or a fingerprint notice is one letter, sent back as it is.
inline constexpr int kDirectionWidth = 1;

// Why the message may not be handled, in the traffic log's words ("o campo 2 tem 40
// caracteres (no máximo 32)"); none when every field fits.
std::optional<QString> refusal(const TerminalMessage &message);

} // namespace MessageWidths
