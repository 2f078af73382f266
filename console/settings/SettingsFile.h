#pragma once

#include <QString>

class Settings;

// Config.ini: the CONFIGS section holds one key per stored setting; ComPort1 and ComPort2
// hold the serial settings of the two terminals.
namespace SettingsFile {

inline constexpr auto kFileName = "Config.ini";

// Applies every stored key as if the operator had set it, in the order of the catalogue,
// so that the interlocks run between keys. A value that cannot be read as its kind, an index
// outside its list and an integer outside its range take the key's "missing" value.
void read(const QString &path, Settings &settings);

// The update server's base address from the optional key Servidor of the section Atualizacao;
// empty when there is none. The console only reads that section and never writes it.
QString readUpdateServer(const QString &path);

// The access history's section Historico: Dias, the days its rows are kept (0, missing or not
// a number: for ever), and Banco, the address of a history server (empty: none).
struct HistorySettings {
    int days = 0;
    QString database;
};
HistorySettings readHistory(const QString &path);

// Writes every stored key and the two serial sections; keys already in the file keep their
// place. Returns false when the file cannot be written.
bool write(const QString &path, const Settings &settings, QString *error = nullptr);

} // namespace SettingsFile
