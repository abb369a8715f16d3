#pragma once

// The command line of `glimmo` as a person meets it: the help's layout (each
// option with its metavariable and its description as a sentence, the default
// at its end), the checks of option values, and the one line that a bad
// command line gets on standard error.

#include <CLI/CLI.hpp>

#include "sandbox/sandbox.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace glimmo::cli {

// The help of every subcommand: `--moves N  Moves per game (default 1000).`,
// without type tags or "REQUIRED" (the usage line shows what is required).
class HelpLayout : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};

// "VALUE is not allowed: ALLOWED", the reason a check gives for a value.
std::string notAllowed(const std::string& value, const std::string& allowed);

// "give a whole number from MIN to MAX".
std::string wholeNumberAllowed(const std::string& min, const std::string& max);

// A check that the value is a whole number, written in decimal, from min to
// max; run before the value is converted, so that no value fails conversion.
template <typename Number>
CLI::Validator wholeNumber(Number min, Number max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            Number value{};
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error == std::errc() && stop == end && value >= min && value <= max) {
                return {};
            }
            return notAllowed(text, wholeNumberAllowed(std::to_string(min), std::to_string(max)));
        },
        "");
}

// A check that the value names an environment variable: letters, digits and
// underscores, not starting with a digit.
CLI::Validator variableName();

// A check that the value is one of `allowed`.
CLI::Validator oneOf(const std::vector<std::string>& allowed);

// A check by one of the libraries' parsers, which throw std::invalid_argument
// with what is allowed.
template <typename Parse>
CLI::Validator parsedBy(Parse parse) {
    return CLI::Validator(
        [parse](std::string& text) -> std::string {
            try {
                parse(text);
                return {};
            } catch (const std::invalid_argument& error) {
                return notAllowed(text, error.what());
            }
        },
        "");
}

// A check by one of the libraries' parsers whose messages (a
// std::runtime_error) name the option and the value themselves.
template <typename Parse>
CLI::Validator checkedBy(Parse parse) {
    return CLI::Validator(
        [parse](std::string& text) -> std::string {
            try {
                parse(text);
                return {};
            } catch (const std::runtime_error& error) {
                return error.what();
            }
        },
        "");
}

// An option for each of the sandbox's limits (--memory, --processes, ...),
// each into its field of `limits`, its help `helpPrefix` and what it bounds;
// each needs `needs` when given.
void addLimitOptions(CLI::App& command, sandbox::SandboxLimits& limits,
                     const std::string& helpPrefix, CLI::Option* needs = nullptr);

// The help asked for with `glimmo help [COMMAND]`, or nothing when the
// arguments ask for something else.
bool printHelpAsked(const CLI::App& glimmo, const std::vector<std::string>& arguments);

// The one line for a bad command line: `glimmo arena: -j/--jobs: 0 is not
// allowed: give a whole number from 1 to 2147483647. See 'glimmo arena --help'.`
// `arguments` are the program's arguments after its name.
std::string badCommandLine(const CLI::App& glimmo, const CLI::ParseError& error,
                           const std::vector<std::string>& arguments);

}  // namespace glimmo::cli
