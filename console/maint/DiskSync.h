#pragma once

class QFile;

// Waits until the system has every byte already flushed to the open file on the disk itself.
// QFile::flush() only hands the bytes to the system, which survives a crash of the program but
// not a power cut, and Qt offers no call for the rest of the way: each platform's own call is
// in its own file (PosixDiskSync.cpp, WindowsDiskSync.cpp).
bool syncToDisk(QFile &file);
