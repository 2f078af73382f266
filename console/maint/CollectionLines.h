#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The lines of the collection files, cut from what the terminals send. Nothing is converted
// or checked: the date and time are the record's digits with "/" and ":" put between the
// pairs, and the flags or codes are copied as they came, so a damaged record shows in the
// file as it arrived instead of being lost.
namespace CollectionLines
{

// First generation: the records are 30 characters each, one after the other, in the text
// that follows the code of a code-13 message. Records are taken while what is left holds at
// least 16 characters and does not start with the end mark 0xAA; the last one may be short.
// Each line carries `terminal`, the terminal number field of the message.
QStringList firstGeneration(QStringView records, const QString &terminal);

// Second generation: one 32-character unit gives one line.
QString secondGeneration(QStringView unit);

} // namespace CollectionLines
