/*
 * Makes the page's token and decides from a request's host, token and method whether it is
 * answered. refusalOf gives the first rule that is broken, which statusOf and textOf turn into the
 * status and body of the reply. Nothing is remembered here, so the caller keeps the token that
 * newToken made and passes it to each check.
 */
#include "live_page/request_check.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace glimmo::live_page {

namespace {

constexpr std::size_t kTokenBytes = 16;

// Compares all of two texts whatever differs first, so that the time taken
// tells nothing of how much of a guessed token was right.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Gathers the differing bits of each pair, so an early mismatch changes nothing about the
    // loop: for "ab" and "cb" it is 0x02 after the first pair and still so at the end.
    unsigned char differs = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differs |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differs == 0;
}

}  // namespace

std::string newToken() {
    std::array<std::uint8_t, kTokenBytes> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may give fewer bytes than asked, so each call fills only what is left after
        // `got`.
        const ssize_t read = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            throw std::runtime_error("the kernel gives no random bytes for the page's token");
        }
        got += static_cast<std::size_t>(read);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (const std::uint8_t byte : bytes) {
        // High half first: the byte 0x3f adds "3", then "f".
        token += kDigits[byte >> 4];
        token += kDigits[byte & 0xf];
    }
    return token;
}

Refusal refusalOf(const RequestFacts& request, std::string_view authority, std::string_view token) {
    if (request.host != authority) {
        return Refusal::WrongHost;
    }
    if (!sameText(request.token, token)) {
        return Refusal::WrongToken;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        return Refusal::NotRead;
    }
    return Refusal::None;
}

int statusOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return 200;
        case Refusal::WrongHost:
        case Refusal::WrongToken:
            return 403;
        case Refusal::NotRead:
            return 405;
    }
    return 403;
}

const char* textOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return "";
        case Refusal::WrongHost:
            return "refused: the Host header does not name this page's address\n";
        case Refusal::WrongToken:
            return "refused: the address lacks the page's token (the URL glimmo printed has it)\n";
        case Refusal::NotRead:
            return "refused: the page is read-only\n";
    }
    return "refused\n";
}

}  // namespace glimmo::live_page
