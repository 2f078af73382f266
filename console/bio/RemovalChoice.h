#pragma once

class Settings;

// The choices of "Apagar Digitais": which controls each one needs. Choosing "Remover somente a
// ID:" opens the ID field, choosing the IDs listed in the text file opens "Abrir TXT", the
// IDs absent from the folder need neither; "Executar" opens with any choice.
namespace RemovalChoice {

inline constexpr char kById[] = "rbRemoverID";
inline constexpr char kListed[] = "rbRemoverTxt";
inline constexpr char kAbsent[] = "rbRemoverDir";

// Adds the reactions to the three choices.
void install(Settings &settings);

} // namespace RemovalChoice
