/*
 * Turns the text given to --serve into a loopback address and port, and such an address back into
 * a URL's authority. The port is checked before the host, which is then tried as bracketed IPv6,
 * as "localhost" and as IPv4. What the text leaves out keeps ServeAddress's defaults, and no name
 * is ever looked up.
 */
#include "live_page/serve_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

namespace glimmo::live_page {

namespace {

constexpr int kHighestPort = 65535;

int portOf(const std::string& text, const std::string& whole) {
    int port = -1;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    // from_chars stops at the first character that is no digit, so `stop != end` refuses "80x";
    // "-1" does parse and falls to the range check.
    if (text.empty() || error != std::errc() || stop != end || port < 0 || port > kHighestPort) {
        throw ServeAddressError("--serve needs [HOST:]PORT with a PORT from 0 to 65535, got: " +
                                whole);
    }
    return port;
}

// The host in its one written form when it is in 127.0.0.0/8; empty when not.
std::string loopbackV4(const std::string& host) {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) {
        return "";
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

bool isLoopbackV6(const std::string& host) {
    in6_addr address{};
    return inet_pton(AF_INET6, host.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
}

}  // namespace

ServeAddress parseServeAddress(const std::string& text) {
    ServeAddress address;
    // The last colon, since an IPv6 host has its own: "[::1]:8080" splits into "[::1]" and "8080".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        address.port = portOf(text, text);
        return address;
    }
    std::string host = text.substr(0, colon);
    address.port = portOf(text.substr(colon + 1), text);
    // "[]" is too short for this branch and is refused as an IPv4 host below.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        if (!isLoopbackV6(host)) {
            throw ServeAddressError("--serve: [" + host +
                                    "] is not this machine's loopback address [::1]");
        }
        address.host = "::1";
        address.ipv6 = true;
        return address;
    }
    if (host == "localhost") {
        return address;
    }
    address.host = loopbackV4(host);
    if (address.host.empty()) {
        throw ServeAddressError(
            "--serve: the page is served on a loopback address alone (127.0.0.1 or another of "
            "127.0.0.0/8, or [::1]), not on " +
            host + "; to look from another machine, forward a port to it over SSH");
    }
    return address;
}

std::string authorityOf(const ServeAddress& address, int port) {
    const std::string host = address.ipv6 ? "[" + address.host + "]" : address.host;
    return host + ":" + std::to_string(port);
}

}  // namespace glimmo::live_page
