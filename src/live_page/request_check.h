#pragma once

// Who may look at the live page: a request must name the address the page is
// bound to in its Host header (a page of another name reached by rebinding a
// name to this machine is refused), carry the page's random token, and only
// read (GET or HEAD).

#include <string>
#include <string_view>

namespace glimmo::live_page {

// A new token: 128 random bits from the kernel as 32 hexadecimal digits.
// Throws std::runtime_error when the kernel gives none.
std::string newToken();

enum class Refusal {
    None,
    WrongHost,   // 403
    WrongToken,  // 403
    NotRead,     // 405: a method other than GET and HEAD
};

struct RequestFacts {
    std::string_view method;
    std::string_view host;   // the Host header ("" when missing)
    std::string_view token;  // the token parameter ("" when missing)
};

// Why the request is refused, checked in the order above; None to answer it.
Refusal refusalOf(const RequestFacts& request, std::string_view authority, std::string_view token);

// The HTTP status of a refusal and its one-line text.
int statusOf(Refusal refusal);
const char* textOf(Refusal refusal);

}  // namespace glimmo::live_page
