#pragma once

#include <QString>

// The text a table's text field can hold: exactly what its file gives back. The files are
// XML in Windows-1252, so a text loses the control characters XML cannot carry (every one
// below U+0020 except tab, line feed and carriage return: a NUL from a badge reader, say)
// and has "?" for each character without a Windows-1252 byte, as the files always had.
// Cutting to the field's width comes last, so a value read back is never cut again.
//
// The table and the file reader pass text through here (the writer leaves out the same
// control characters), so a value stored, saved and loaded again compares equal to itself.
QString storableText(const QString &text, int width = 0);
