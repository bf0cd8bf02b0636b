/*
 * Stands in for a misbehaving network on loopback, using plain sockets and threads. TcpRelay runs
 * one acceptor thread, which pairs each client with a new connection to the target and gives the
 * pair its own pump thread. The socket and pump lists are shared under a mutex, and Stop relies on
 * shutdown to wake the blocked threads before it joins them and closes descriptors. HeldPort only
 * occupies a port, with a thread just for the closing mode.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback TCP relay to a target port, for a network that goes away and comes back: Stop closes
// the listening port and every relayed connection, Start listens again on the same port.
class TcpRelay {
public:
    explicit TcpRelay(unsigned targetPort) : targetPort_(targetPort) { Start(); }
    ~TcpRelay() { Stop(); }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    unsigned Port() const { return port_; }

    void Start() {
        // Already listening, so a second Start does nothing.
        if (listener_ >= 0) return;
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // port_ is 0 the first time, so the system picks a free port; getsockname then records it,
        // and later Starts bind that same number. SO_REUSEADDR lets them do so while old
        // connections linger in TIME_WAIT.
        sockaddr_in address = Loopback(port_);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            throw std::runtime_error("the relay cannot listen on port " + std::to_string(port_));
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this, listener = listener_] { Accept(listener); });
    }

    void Stop() {
        if (listener_ < 0) return;
        ::shutdown(listener_, SHUT_RDWR);
        // The shutdown makes the blocked accept fail, which ends the acceptor. Once it is joined,
        // no new sockets or pumps can appear below.
        acceptor_.join();
        ::close(listener_);
        listener_ = -1;
        std::vector<std::thread> pumps;
        {
            std::lock_guard guard(lock_);
            // Shutting down wakes pumps that wait in poll without a time-out; the descriptors stay
            // open until those threads are done with them.
            for (const int socket : sockets_)
                ::shutdown(socket, SHUT_RDWR);
            pumps.swap(pumps_);
        }
        for (std::thread& pump : pumps)
            pump.join();
        // No lock is needed: the acceptor and all pumps have ended.
        for (const int socket : sockets_)
            ::close(socket);
        sockets_.clear();
    }

private:
    static sockaddr_in Loopback(unsigned port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void Accept(int listener) {
        for (;;) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in target = Loopback(targetPort_);
            if (::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
                ::close(client);
                ::close(server);
                // With the target down the client sees its connection close, and the relay goes on
                // accepting.
                continue;
            }
            // Sockets and pump are registered under one lock, so Stop finds both or neither.
            std::lock_guard guard(lock_);
            sockets_.insert(sockets_.end(), {client, server});
            pumps_.emplace_back([client, server] { Pump(client, server); });
        }
    }

    // Copies both ways until either side closes.
    static void Pump(int a, int b) {
        pollfd ends[] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buffer[16384];
        while (::poll(ends, 2, -1) > 0) {
            for (int i = 0; i < 2; ++i) {
                // A hang-up or error also sets revents; recv then returns 0 or less and the pair
                // ends.
                if (ends[i].revents == 0) continue;
                const ssize_t read = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
                // 1 - i is the opposite end: what is read from ends[0] goes to ends[1] and back.
                // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
                if (read <= 0 || ::send(ends[1 - i].fd, buffer, size_t(read), MSG_NOSIGNAL) != read) {
                    ::shutdown(a, SHUT_RDWR);
                    ::shutdown(b, SHUT_RDWR);
                    // The sockets are shut down but not closed, since sockets_ still lists them;
                    // closing here would let the system reuse a number that Stop later shuts down
                    // and closes.
                    return;
                }
            }
        }
    }

    const unsigned targetPort_;
    unsigned port_ = 0;
    int listener_ = -1;
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<int> sockets_;
    std::vector<std::thread> pumps_;
};

// A loopback port something holds without being a server. Silent: it listens and never answers, so
// a client that connects waits for the greeting until its time-out. Closing: every connection is
// closed at once, before any greeting.
class HeldPort {
public:
    enum class Mode { Silent, Closing };

    // Port 0 takes a free one.
    explicit HeldPort(Mode mode, unsigned port = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            ::close(listener_);
            throw std::runtime_error("cannot hold port " + std::to_string(port));
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Silent needs no thread: the kernel completes connections into the listen backlog, so a
        // client connects though nothing accepts it.
        if (mode == Mode::Closing)
            closer_ = std::thread([listener = listener_] {
                for (int client; (client = ::accept(listener, nullptr, nullptr)) >= 0;)
                    ::close(client);
            });
    }
    ~HeldPort() {
        ::shutdown(listener_, SHUT_RDWR);
        // Joined before the listener is closed, so the thread never accepts on a reused
        // descriptor.
        if (closer_.joinable()) closer_.join();
        ::close(listener_);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    unsigned Port() const { return port_; }

private:
    int listener_ = -1;
    unsigned port_ = 0;
    std::thread closer_;
};

} // namespace testsupport
