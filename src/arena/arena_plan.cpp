/*
 * Turns option text and arena.json into a checked ArenaPlan, and puts the plan's pairs of game and
 * player into one fixed order. From options, parsePlayer, parseShard and collectGames build the
 * parts and makePlan checks them together. From a file, planFromJson reads each field with range
 * checks and then checks the plan as a whole, because the file may have been changed since
 * planToJson wrote it. PairOrder gives a pair its position, inShard picks by that position or by
 * the game, and forEachShardPair walks both. Bad input ends in an ArenaError.
 */
#include "arena/arena_plan.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "arena/arena_error.h"
#include "arena/arena_paths.h"
#include "sandbox/sandbox_limits.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

// Returns the error instead of throwing it, so that callers write "throw unreadablePlan(...)" and
// both reader and compiler see that control ends there.
ArenaError unreadablePlan(const std::string& why) {
    return ArenaError(std::string(kPlanFile) + " cannot be read: " + why);
}

// The ranges are spelled out so that the answer depends neither on the locale nor on the sign of
// char. A byte of a UTF-8 letter is refused.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool isPlayerName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameBytes &&
           std::all_of(name.begin(), name.end(), isNameCharacter);
}

// The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there, so
// less than 0x20, and a game file with an accented name would be refused.
bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Reads a whole decimal number of [0, 2^31); false for anything else.
bool readCount(std::string_view text, int& value) {
    // from_chars itself takes a minus for an int, so without this test "-0" would be read as 0.
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both halves are needed: "3x" is read as 3 without an error but stops before the x, and
    // 2147483648 is read to its end but reported as out of range.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The name is the stem, so only the last extension goes: "a.b.txt" becomes "a.b". The path is made
// absolute against the current directory, so it still holds when the plan is read from another
// one. Symbolic links in it are not resolved.
Game gameOf(const fs::path& file) {
    Game game;
    game.name = file.stem().string();
    game.path = fs::absolute(file).lexically_normal().string();
    // The name becomes a directory under the player's, and a file called "...txt" has the stem
    // "..", which would lead out of it. Testing the whole path for control characters covers the
    // name too, as the path ends in it.
    if (game.name.empty() || game.name == "." || game.name == ".." ||
        hasControlCharacter(game.path)) {
        throw ArenaError("unusable game file name: " + file.string());
    }
    return game;
}

std::vector<Game> gamesOfDirectory(const fs::path& directory) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        // Subdirectories are not searched, even one whose own name ends in ".txt". A link to a
        // regular file counts, since is_regular_file follows links.
        if (entry.path().extension() == ".txt" && entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    if (files.empty()) {
        throw ArenaError("no game files (*.txt) in directory " + directory.string());
    }
    // directory_iterator promises no order, while a pair's position follows from the order of the
    // games. Without the sort, two shards started separately could number the same directory
    // differently and play some pairs twice and others not at all.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    std::vector<Game> games;
    for (const auto& file : files) {
        games.push_back(gameOf(file));
    }
    return games;
}

}  // namespace

// Splits at the first '=', so the command may hold more of them: "a=X=1 ./p" gives the name "a"
// and the command "X=1 ./p".
Player parsePlayer(const std::string& definition) {
    const auto equals = definition.find('=');
    if (equals == std::string::npos) {
        throw ArenaError("--player needs NAME=COMMAND, got: " + definition);
    }
    return checkedPlayer(definition.substr(0, equals), definition.substr(equals + 1));
}

// The length is tested first, though isPlayerName would refuse a long name as well: this way the
// message gives the real reason and shows only the first 40 bytes.
Player checkedPlayer(const std::string& name, const std::string& command) {
    if (name.size() > kMaxNameBytes) {
        throw ArenaError("player name is longer than " + std::to_string(kMaxNameBytes) +
                         " characters: " + name.substr(0, 40) + "...");
    }
    if (!isPlayerName(name)) {
        throw ArenaError("player name must be letters, digits, '_' or '-': " + name);
    }
    // This covers the empty string too, for which find_first_not_of also gives npos.
    if (command.find_first_not_of(" \t") == std::string::npos) {
        throw ArenaError("player " + name + " has an empty command");
    }
    return Player(name, command);
}

Shard parseShard(const std::string& text) {
    const auto slash = text.find('/');
    Shard shard;
    // K counts from zero, so "0/3", "1/3" and "2/3" together make a whole arena. "3/3" fails the
    // last test and "0/0" the one before it, while "1/2/3" fails because "2/3" is not a number.
    // The missing slash has to be tested first: npos + 1 wraps to 0, and a plain "12" would be
    // read as both K and N.
    if (slash == std::string::npos ||
        !readCount(std::string_view(text).substr(0, slash), shard.index) ||
        !readCount(std::string_view(text).substr(slash + 1), shard.count) || shard.count < 1 ||
        shard.index >= shard.count) {
        throw ArenaError("--shard needs K/N with 0 <= K < N, got: " + text);
    }
    return shard;
}

std::vector<Game> collectGames(const std::vector<std::string>& paths) {
    std::vector<Game> games;
    for (const auto& path : paths) {
        std::error_code error;
        // With an error code, status reports a missing path through its result instead of
        // throwing, so the last branch below can name the path in an ArenaError.
        const auto status = fs::status(path, error);
        if (fs::is_directory(status)) {
            for (auto& game : gamesOfDirectory(path)) {
                games.push_back(std::move(game));
            }
        } else if (fs::is_regular_file(status)) {
            games.push_back(gameOf(path));
        } else if (fs::exists(status)) {
            throw ArenaError("not a game file or directory: " + path);
        } else {
            throw ArenaError("no such game file or directory: " + path);
        }
    }
    // Checked over all paths together, since a game's name alone tells its directory and its
    // results apart. "x/g1.txt" clashes with "y/g1.txt", and so does a file given both directly
    // and through its directory.
    std::set<std::string> names;
    for (const auto& game : games) {
        if (!names.insert(game.name).second) {
            throw ArenaError("two games are named " + game.name + " (game names must differ)");
        }
    }
    return games;
}

// The vectors are moved into the plan only after the checks have read them. The kept settings stay
// empty here.
ArenaPlan makePlan(std::vector<Game> games, std::vector<Player> players, std::int32_t moves,
                   Shard shard, std::optional<SequentialTestSettings> sequential) {
    if (games.empty()) {
        throw ArenaError("no games given (--games)");
    }
    if (players.empty()) {
        throw ArenaError("no players given (--player NAME=COMMAND)");
    }
    std::set<std::string> names;
    for (const auto& player : players) {
        if (!names.insert(player.name).second) {
            throw ArenaError("player name given twice: " + player.name);
        }
    }
    if (sequential && players.size() != 2) {
        throw ArenaError("--until-settled needs exactly two players: the baseline A, then B");
    }
    return ArenaPlan{std::move(games), std::move(players), moves, shard, sequential, std::nullopt};
}

// Counts the players before the first one with a cohort other than 0; with no late player find_if
// gives the end, so all are counted. This is right only while late players stand at the end of the
// list, which checkCohorts demands of a plan read from a file.
PairOrder::PairOrder(const ArenaPlan& plan)
    : games_(plan.games.size()),
      firstPlayers_(static_cast<std::size_t>(
          std::find_if(plan.players.begin(), plan.players.end(),
                       [](const Player& player) { return player.cohort != 0; }) -
          plan.players.begin())) {}

// With 3 games, 2 first players and 1 late one, the first players fill positions 0 to 5: game 1
// with player 1 is at 1 * 2 + 1 = 3. The late player 2 follows at 3 * 2 + 0 = 6 for game 0, up to
// 8 for game 2.
std::size_t PairOrder::position(std::size_t game, std::size_t player) const {
    // A late player's pairs follow all those before it: games_ x player of them.
    return player < firstPlayers_ ? game * firstPlayers_ + player : games_ * player + game;
}

// Shard 1 of 3 takes the keys 1, 4, 7 and so on. The count must be at least 1, as it is the
// divisor; parseShard and checkPlanRead both see to that.
bool inShard(const ArenaPlan& plan, std::size_t game, std::size_t position) {
    const std::size_t key = plan.sequential ? game : position;
    return key % static_cast<std::size_t>(plan.shard.count) ==
           static_cast<std::size_t>(plan.shard.index);
}

std::vector<Pair> shardPairs(const ArenaPlan& plan) {
    std::vector<Pair> pairs;
    forEachShardPair(plan, [&pairs](const Pair& pair) { pairs.push_back(pair); });
    return pairs;
}

// The two loops nest the opposite way round so that positions come in rising order: first players
// change fastest within a game, while a late player goes through all games before the next one
// starts. A change to PairOrder::position needs the same change here.
void forEachShardPair(const ArenaPlan& plan, const std::function<void(const Pair&)>& visit) {
    const PairOrder order(plan);
    const auto visitIfInShard = [&](std::size_t game, std::size_t player) {
        const std::size_t position = order.position(game, player);
        if (inShard(plan, game, position)) {
            visit(Pair{game, player, position});
        }
    };
    for (std::size_t game = 0; game < plan.games.size(); ++game) {
        for (std::size_t player = 0; player < order.firstPlayers(); ++player) {
            visitIfInShard(game, player);
        }
    }
    for (std::size_t player = order.firstPlayers(); player < plan.players.size(); ++player) {
        for (std::size_t game = 0; game < plan.games.size(); ++game) {
            visitIfInShard(game, player);
        }
    }
}

namespace {

// The limits are written from the kLimitOptions table through pointers to members, and
// settingsFromJson walks the same table, so the two sides agree on keys and fields.
nlohmann::ordered_json settingsToJson(const KeptSettings& settings) {
    nlohmann::ordered_json json = {{"sandbox", settings.sandbox}};
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        json[std::string(limit.jsonKey)] = settings.limits.*limit.field;
    }
    json["judge"] = {{"path", settings.judge.path},
                     {"size", settings.judge.size},
                     {"fnv1a", hashText(settings.judge.hash)}};
    json["judge_timeout_ms"] = settings.judgeTimeout.count();
    json["audit"] = settings.audit;
    json["keep_output"] = settings.keepOutput;
    return json;
}

// A whole number of the type's range: a number written otherwise (1.5, 1e300,
// one too large) would be cut or wrapped on the way in.
template <typename Whole>
Whole wholeNumber(const nlohmann::json& value) {
    if (!value.is_number_integer()) {
        throw unreadablePlan("a count is not a whole number: " + value.dump());
    }
    // The parser keeps a number without a minus as unsigned and a negative one as signed. Each is
    // fetched in its own kind and compared by value, so that for an int both 3000000000 and, for
    // an unsigned type, -1 are found not to fit instead of wrapping.
    const bool fits = value.is_number_unsigned() ? std::in_range<Whole>(value.get<std::uint64_t>())
                                                 : std::in_range<Whole>(value.get<std::int64_t>());
    if (!fits) {
        throw unreadablePlan("a count is out of its range: " + value.dump());
    }
    return value.get<Whole>();
}

// The same for a key that may be absent.
template <typename Whole>
Whole wholeNumber(const nlohmann::json& object, const char* key, Whole absent) {
    // The type comes from the default passed in, so a default of another type changes the accepted
    // range. Only a missing key gives the default; one that is there with null is refused.
    return object.contains(key) ? wholeNumber<Whole>(object.at(key)) : absent;
}

KeptSettings settingsFromJson(const nlohmann::json& json) {
    KeptSettings settings;
    settings.sandbox = json.at("sandbox").get<bool>();
    // Each limit in the table must be in the file: at() throws for a missing key, and planFromJson
    // turns that into an ArenaError.
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        settings.limits.*limit.field =
            wholeNumber<std::int64_t>(json.at(std::string(limit.jsonKey)));
    }
    const auto& judge = json.at("judge");
    settings.judge.path = judge.at("path").get<std::string>();
    settings.judge.size = wholeNumber<std::uint64_t>(judge.at("size"));
    const std::string hash = judge.at("fnv1a").get<std::string>();
    const auto read =
        std::from_chars(hash.data(), hash.data() + hash.size(), settings.judge.hash, 16);
    // The end pointer has to reach the end of the text, so "1f" is read as 31 but "0x1f" is
    // refused: from_chars takes no prefix and stops at the x.
    if (hash.empty() || read.ec != std::errc() || read.ptr != hash.data() + hash.size()) {
        throw unreadablePlan("the judge's hash is not a hexadecimal number");
    }
    settings.judgeTimeout =
        std::chrono::milliseconds(wholeNumber<std::int64_t>(json.at("judge_timeout_ms")));
    settings.audit = json.at("audit").get<bool>();
    // Not there in an arena.json written before it was kept.
    settings.keepOutput = json.value("keep_output", false);
    return settings;
}

// A game's name as a file's stem: names a directory of the arena's.
bool isGameName(const std::string& name) {
    // Freer than a player's name, since it comes from a file: spaces and accented letters pass. A
    // slash, "." or ".." would make the joined path point somewhere other than a directory of the
    // game's own.
    return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".." &&
           name.find('/') == std::string::npos && !hasControlCharacter(name);
}

// What every plan that an arena writes holds: an arena.json is read back only
// as one, since its names become paths under the arena's directory and its
// shard a divisor.
void checkPlanRead(const ArenaPlan& plan) {
    if (plan.moves < 0 || plan.shard.count < 1 || plan.shard.index < 0 ||
        plan.shard.index >= plan.shard.count) {
        throw unreadablePlan("its moves or shard are out of range");
    }
    if (plan.players.empty() || plan.games.empty()) {
        throw unreadablePlan("it has no players or no games");
    }
    std::set<std::string> names;
    for (const Player& player : plan.players) {
        // The same rules as checkedPlayer and makePlan hold for options, applied again because
        // nothing else checks these fields on the way in from the file. Two players of one name
        // would share their directories.
        if (!isPlayerName(player.name) || !names.insert(player.name).second ||
            player.command.find_first_not_of(" \t") == std::string::npos || player.rerun < 0 ||
            player.buildTimeLimitSeconds < 1) {
            throw unreadablePlan("a player is not one an arena plays");
        }
    }
    for (const Game& game : plan.games) {
        if (!isGameName(game.name) || !fs::path(game.path).is_absolute()) {
            throw unreadablePlan("a game is not one an arena plays");
        }
    }
}

// Players who joined late come after those of the first start, in the order
// they joined; an arena played until settled has no late player.
void checkCohorts(const ArenaPlan& plan) {
    int last = 0;
    for (const Player& player : plan.players) {
        // Starting from 0 also refuses a negative cohort. Cohorts 0, 0, 1, 3 pass, since gaps are
        // allowed; 0, 2, 1 does not. The first player must have cohort 0, so PairOrder finds at
        // least one first player.
        if (player.cohort < last || (&player == &plan.players.front() && player.cohort != 0) ||
            (plan.sequential && player.cohort != 0)) {
            throw unreadablePlan("its players' cohorts are out of order");
        }
        last = player.cohort;
    }
}

}  // namespace

// The settings and the test are written only when the plan has them, and planFromJson takes a
// missing key to mean none. The ordered type keeps the keys in the order they are set here.
std::string planToJson(const ArenaPlan& plan) {
    nlohmann::ordered_json json;
    json["moves"] = plan.moves;
    json["shard"] = {{"index", plan.shard.index}, {"count", plan.shard.count}};
    if (plan.settings) {
        json["settings"] = settingsToJson(*plan.settings);
    }
    json["players"] = nlohmann::ordered_json::array();
    for (const auto& player : plan.players) {
        json["players"].push_back({{"name", player.name},
                                   {"command", player.command},
                                   {"allow", player.allowed},
                                   {"env", player.passedVariables},
                                   {"build", player.build},
                                   {"build_time_limit", player.buildTimeLimitSeconds},
                                   {"roster", player.fromRoster},
                                   {"cohort", player.cohort},
                                   {"rerun", player.rerun},
                                   {"rerun_from_row", player.rerunFromRow}});
    }
    json["games"] = nlohmann::ordered_json::array();
    for (const auto& game : plan.games) {
        json["games"].push_back({{"name", game.name}, {"path", game.path}});
    }
    if (const auto& test = plan.sequential) {
        json["until_settled"] = {
            {"d0", test->d0}, {"d1", test->d1}, {"alpha", test->alpha}, {"beta", test->beta}};
    }
    return json.dump(2) + "\n";
}

ArenaPlan planFromJson(const std::string& text) {
    try {
        const auto json = nlohmann::json::parse(text);
        ArenaPlan plan;
        plan.moves = wholeNumber<std::int32_t>(json.at("moves"));
        plan.shard.index = wholeNumber<int>(json.at("shard").at("index"));
        plan.shard.count = wholeNumber<int>(json.at("shard").at("count"));
        for (const auto& player : json.at("players")) {
            Player read;
            read.name = player.at("name").get<std::string>();
            read.command = player.at("command").get<std::string>();
            // Absent from the arena.json of an arena begun before they were kept.
            read.allowed = player.value("allow", std::vector<std::string>{});
            read.passedVariables = player.value("env", std::vector<std::string>{});
            read.build = player.value("build", std::string{});
            read.buildTimeLimitSeconds =
                wholeNumber(player, "build_time_limit", kDefaultBuildTimeLimitSeconds);
            read.fromRoster = player.value("roster", false);
            read.cohort = wholeNumber(player, "cohort", 0);
            read.rerun = wholeNumber(player, "rerun", 0);
            read.rerunFromRow = wholeNumber(player, "rerun_from_row", std::uint64_t{0});
            plan.players.push_back(std::move(read));
        }
        for (const auto& game : json.at("games")) {
            plan.games.push_back(
                Game{game.at("name").get<std::string>(), game.at("path").get<std::string>()});
        }
        if (json.contains("settings")) {
            plan.settings = settingsFromJson(json.at("settings"));
        }
        if (json.contains("until_settled")) {
            const auto& test = json.at("until_settled");
            plan.sequential = SequentialTestSettings{
                test.at("d0").get<double>(), test.at("d1").get<double>(),
                test.at("alpha").get<double>(), test.at("beta").get<double>()};
            checkSequentialTest(*plan.sequential);
            if (plan.players.size() != 2) {
                throw ArenaError(std::string(kPlanFile) +
                                 " has a sequential test but not two players");
            }
        }
        // Both checks come before the plan is handed out, so callers may divide by the shard's
        // count and build paths from the names. An empty list of players passes the first and is
        // refused by the second.
        checkCohorts(plan);
        checkPlanRead(plan);
        return plan;
    } catch (const nlohmann::json::exception& error) {
        // Broken syntax, a key missing for at() and a value of the wrong type all arrive here as
        // json exceptions. An ArenaError thrown above is not one and passes through with its own
        // message.
        throw unreadablePlan(error.what());
    }
}

// Works the same whichever plan comes first. Players A, B against A, B, C are one arena if C has a
// cohort other than 0, and two arenas if C was there at the first start. Games are compared by
// path as well as by name.
bool sameArena(const ArenaPlan& a, const ArenaPlan& b) {
    const auto& fewer = a.players.size() <= b.players.size() ? a.players : b.players;
    const auto& more = a.players.size() <= b.players.size() ? b.players : a.players;
    // The pairs' order tells only the players of the first start from the late ones.
    const auto placedAlike = [](const Player& x, const Player& y) {
        return x.name == y.name && (x.cohort == 0) == (y.cohort == 0);
    };
    const auto late = [](const Player& player) { return player.cohort != 0; };
    return a.moves == b.moves && a.games == b.games &&
           std::equal(fewer.begin(), fewer.end(), more.begin(), placedAlike) &&
           std::all_of(more.begin() + static_cast<std::ptrdiff_t>(fewer.size()), more.end(), late);
}

std::string sequentialOptions(const ArenaPlan& plan) {
    if (!plan.sequential) {
        return "no --until-settled";
    }
    const SequentialTestSettings& test = *plan.sequential;
    return "--until-settled " + settingText(test.d0) + "," + settingText(test.d1) + " --alpha " +
           settingText(test.alpha) + " --beta " + settingText(test.beta);
}

}  // namespace glimmo::arena
