#pragma once

#include <QtGlobal>

// The most the console keeps of what it sent a terminal and the line has not taken yet. An
// answer is a few dozen bytes and a bulk send has one record in flight, so a terminal that
// reads at all never comes near it; one that stopped reading would otherwise make the console
// keep every answer it is owed, without end. Past it the line is given up: a TCP connection is
// closed, a serial port closed, each with a traffic-log line.
inline constexpr qsizetype kMaxUnsentBytes = 1024 * 1024;
