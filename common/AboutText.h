#pragma once

#include <QString>

// What a "Sobre" box says of a program: its name and version, what it is for, the package
// and build it came from, the Qt it runs on and was built with, and the licences.
QString aboutText(const QString &program, const QString &version, const QString &purpose);
