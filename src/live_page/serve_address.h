#pragma once

// Where the live page listens: [HOST:]PORT with HOST a loopback address alone
// (127.0.0.0/8, ::1 written [::1], or localhost for 127.0.0.1), so that only
// this machine can reach it; another is looked at through an SSH tunnel.

#include <stdexcept>
#include <string>

namespace glimmo::live_page {

struct ServeAddress {
    std::string host = "127.0.0.1";  // as the socket takes it: no brackets
    int port = 0;                    // 0: a free port, picked when bound
    bool ipv6 = false;
};

class ServeAddressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ServeAddressError for a host that is not a loopback address or a
// port that is not 0 to 65535.
ServeAddress parseServeAddress(const std::string& text);

// The address with `port` as a URL's authority and an HTTP Host header give it:
// 127.0.0.1:8080, [::1]:8080.
std::string authorityOf(const ServeAddress& address, int port);

}  // namespace glimmo::live_page
