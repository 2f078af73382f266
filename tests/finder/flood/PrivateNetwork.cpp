#include "PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{

QString failure(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ")
        + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString enterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return failure("unshare(CLONE_NEWNET)")
            + QStringLiteral(" (a network namespace needs root or CAP_SYS_ADMIN)");
    // A new namespace has its loopback interface down; up, it holds 127.0.0.1/8 and answers for
    // every address of 127.0.0.0/8.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failure("socket");
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString error;
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        error = failure("SIOCGIFFLAGS lo");
    } else {
        request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            error = failure("SIOCSIFFLAGS lo");
    }
    close(fd);
    return error;
}
