// zpt-module-flood: thousands of Tibbo and SafeSoft modules answering one discovery, each from
// an address of its own in 127.0.0.0/8, for the finder's flood tests and benchmark. Plain POSIX:
// one socket per port hears everything, and every reply leaves with the source address of its
// module (IP_PKTINFO), so no file descriptor per module is needed and a thousand replies go out
// in one sendmmsg call, within the same millisecond.
//
//   zpt-module-flood --tibbo-port P --safesoft-port Q [--tibbo N] [--safesoft N]
//                    [--first-ip 127.0.1.1] [--rate R] [--repeat K] [--malformed K]
//                    [--oversized K] [--chatty] [--lifetime S]
//
// Tibbo module n (from 1) is at first-ip + n - 1, hardware address 0.36.119.x.y.z (n in the
// last three numbers), and answers "X" with "A<mac>/1001/000M/0/Portaria n/ZPT Coletor n", the
// login with "A", "GNM", "GGI" and "GDI" with "A255.0.0.0", "A127.0.0.1" and "A127.0.0.2".
// SafeSoft module n follows the Tibbo ones and answers the announce request with
// "Found:;Porta n;00-24-77-x-y-z;".
//
// The replies to a broadcast go out all at once, or --rate per second. --repeat sends every
// reply K times; --malformed adds K replies per kind that name no module, --oversized K
// datagrams per kind of 4,000 bytes that begin like a reply, each from an address after the
// modules'. --chatty makes the first module of each kind never stop: every millisecond it sends
// its reply again to whoever broadcast, and junk to whoever queried it.
//
// Prints "ready" once both ports are bound; ends on SIGTERM, when its standard input closes
// (the test that started it is gone) or after --lifetime seconds (default 120).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int kOversizedBytes = 4000;
constexpr int kChattyEveryMs = 1;
constexpr unsigned kSendBatch = 1024; // the most sendmmsg takes at once (UIO_MAXIOV)

struct Options {
    int tibboPort = 0;
    int safeSoftPort = 0;
    int tibbo = 0;
    int safeSoft = 0;
    uint32_t firstIp = 0x7F000101; // 127.0.1.1
    int rate = 0; // replies per second; 0: all at once
    int repeat = 1;
    int malformed = 0;
    int oversized = 0;
    bool chatty = false;
    int lifetimeS = 120;
};

[[noreturn]] void die(const std::string &why)
{
    std::fprintf(stderr, "zpt-module-flood: %s\n", why.c_str());
    std::exit(1);
}

int64_t nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int number(const char *text, int low, int high, const char *what)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high)
        die(std::string("bad ") + what + ": " + text);
    return int(value);
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--chatty") {
            o.chatty = true;
            continue;
        }
        if (i + 1 >= argc)
            die("missing value after " + arg);
        const char *value = argv[++i];
        if (arg == "--tibbo-port")
            o.tibboPort = number(value, 1, 65535, "port");
        else if (arg == "--safesoft-port")
            o.safeSoftPort = number(value, 1, 65535, "port");
        else if (arg == "--tibbo")
            o.tibbo = number(value, 0, 1 << 20, "count");
        else if (arg == "--safesoft")
            o.safeSoft = number(value, 0, 1 << 20, "count");
        else if (arg == "--rate")
            o.rate = number(value, 0, 1000000, "rate");
        else if (arg == "--repeat")
            o.repeat = number(value, 1, 1000, "repeat");
        else if (arg == "--malformed")
            o.malformed = number(value, 0, 1 << 20, "count");
        else if (arg == "--oversized")
            o.oversized = number(value, 0, 1 << 20, "count");
        else if (arg == "--lifetime")
            o.lifetimeS = number(value, 1, 3600, "lifetime");
        else if (arg == "--first-ip") {
            in_addr a {};
            if (inet_pton(AF_INET, value, &a) != 1 || (ntohl(a.s_addr) >> 24) != 127)
                die(std::string("not an address in 127.0.0.0/8: ") + value);
            o.firstIp = ntohl(a.s_addr);
        } else
            die("unknown option " + arg);
    }
    if (!o.tibboPort || !o.safeSoftPort)
        die("--tibbo-port and --safesoft-port are needed");
    const uint64_t last = uint64_t(o.firstIp) + uint64_t(o.tibbo) + uint64_t(o.safeSoft)
        + 2 * uint64_t(o.malformed) + 2 * uint64_t(o.oversized);
    if (last >= 0x7FFFFFFF)
        die("the addresses would reach 127.255.255.255");
    return o;
}

std::string tibboMac(uint32_t n)
{
    return "0.36.119." + std::to_string((n >> 16) & 255) + '.' + std::to_string((n >> 8) & 255)
        + '.' + std::to_string(n & 255);
}

std::string echoReply(uint32_t n)
{
    return 'A' + tibboMac(n) + "/1001/000M/0/Portaria " + std::to_string(n) + "/ZPT Coletor "
        + std::to_string(n);
}

std::string announceReply(uint32_t n)
{
    char mac[32];
    std::snprintf(
        mac, sizeof mac, "00-24-77-%02X-%02X-%02X", (n >> 16) & 255, (n >> 8) & 255, n & 255);
    return "Found:;Porta" + std::to_string(n) + ';' + mac + ';';
}

// Replies that name no module, in turn: empty, blanks, another letter, a blank before the
// "A", control bytes; for SafeSoft a name without line ends, and nothing at all.
std::string malformedReply(bool safeSoft, int k)
{
    if (safeSoft)
        return k % 2 ? std::string("Porta sem fim de linha") : std::string();
    switch (k % 5) {
    case 0:
        return {};
    case 1:
        return "   ";
    case 2:
        return "D0.36.119.9.9.9/1001/000M/0/x/y";
    case 3:
        return " A0.36.119.9.9.9/1001/000M/0/x/y";
    default:
        return std::string("\x01\x02#\xff", 4);
    }
}

std::string oversizedReply(bool safeSoft, uint32_t n)
{
    std::string reply = safeSoft ? announceReply(0xFF0000 | n) : echoReply(0xFF0000 | n);
    reply.resize(kOversizedBytes, 'x');
    return reply;
}

int udpSocket(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        die(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0)
        die("bind to port " + std::to_string(port) + ": " + std::strerror(errno));
    return fd;
}

struct Outgoing {
    uint32_t from; // host order
    sockaddr_in to;
    std::string data;
};

// Sends the datagrams, each from its own address, sendmmsg by sendmmsg; returns how many left.
size_t sendAll(int fd, const Outgoing *out, size_t count)
{
    size_t done = 0;
    std::vector<mmsghdr> messages(std::min<size_t>(count, kSendBatch));
    std::vector<iovec> iov(messages.size());
    std::vector<std::array<char, CMSG_SPACE(sizeof(in_pktinfo))>> control(messages.size());
    while (done < count) {
        const size_t n = std::min<size_t>(count - done, kSendBatch);
        for (size_t i = 0; i < n; ++i) {
            const Outgoing &o = out[done + i];
            iov[i] = { const_cast<char *>(o.data.data()), o.data.size() };
            msghdr &h = messages[i].msg_hdr;
            h = {};
            h.msg_name = const_cast<sockaddr_in *>(&o.to);
            h.msg_namelen = sizeof o.to;
            h.msg_iov = &iov[i];
            h.msg_iovlen = 1;
            h.msg_control = control[i].data();
            h.msg_controllen = control[i].size();
            cmsghdr *c = CMSG_FIRSTHDR(&h);
            c->cmsg_level = IPPROTO_IP;
            c->cmsg_type = IP_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
            in_pktinfo info {};
            info.ipi_spec_dst.s_addr = htonl(o.from);
            std::memcpy(CMSG_DATA(c), &info, sizeof info);
        }
        const int sent = sendmmsg(fd, messages.data(), unsigned(n), 0);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR || errno == ENOBUFS)
                return done;
            // Nobody listens there any more (a finder socket already closed): not an error here.
            if (errno == ECONNREFUSED) {
                ++done;
                continue;
            }
            die(std::string("sendmmsg: ") + std::strerror(errno));
        }
        done += size_t(sent);
    }
    return done;
}

struct Datagram {
    sockaddr_in from {};
    uint32_t to = 0; // host order: the address it was sent to
    std::string data;
};

bool receive(int fd, Datagram &d)
{
    char buffer[2048];
    char control[CMSG_SPACE(sizeof(in_pktinfo))];
    iovec iov { buffer, sizeof buffer };
    msghdr h {};
    h.msg_name = &d.from;
    h.msg_namelen = sizeof d.from;
    h.msg_iov = &iov;
    h.msg_iovlen = 1;
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &h, 0);
    if (n < 0)
        return false;
    d.to = 0;
    for (cmsghdr *c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info {};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            d.to = ntohl(info.ipi_addr.s_addr);
        }
    }
    d.data.assign(buffer, size_t(n));
    return true;
}

struct EndpointOrder {
    bool operator()(const sockaddr_in &a, const sockaddr_in &b) const
    {
        return std::pair(a.sin_addr.s_addr, a.sin_port) < std::pair(b.sin_addr.s_addr, b.sin_port);
    }
};
using Endpoints = std::set<sockaddr_in, EndpointOrder>;

class Flood
{
public:
    explicit Flood(const Options &o)
        : m_o(o)
        , m_tibboFd(udpSocket(o.tibboPort))
        , m_safeSoftFd(udpSocket(o.safeSoftPort))
    {
    }

    void run()
    {
        std::printf("ready\n");
        std::fflush(stdout);
        const int64_t end = nowNs() + int64_t(m_o.lifetimeS) * 1000000000;
        int64_t nextChatty = nowNs();
        while (nowNs() < end) {
            sendDue(m_tibboQueue, m_tibboFd);
            sendDue(m_safeSoftQueue, m_safeSoftFd);
            if (m_o.chatty && nowNs() >= nextChatty) {
                chatter();
                nextChatty = nowNs() + kChattyEveryMs * 1000000;
            }
            pollfd fds[] = { { m_tibboFd, POLLIN, 0 }, { m_safeSoftFd, POLLIN, 0 },
                { STDIN_FILENO, POLLIN, 0 } };
            const timespec wait { 0, 200000 }; // the pace of the replies, 0.2 ms at the finest
            const bool idle
                = m_tibboQueue.pending() == 0 && m_safeSoftQueue.pending() == 0 && !m_o.chatty;
            const timespec idleWait { 0, 50000000 };
            if (ppoll(fds, 3, idle ? &idleWait : &wait, nullptr) < 0 && errno != EINTR)
                die(std::string("ppoll: ") + std::strerror(errno));
            if (fds[2].revents & (POLLIN | POLLHUP)) {
                char c;
                if (read(STDIN_FILENO, &c, 1) <= 0)
                    return;
            }
            Datagram d;
            while (receive(m_tibboFd, d))
                onTibbo(d);
            while (receive(m_safeSoftFd, d))
                onSafeSoft(d);
        }
    }

private:
    // Replies waiting for their time: all at once, or at the rate asked for.
    struct Queue {
        std::vector<Outgoing> items;
        size_t next = 0;
        int64_t start = 0;
        size_t pending() const { return items.size() - next; }
    };

    uint32_t tibboAddress(int n) const { return m_o.firstIp + uint32_t(n - 1); }
    uint32_t safeSoftAddress(int n) const { return m_o.firstIp + uint32_t(m_o.tibbo + n - 1); }
    // The senders of malformed and oversized datagrams come after every module.
    uint32_t extraAddress(int k) const
    {
        return m_o.firstIp + uint32_t(m_o.tibbo + m_o.safeSoft + k);
    }

    void sendDue(Queue &q, int fd)
    {
        if (q.pending() == 0)
            return;
        size_t due = q.items.size();
        if (m_o.rate > 0) {
            const int64_t elapsed = nowNs() - q.start;
            due = std::min(q.items.size(), size_t(elapsed * m_o.rate / 1000000000) + 1);
        }
        if (due > q.next)
            q.next += sendAll(fd, q.items.data() + q.next, due - q.next);
    }

    void flood(Queue &q, const sockaddr_in &to, bool safeSoft)
    {
        const int modules = safeSoft ? m_o.safeSoft : m_o.tibbo;
        if (modules == 0)
            return;
        q.items.clear();
        q.next = 0;
        q.start = nowNs();
        for (int n = 1; n <= modules; ++n) {
            const std::string reply
                = safeSoft ? announceReply(uint32_t(n)) : echoReply(uint32_t(n));
            for (int r = 0; r < m_o.repeat; ++r)
                q.items.push_back({ safeSoft ? safeSoftAddress(n) : tibboAddress(n), to, reply });
        }
        const int base = safeSoft ? m_o.malformed + m_o.oversized : 0;
        for (int k = 0; k < m_o.malformed; ++k)
            q.items.push_back({ extraAddress(base + k), to, malformedReply(safeSoft, k) });
        for (int k = 0; k < m_o.oversized; ++k)
            q.items.push_back({ extraAddress(base + m_o.malformed + k), to,
                oversizedReply(safeSoft, uint32_t(k)) });
    }

    // The module a datagram was sent to, from 1; 0 for none of them (the broadcast).
    int tibboAt(uint32_t address) const
    {
        const int64_t n = int64_t(address) - int64_t(m_o.firstIp) + 1;
        return n >= 1 && n <= m_o.tibbo ? int(n) : 0;
    }

    void onTibbo(const Datagram &d)
    {
        const int module = tibboAt(d.to);
        if (d.data == "X") {
            if (module == 0) {
                flood(m_tibboQueue, d.from, false);
                if (m_o.tibbo > 0)
                    m_echoAskers.insert(d.from);
            } else {
                reply(m_tibboFd, d, echoReply(uint32_t(module)));
            }
            return;
        }
        if (module == 0)
            return;
        if (module == 1 && m_o.chatty)
            m_queryAskers.insert(d.from);
        if (d.data[0] == 'L')
            reply(m_tibboFd, d, "A");
        else if (d.data == "GNM")
            reply(m_tibboFd, d, "A255.0.0.0");
        else if (d.data == "GGI")
            reply(m_tibboFd, d, "A127.0.0.1");
        else if (d.data == "GDI")
            reply(m_tibboFd, d, "A127.0.0.2");
    }

    void onSafeSoft(const Datagram &d)
    {
        if (d.data != "Discovery: Who is out there?")
            return;
        flood(m_safeSoftQueue, d.from, true);
        if (m_o.safeSoft > 0)
            m_announceAskers.insert(d.from);
    }

    void reply(int fd, const Datagram &to, const std::string &data)
    {
        const Outgoing out { to.to, to.from, data };
        sendAll(fd, &out, 1);
    }

    void chatter()
    {
        std::vector<Outgoing> tibbo;
        for (const sockaddr_in &to : m_echoAskers)
            tibbo.push_back({ tibboAddress(1), to, echoReply(1) });
        for (const sockaddr_in &to : m_queryAskers)
            tibbo.push_back({ tibboAddress(1), to, "#" + std::to_string(++m_chatter) });
        sendAll(m_tibboFd, tibbo.data(), tibbo.size());
        std::vector<Outgoing> safeSoft;
        for (const sockaddr_in &to : m_announceAskers)
            safeSoft.push_back({ safeSoftAddress(1), to, announceReply(1) });
        sendAll(m_safeSoftFd, safeSoft.data(), safeSoft.size());
    }

    Options m_o;
    int m_tibboFd;
    int m_safeSoftFd;
    Queue m_tibboQueue;
    Queue m_safeSoftQueue;
    Endpoints m_echoAskers;
    Endpoints m_queryAskers;
    Endpoints m_announceAskers;
    uint64_t m_chatter = 0;
};

} // namespace

int main(int argc, char **argv)
{
    Flood(parse(argc, argv)).run();
    return 0;
}
