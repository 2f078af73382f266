#pragma once

#include <QString>

#include <optional>

// This computer's own address, dotted. The first IPv4 address of the first interface that is
// up, running and not the loopback one: asking for the host name and resolving it gives
// 127.0.1.1 on many Linux systems, and a blocking name lookup at start-up could hold the
// window. Nothing when the computer has no such address.
namespace ComputerAddress
{
std::optional<QString> lookup();
}
