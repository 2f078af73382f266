#pragma once

#include <QString>

// Moves the calling thread, and every program it starts from then on, into a network namespace
// of its own whose only interface is loopback, brought up: the flood tests bind thousands of
// 127.x addresses and broadcast on 127.255.255.255 there without reaching any other program on
// this computer. Call it from the main thread before any socket is opened (the namespace is the
// thread's; Qt's sockets and QProcess work from that thread). Needs root (CAP_SYS_ADMIN); the
// namespace goes when the process ends.
//
// Empty on success; otherwise why it could not be done, for a test to skip with.
QString enterPrivateNetwork();
