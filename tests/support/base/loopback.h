// A listening socket on 127.0.0.1, at a port that the system picks, for the servers that tests stand up in-process.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace support {

struct LoopbackListener {
    int socket = -1; // the caller's to close
    int port = 0;
};

inline LoopbackListener listenOnLoopback(int backlog)
{
    LoopbackListener listener;
    listener.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener.socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener.socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener.socket, backlog);
    socklen_t length = sizeof address;
    getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &length);
    listener.port = ntohs(address.sin_port);
    return listener;
}

} // namespace support
