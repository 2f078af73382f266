#pragma once

#include <QString>

// What a "Sobre" box says of a program: its name, version and build, the Qt it runs on and
// its licence, one item a line.
QString aboutText(const QString &programName);
