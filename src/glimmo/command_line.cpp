/*
 * Puts what the command-line library reports into glimmo's own wording: help entries, reasons from
 * value checks, and the single line for a bad command line. A check returns a reason, or an empty
 * string to accept the value, and the library turns a reason into a ValidationError that starts
 * with the option's name. badCommandLine finds the deepest subcommand given, then has the error's
 * text taken apart and said again with every name of the option. This relies on the library's
 * English phrases, so the two must be kept in step.
 */
#include "glimmo/command_line.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "sandbox/sandbox.h"
#include "sandbox/sandbox_limits.h"

namespace glimmo::cli {

namespace {

// The subcommands given, the program first: {glimmo, arena, report}.
std::vector<const CLI::App*> commandsGiven(const CLI::App& glimmo) {
    // get_subcommands() without a filter gives the subcommands that were parsed, and the last one
    // at each level is followed until a level has none. The chain starts with the program, so
    // back() is valid from the first test.
    std::vector<const CLI::App*> chain{&glimmo};
    while (!chain.back()->get_subcommands().empty()) {
        chain.push_back(chain.back()->get_subcommands().back());
    }
    return chain;
}

std::string commandName(const std::vector<const CLI::App*>& chain) {
    std::string name;
    for (const CLI::App* command : chain) {
        name += (name.empty() ? "" : " ") + command->get_name();
    }
    return name;
}

std::string subcommandNames(const CLI::App& glimmo) {
    std::string names;
    // An empty filter asks for every subcommand defined, unlike the call without an argument in
    // commandsGiven.
    for (const CLI::App* command : glimmo.get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return names;
}

// "unknown option --bogus" or "unexpected argument extra" for the first
// argument that nothing took.
std::string unexpected(const std::string& argument) {
    return (argument.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + argument;
}

// What the program's own arguments say when no subcommand was recognised.
std::string noCommand(const CLI::App& glimmo, const std::vector<std::string>& arguments) {
    const std::string choice = ": give one of " + subcommandNames(glimmo);
    if (arguments.empty()) {
        return "a command is missing" + choice;
    }
    if (arguments.front().rfind('-', 0) == 0) {
        return unexpected(arguments.front());
    }
    // `glimmo help COMMAND` of a command that does not exist.
    const bool help = arguments.front() == "help" && arguments.size() > 1;
    return "unknown command " + arguments[help ? 1 : 0] + choice;
}

// An option's every name, as -j/--jobs.
std::string allNames(const CLI::App& command, const std::string& name) {
    const CLI::Option* option = command.get_option_no_throw(name);
    if (option == nullptr) {
        return name;
    }
    // The library joins the names with commas, as -j,--jobs, so each comma becomes a slash.
    std::string names = option->get_name(false, true);
    std::replace(names.begin(), names.end(), ',', '/');
    return names;
}

// "A requires B" said as "-a/--aa is allowed only with -b/--bb".
std::string betweenOptions(const CLI::App& command, const std::string& text,
                           const std::string& parsers, const std::string& ours) {
    // In '--name-prefix requires --out' the phrase ' requires ' starts at 13 and is 10 long, so
    // the names are the text before 13 and the text from 23 on: '--name-prefix is allowed only
    // with --out'. Text without the phrase is returned as it came.
    const std::size_t at = text.find(parsers);
    if (at == std::string::npos) {
        return text;
    }
    return allNames(command, text.substr(0, at)) + ours +
           allNames(command, text.substr(at + parsers.size()));
}

// The parser's own words, said as this program says them.
std::string reworded(const CLI::App& command, const CLI::ParseError& error) {
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extra = command.remaining();
        return extra.empty() ? text : unexpected(extra.front());
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // 'GAME is required' becomes 'GAME is missing'. Without the phrase, rfind gives npos and
        // the whole text is kept in front.
        return text.substr(0, text.rfind(" is required")) + " is missing";
    }
    if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
        return betweenOptions(command, text, " requires ", " is allowed only with ");
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        return betweenOptions(command, text, " excludes ", " cannot be given with ");
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        text.find(" required ") != std::string::npos) {
        return allNames(command, text.substr(0, text.find(':'))) + " needs a value";
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // The first ': ' ends the option's name, so '--jobs: 0 is not allowed: give ...' splits
        // into '--jobs' and the rest, and later colons stay in the reason.
        const std::size_t at = text.find(": ");
        if (at != std::string::npos) {
            const std::string name = text.substr(0, at);
            const std::string reason = text.substr(at + 2);
            // A library's message may name the option itself.
            return reason.rfind(name, 0) == 0 ? reason : allNames(command, name) + ": " + reason;
        }
    }
    return text;
}

}  // namespace

std::string HelpLayout::make_option_opts(const CLI::Option* option) const {
    if (option->get_positional() || option->get_type_size() == 0) {
        return {};
    }
    return " " + option->get_type_name();
}

std::string HelpLayout::make_option_desc(const CLI::Option* option) const {
    // The library holds a default text only for options that captured one, as with
    // capture_default_str; the others get no parenthesis.
    const std::string& defaultValue = option->get_default_str();
    std::string description = option->get_description();
    if (!defaultValue.empty()) {
        description += " (default " + defaultValue + ")";
    }
    return description + ".";
}

std::string notAllowed(const std::string& value, const std::string& allowed) {
    return (value.empty() ? "''" : value) + " is not allowed: " + allowed;
}

// Each option writes straight into limits, which must therefore outlive the parse. The values it
// holds at this call become the defaults shown in the help, so they have to be set beforehand.
void addLimitOptions(CLI::App& command, sandbox::SandboxLimits& limits,
                     const std::string& helpPrefix, CLI::Option* needs) {
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        std::string help = helpPrefix + std::string(limit.help);
        if (helpPrefix.empty()) {
            // Without a prefix the table's own text starts the sentence and needs a capital. The
            // cast is there because toupper is undefined for a negative char.
            help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
        }
        // limit.field is a pointer to member, so each table entry picks the number in limits that
        // its option fills. The range starts at 1, which refuses zero.
        auto* option = command.add_option(limit.option(), limits.*limit.field, help)
                           ->type_name(std::string(limit.metavariable))
                           ->check(wholeNumber(std::int64_t{1}, limit.most))
                           ->capture_default_str();
        if (needs != nullptr) {
            option->needs(needs);
        }
    }
}

CLI::Validator variableName() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return sandbox::isVariableName(text)
                       ? std::string()
                       : notAllowed(text,
                                    "give a variable's name: letters, digits and _, "
                                    "not starting with a digit");
        },
        "");
}

std::string wholeNumberAllowed(const std::string& min, const std::string& max) {
    return "give a whole number from " + min + " to " + max;
}

// Values table, csv and json are listed as 'table, csv or json'. The 'or' is placed by comparing
// with the last value, so the values should be distinct. The check copies both the values and the
// list, as it runs later, during the parse.
CLI::Validator oneOf(const std::vector<std::string>& allowed) {
    std::string names;
    for (const std::string& name : allowed) {
        names += (names.empty() ? "" : name == allowed.back() ? " or " : ", ") + name;
    }
    return CLI::Validator(
        [allowed, names](std::string& text) -> std::string {
            if (std::find(allowed.begin(), allowed.end(), text) != allowed.end()) {
                return {};
            }
            return notAllowed(text, "give " + names);
        },
        "");
}

bool printHelpAsked(const CLI::App& glimmo, const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front() != "help" || arguments.size() > 2) {
        return false;
    }
    const CLI::App* command = &glimmo;
    if (arguments.size() == 2) {
        const auto subcommands = glimmo.get_subcommands({});
        const auto named =
            std::find_if(subcommands.begin(), subcommands.end(),
                         [&](const CLI::App* s) { return s->get_name() == arguments[1]; });
        // No help is printed for an unknown name; when the same arguments reach noCommand, it
        // names arguments[1] as the unknown command.
        if (named == subcommands.end()) {
            return false;
        }
        command = *named;
    }
    std::cout << (command == &glimmo ? glimmo.help() : command->help(glimmo.get_name()));
    return true;
}

std::string badCommandLine(const CLI::App& glimmo, const CLI::ParseError& error,
                           const std::vector<std::string>& arguments) {
    // A chain of one means that no subcommand was recognised, so the raw arguments say what went
    // wrong; otherwise the deepest command supplies the option names and the leftover arguments.
    const std::vector<const CLI::App*> chain = commandsGiven(glimmo);
    const std::string name = commandName(chain);
    const std::string what =
        chain.size() == 1 ? noCommand(glimmo, arguments) : reworded(*chain.back(), error);
    return name + ": " + what + ". See '" + name + " --help'.";
}

}  // namespace glimmo::cli
