#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// The "Sobre o Quorvel" box: the program and its version, the package it comes in, the Qt it
// runs on and the licence of that Qt. Shown without waiting, like the finder's messages.
namespace SobreQuorvel
{

QString text();
QMessageBox *show(QWidget *parent);

} // namespace SobreQuorvel
