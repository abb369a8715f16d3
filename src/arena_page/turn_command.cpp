/*
 * Builds the two halves of a shell line that runs one turn again, split where the turn's number
 * goes. The player's entry in the plan decides the build variable, the sandbox options and the
 * command; both halves are kept as word lists and quoted by joined() at the end.
 */
#include "arena_page/turn_command.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "arena/player_command.h"
#include "arena/player_preparation.h"
#include "sandbox/shell_quote.h"

namespace glimmo::arena_page {

namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) {
        if (!line.empty()) {
            line += ' ';
        }
        line += sandbox::shellWord(word);
    }
    return line;
}

}  // namespace

std::optional<TurnCommand> turnCommand(const arena::ArenaPlan& plan, const std::string& arena,
                                       const std::string& player, const std::string& gamePath,
                                       const std::string& recordPath) {
    const auto named = std::find_if(plan.players.begin(), plan.players.end(),
                                    [&](const arena::Player& p) { return p.name == player; });
    if (named == plan.players.end()) {
        return std::nullopt;
    }
    std::vector<std::string> before;
    // A copy, so that the build variable is added for this command and the plan stays as it is.
    std::vector<std::string> passed = named->passedVariables;
    if (!named->build.empty()) {
        // Made absolute so that the word does not depend on the directory the command is run from.
        const auto build = std::filesystem::absolute(arena::buildDirectory(arena, player));
        before = {"env",
                  std::string(arena::kBuildVariable) + "=" + build.lexically_normal().string()};
        passed.emplace_back(arena::kBuildVariable);
    }
    before.insert(before.end(), {"glimmo", "turn", gamePath, recordPath});
    std::vector<std::string> after;
    if (plan.settings && plan.settings->sandbox) {
        // `glimmo sandbox`'s own words, less its name: the same options.
        auto words =
            arena::sandboxWords("glimmo", false, named->allowed, passed, plan.settings->limits);
        after = {"--sandbox"};
        // The first two words are dropped: "glimmo sandbox X" becomes "--sandbox X".
        after.insert(after.end(), words.begin() + 2, words.end());
    } else {
        after = {"--"};
    }
    // The whole command is one word here, so joined() quotes it together with its spaces.
    after.push_back(named->command);
    return TurnCommand{joined(before), joined(after)};
}

}  // namespace glimmo::arena_page
