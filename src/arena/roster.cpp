/*
 * Reads a roster, a TOML file of arena settings and players, into a Roster and stops at the first
 * problem with an ArenaError. readRoster checks that the file is there; RosterReader then takes
 * the text through asciiRoster and the TOML parser, reads the top-level settings and after them
 * the player tables. Small typed readers check each value and report a bad one through fail, which
 * adds the file and line. Unknown keys are refused, not skipped.
 */
#include "arena/roster.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include <toml++/toml.h>

#include "arena/arena_error.h"
#include "arena/roster_ascii.h"
#include "sandbox/sandbox.h"
#include "sandbox/sandbox_limits.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

// Null means that the key names no sandbox limit; readSetting uses that to go on to its remaining
// keys.
const sandbox::LimitOption* limitNamed(const std::string& key) {
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        if (limit.name == key) {
            return &limit;
        }
    }
    return nullptr;
}

// Holds only the file's name for messages and the directory its relative paths start from; what is
// read goes into the Roster passed along, so the methods are const.
class RosterReader {
public:
    explicit RosterReader(const std::string& path)
        : file_(path), base_(fs::absolute(path).parent_path()) {}

    Roster read() {
        const AsciiRoster ascii = asciiRoster(wholeFile());
        if (ascii.line != 0) {
            throw ArenaError(file_ + ":" + std::to_string(ascii.line) + ": " + ascii.problem);
        }
        toml::table root;
        try {
            root = toml::parse(ascii.text, file_);
        } catch (const toml::parse_error& error) {
            throw ArenaError(file_ + ":" + std::to_string(error.source().begin.line) + ": " +
                             std::string(error.description()));
        }
        Roster roster;
        // toml++ keeps a table's keys sorted, so settings are read by name and not in the file's
        // order: of two bad ones, the first by name is reported.
        for (auto&& [key, node] : root) {
            readSetting(std::string(key.str()), node, roster);
        }
        if (const toml::node* players = root.get("player")) {
            readPlayers(*players, roster);
        }
        return roster;
    }

private:
    std::string wholeFile() const {
        std::ifstream in(file_, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A failed open sets the fail bit without the end-of-file bit and so is caught here, while
        // an empty file passes as an empty text.
        if (!in.good() && !in.eof()) {
            throw ArenaError("cannot read " + file_);
        }
        return text;
    }

    // Never returns, which its callers count on: they use the optional or pointer they just tested
    // without an else branch.
    [[noreturn]] void fail(const toml::node& where, const std::string& what) const {
        throw ArenaError(file_ + ":" + std::to_string(where.source().begin.line) + ": " + what);
    }

    // Both bounds are included. Callers pass a range that fits their target type, so their later
    // casts to int lose nothing.
    std::int64_t integer(const toml::node& node, const std::string& key, std::int64_t least,
                         std::int64_t most) const {
        // Exact means without conversion: 4.0 or "4" is refused where 4 is meant.
        const auto value = node.value_exact<std::int64_t>();
        if (!value || *value < least || *value > most) {
            fail(node, key + " must be a whole number from " + std::to_string(least) + " to " +
                           std::to_string(most));
        }
        return *value;
    }

    bool boolean(const toml::node& node, const std::string& key) const {
        const auto value = node.value_exact<bool>();
        if (!value) {
            fail(node, key + " must be true or false");
        }
        return *value;
    }

    std::string text(const toml::node& node, const std::string& key) const {
        const auto value = node.value_exact<std::string>();
        if (!value) {
            fail(node, key + " must be a string");
        }
        return *value;
    }

    // An array of strings; a lone string is taken as an array of one.
    std::vector<std::string> texts(const toml::node& node, const std::string& key) const {
        if (node.is_string()) {
            return {text(node, key)};
        }
        const toml::array* array = node.as_array();
        if (array == nullptr) {
            fail(node, key + " must be an array of strings");
        }
        std::vector<std::string> values;
        // An empty array gives an empty list, and an element of another type is reported at its
        // own line.
        for (const toml::node& element : *array) {
            values.push_back(text(element, key));
        }
        return values;
    }

    // A path relative to the roster's directory, made absolute.
    std::string path(const toml::node& node, const std::string& key) const {
        const std::string given = text(node, key);
        if (given.empty()) {
            fail(node, key + " must not be empty");
        }
        // With the roster in /srv/arena, "../bots/x" becomes /srv/bots/x, while an absolute path
        // replaces the base altogether. Only the text is worked on, so the path need not exist
        // yet, as `out` may not.
        return (base_ / given).lexically_normal().string();
    }

    // The same, for a path that must exist, links resolved.
    std::string existingPath(const toml::node& node, const std::string& key) const {
        const fs::path absolute = path(node, key);
        std::error_code error;
        // With an error code passed in, a path that cannot be examined counts as missing and is
        // reported with its line, instead of raising a filesystem exception.
        if (!fs::exists(absolute, error)) {
            fail(node, key + ": no such path: " + absolute.string());
        }
        return fs::canonical(absolute, error).string();
    }

    std::vector<std::string> variableNames(const toml::node& node, const std::string& key) const {
        std::vector<std::string> names = texts(node, key);
        for (const std::string& name : names) {
            if (!sandbox::isVariableName(name)) {
                fail(node, key + ": " + name +
                               " is not a variable's name (letters, digits and _, not "
                               "starting with a digit)");
            }
        }
        return names;
    }

    void readSetting(const std::string& key, const toml::node& node, Roster& roster) const {
        RosterSettings& settings = roster.settings;
        // Kept in 64 bits so that the comparison in integer comes before the value is narrowed.
        const std::int64_t mostInt = std::numeric_limits<int>::max();
        if (key == "player") {
            return;  // read after the settings
        } else if (key == "games") {
            const toml::array* array = node.as_array();
            // A lone value counts as a list of one, and an empty array adds no games.
            const std::size_t count = array ? array->size() : 1;
            for (std::size_t i = 0; i < count; ++i) {
                const toml::node& element = array ? *array->get(i) : node;
                settings.games.push_back(existingPath(element, key));
            }
        } else if (key == "moves") {
            // Unlike the counts and limits below, 0 is accepted here.
            settings.moves = static_cast<std::int32_t>(
                integer(node, key, 0, std::numeric_limits<std::int32_t>::max()));
        } else if (key == "out") {
            settings.out = path(node, key);
        } else if (key == "judge") {
            settings.judge = existingPath(node, key);
        } else if (key == "jobs") {
            settings.jobs = static_cast<int>(integer(node, key, 1, mostInt));
        } else if (key == "judge-timeout") {
            settings.judgeTimeoutSeconds = static_cast<int>(integer(node, key, 1, mostInt));
        } else if (key == "audit") {
            settings.audit = boolean(node, key);
        } else if (key == "sandbox") {
            settings.sandbox = boolean(node, key);
        } else if (key == "keep-output") {
            settings.keepOutput = boolean(node, key);
        } else if (const sandbox::LimitOption* limit = limitNamed(key)) {
            // The limit's own entry gives the upper bound, so a limit added to kLimitOptions is
            // read without a new branch.
            settings.limits[key] = integer(node, key, 1, limit->most);
        } else if (key == "env") {
            settings.passedVariables = variableNames(node, key);
        } else {
            // This list is written by hand and has to be extended along with the branches above.
            fail(node, "unknown setting " + key +
                           " (known: games, moves, out, judge, jobs, judge-timeout, audit, "
                           "sandbox, keep-output, memory, processes, file-size, disk, files, "
                           "env, and [[player]] tables)");
        }
    }

    void readPlayers(const toml::node& node, Roster& roster) const {
        const toml::array* array = node.as_array();
        // A single [player] table is refused too. The check also guarantees that as_table() below
        // is not null for any entry.
        if (array == nullptr || !array->is_array_of_tables()) {
            fail(node, "player must be tables: write each as [[player]]");
        }
        std::set<std::string> names;
        for (const toml::node& entry : *array) {
            roster.players.push_back(readPlayer(*entry.as_table()));
            // Refers into the vector, so it must not be used after the next push_back.
            const std::string& name = roster.players.back().player.name;
            if (!names.insert(name).second) {
                fail(entry, "player " + name + " is named twice");
            }
        }
    }

    RosterPlayer readPlayer(const toml::table& table) const {
        const toml::node* name = table.get("name");
        const toml::node* command = table.get("command");
        if (name == nullptr || command == nullptr) {
            fail(table, "a [[player]] needs a name and a command");
        }
        RosterPlayer entry;
        // checkedPlayer gets just two strings and cannot know where they stand, so its error is
        // thrown again with the line of the name.
        try {
            entry.player = checkedPlayer(text(*name, "name"), text(*command, "command"));
        } catch (const ArenaError& error) {
            fail(*name, error.what());
        }
        entry.player.fromRoster = true;
        // Name and command were handled above; the loop still passes over them so that everything
        // else is either read or refused.
        for (auto&& [key, value] : table) {
            const std::string field(key.str());
            if (field == "name" || field == "command") {
                continue;
            } else if (field == "allow") {
                // allowArray never returns null. Unlike `env`, `allow` does not take a lone
                // string.
                for (const toml::node& element : *allowArray(value)) {
                    entry.player.allowed.push_back(existingPath(element, field));
                }
            } else if (field == "env") {
                entry.player.passedVariables = variableNames(value, field);
            } else if (field == "build") {
                entry.player.build = text(value, field);
            } else if (field == "build-time-limit") {
                entry.player.buildTimeLimitSeconds =
                    static_cast<int>(integer(value, field, 1, std::numeric_limits<int>::max()));
            } else if (field == "source") {
                entry.source = existingPath(value, field);
                if (!fs::is_directory(*entry.source)) {
                    fail(value, "source must be a directory: " + *entry.source);
                }
            } else {
                fail(value, "unknown key " + field +
                                " of a player (known: name, command, allow, env, build, "
                                "build-time-limit, source)");
            }
        }
        // Can be checked only after the loop, once both keys have had their turn. An empty build
        // counts as none, while a build without a source is accepted.
        if (entry.source && entry.player.build.empty()) {
            fail(table, "player " + entry.player.name + " has a source but no build");
        }
        return entry;
    }

    const toml::array* allowArray(const toml::node& node) const {
        const toml::array* array = node.as_array();
        if (array == nullptr) {
            fail(node, "allow must be an array of paths");
        }
        return array;
    }

    std::string file_;
    // Made absolute on construction, so paths in the roster follow its own place and not the
    // working directory.
    fs::path base_;
};

}  // namespace

Roster readRoster(const std::string& path) {
    std::error_code error;
    // Also turns away a directory, which an ifstream may open without complaint.
    if (!fs::is_regular_file(path, error)) {
        throw ArenaError("no such roster file: " + path);
    }
    return RosterReader(path).read();
}

}  // namespace glimmo::arena
