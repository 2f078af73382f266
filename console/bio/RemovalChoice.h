#pragma once

class Settings;

// The choices of "Apagar Digitais" (Key::rbRemoverID, rbRemoverTxt, rbRemoverDir): which
// controls each one needs. Choosing "Remover somente a ID:" opens the ID field, choosing the
// IDs listed in the text file opens "Abrir TXT", the IDs absent from the folder need neither;
// "Executar" opens with any choice.
namespace RemovalChoice {

// Adds the reactions to the three choices.
void install(Settings &settings);

} // namespace RemovalChoice
