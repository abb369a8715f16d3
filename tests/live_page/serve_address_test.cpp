/*
 * Tests how the text of a serve address becomes a host, a port and the authority written from
 * them. Accepted texts go through parseServeAddress and then authorityOf; refused ones must make
 * the parser throw ServeAddressError.
 */
#include "live_page/serve_address.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmo::live_page {
namespace {

struct Accepted {
    const char* text;
    const char* host;
    int port;
    const char* authority;
};

TEST(ServeAddressTest, LoopbackAddressesAreTakenInTheirOneWrittenForm) {
    const Accepted cases[] = {
        {"0", "127.0.0.1", 0, "127.0.0.1:0"},
        {"8080", "127.0.0.1", 8080, "127.0.0.1:8080"},
        {"127.0.0.1:65535", "127.0.0.1", 65535, "127.0.0.1:65535"},
        {"127.1.2.3:80", "127.1.2.3", 80, "127.1.2.3:80"},
        {"localhost:9000", "127.0.0.1", 9000, "127.0.0.1:9000"},
        {"[::1]:9000", "::1", 9000, "[::1]:9000"},
        {"[0:0:0:0:0:0:0:1]:9000", "::1", 9000, "[::1]:9000"},
    };
    for (const Accepted& accepted : cases) {
        const ServeAddress address = parseServeAddress(accepted.text);
        EXPECT_EQ(address.host, accepted.host) << accepted.text;
        EXPECT_EQ(address.port, accepted.port) << accepted.text;
        EXPECT_EQ(authorityOf(address, address.port), accepted.authority) << accepted.text;
    }
}

TEST(ServeAddressTest, AnyOtherHostOrABadPortIsRefused) {
    // 65536 is one past the largest port, and "8o" ends in a letter, so a parser stopping at the
    // first non-digit would take it as 8.
    for (const char* text :
         {"0.0.0.0:8080", "192.168.1.2:80", "128.0.0.1:80", "example.org:80", "[::]:80", "[::2]:80",
          "[::ffff:127.0.0.1]:80", ":80", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1",
          "127.0.0.1:8o", "", "localhost", "::1:80", "127.0.0.1 :80"}) {
        EXPECT_THROW(parseServeAddress(text), ServeAddressError) << text;
    }
}

}  // namespace
}  // namespace glimmo::live_page
