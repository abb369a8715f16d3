/*
 * Tests the check that decides whether a live page request gets an answer. refusalOf weighs a
 * request's method, host and token against the bound authority and the expected token, and
 * statusOf turns its verdict into an HTTP status. One table feeds every row through refusalOf with
 * the same authority and token; newToken is tested apart.
 */
#include "live_page/request_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace glimmo::live_page {
namespace {

TEST(RequestCheckTest, TokensAreNewEachTimeAndHexadecimal) {
    std::set<std::string> seen;
    // insert reports false in second for a value already in the set, so a repeat among the twenty
    // draws fails here.
    for (int i = 0; i < 20; ++i) {
        const std::string token = newToken();
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        EXPECT_TRUE(seen.insert(token).second) << token;
    }
}

struct Case {
    const char* method;
    const char* host;
    const char* token;
    Refusal refusal;
};

TEST(RequestCheckTest, OnlyAReadWithTheBoundHostAndTheTokenIsAnswered) {
    const char* authority = "127.0.0.1:8080";
    const char* token = "0123456789abcdef0123456789abcdef";
    // Hosts are compared as whole text: localhost, a missing port and a neighbouring port are all
    // refused. The bad tokens are 31 digits, 32 with a capital F, and 33 digits, so matching a
    // prefix or ignoring case would show.
    const Case cases[] = {
        {"GET", "127.0.0.1:8080", token, Refusal::None},
        {"HEAD", "127.0.0.1:8080", token, Refusal::None},
        {"GET", "localhost:8080", token, Refusal::WrongHost},
        {"GET", "127.0.0.1", token, Refusal::WrongHost},
        {"GET", "127.0.0.1:8081", token, Refusal::WrongHost},
        {"GET", "evil.example:8080", token, Refusal::WrongHost},
        {"GET", "", token, Refusal::WrongHost},
        {"GET", "127.0.0.1:8080", "", Refusal::WrongToken},
        {"GET", "127.0.0.1:8080", "0123456789abcdef0123456789abcde", Refusal::WrongToken},
        {"GET", "127.0.0.1:8080", "0123456789abcdef0123456789abcdeF", Refusal::WrongToken},
        {"GET", "127.0.0.1:8080", "0123456789abcdef0123456789abcdef0", Refusal::WrongToken},
        {"POST", "127.0.0.1:8080", token, Refusal::NotRead},
        {"PUT", "127.0.0.1:8080", token, Refusal::NotRead},
        {"DELETE", "127.0.0.1:8080", token, Refusal::NotRead},
        // Without the token, nothing more is told about the request.
        {"POST", "127.0.0.1:8080", "", Refusal::WrongToken},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf({c.method, c.host, c.token}, authority, token), c.refusal)
            << c.method << " " << c.host << " " << c.token;
    }
    EXPECT_EQ(statusOf(Refusal::WrongHost), 403);
    EXPECT_EQ(statusOf(Refusal::WrongToken), 403);
    EXPECT_EQ(statusOf(Refusal::NotRead), 405);
}

}  // namespace
}  // namespace glimmo::live_page
