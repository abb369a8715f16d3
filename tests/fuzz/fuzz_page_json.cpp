// Whatever a player name, a game's name or path, a judge's end message or its
// standard error holds reaches the pages' JSON, inside <script> elements. For
// any such bytes the JSON parses back to the same strings (each as valid
// UTF-8, bytes that are not replaced by U+FFFD), and its text holds neither
// "</script" (in any case) nor "<!--", so that nothing can end the element or
// open a comment there. The replay command a game's entry names splits, as
// the shell splits it, into the words it was made of.
//
// Input layout: fields separated by NUL bytes: the player's name, the game's
// name, the end message, the judge's standard error, the game file's path, the
// reason a record was refused, the output kept of each turn (its file's
// bytes). A name that no arena gives is replaced by one.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "arena/arena_paths.h"
#include "arena/game_result.h"
#include "arena_page/run_data.h"
#include "fuzz/fuzz_check.h"
#include "record/endings.h"
#include "replay/page_text.h"
#include "texts/glosses.h"

namespace {

namespace fs = std::filesystem;
using glimmo::fuzz::printable;
using glimmo::replay::validUtf8;

std::vector<std::string> fields(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> split(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && split.size() < count) {
            split.emplace_back();
        } else {
            split.back() += static_cast<char>(data[i]);
        }
    }
    split.resize(count);
    return split;
}

bool isPlayerName(const std::string& name) {
    return !name.empty() && name.size() <= glimmo::arena::kMaxNameBytes &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
           });
}

bool isGameName(const std::string& name) {
    return !name.empty() && name.size() <= glimmo::arena::kMaxNameBytes && name != "." &&
           name != ".." && name.find('/') == std::string::npos &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Neither the end of a <script> element nor the start of a comment.
void checkScriptSafe(const std::string& json) {
    std::string lower = json;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    GLIMMO_FUZZ_CHECK(lower.find("</script") == std::string::npos,
                      "</script in " + printable(json));
    GLIMMO_FUZZ_CHECK(json.find("<!--") == std::string::npos, "<!-- in " + printable(json));
}

// The words of a command line of plain words and single-quoted strings, as the
// shell splits it.
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') {
            inWord = false;
            continue;
        }
        if (!inWord) {
            words.emplace_back();
            inWord = true;
        }
        if (c == '\\' && i + 1 < line.size()) {
            words.back() += line[++i];
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            GLIMMO_FUZZ_CHECK(close != std::string::npos,
                              "an unclosed quote in " + printable(line));
            words.back() += line.substr(i + 1, close - i - 1);
            i = close;
        } else {
            GLIMMO_FUZZ_CHECK(
                std::string_view("\"$`;&|<>()*?[]{}~#!\t\n").find(c) == std::string_view::npos,
                "a character the shell reads otherwise in " + printable(line));
            words.back() += c;
        }
    }
    return words;
}

struct Place {
    Place() : arena(fs::temp_directory_path() / ("glimmo_fuzz_page_" + std::to_string(getpid()))) {}
    ~Place() {
        std::error_code error;
        fs::remove_all(arena, error);
    }
    fs::path arena;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Place place;
    const std::vector<std::string> given = fields(data, size, 7);
    const std::string& stderrText = given[3];

    // Each text as a JSON string of its own.
    for (const std::string& text : given) {
        const std::string json = glimmo::replay::jsonString(text);
        checkScriptSafe(json);
        GLIMMO_FUZZ_CHECK(nlohmann::json::parse(json).get<std::string>() == validUtf8(text),
                          "a string reads back otherwise: " + printable(text));
    }

    // A game's entry on the arena's page.
    glimmo::arena::GameResult result;
    result.player = isPlayerName(given[0]) ? given[0] : "p";
    result.game = isGameName(given[1]) ? given[1] : "g";
    result.kind = given[2].empty() ? glimmo::record::GameEnd::MovesUsedUp
                                   : glimmo::record::GameEnd::OtherError;
    result.message = given[2];
    const glimmo::arena_page::RunPlace run{place.arena.string(), &result};
    const fs::path judge =
        glimmo::arena::judgeOutputDirectory(place.arena, result.player, result.game);
    fs::create_directories(judge);
    std::ofstream(judge / glimmo::arena::kJudgeStderrFile, std::ios::binary | std::ios::trunc)
        << stderrText;
    std::ofstream(judge / glimmo::arena::kTurnOutputFile, std::ios::binary | std::ios::trunc)
        << given[6];
    const std::string& gamePath = given[4];
    const glimmo::arena_page::RecordData record{std::nullopt, given[5]};
    const std::string json = glimmo::arena_page::runJson(run, gamePath, record);
    fs::remove(judge / glimmo::arena::kJudgeStderrFile);
    fs::remove(judge / glimmo::arena::kTurnOutputFile);
    // The directories of the names met are kept a while: making them is most
    // of an input's time.
    static int inputs = 0;
    if (++inputs % 4096 == 0) {
        fs::remove_all(place.arena / "judge");
    }
    checkScriptSafe(json);
    const auto read = nlohmann::json::parse(json);
    GLIMMO_FUZZ_CHECK(read.at("message") == validUtf8(glimmo::texts::withGloss(result.message)),
                      "the message reads back otherwise");
    GLIMMO_FUZZ_CHECK(read.at("gameFile") == validUtf8(gamePath),
                      "the game's path reads back otherwise");
    GLIMMO_FUZZ_CHECK(read.at("refused") == validUtf8(given[5]),
                      "the refusal reads back otherwise");
    const std::string stderrShown = read.at("stderr").get<std::string>();
    if (result.kind == glimmo::record::GameEnd::OtherError) {
        GLIMMO_FUZZ_CHECK(
            stderrShown ==
                validUtf8(
                    std::string_view(stderrText).substr(0, glimmo::arena_page::kStderrExcerpt)),
            "the standard error reads back otherwise");
    }
    GLIMMO_FUZZ_CHECK(read.at("record").is_null(), "a record where none was given");

    const std::vector<std::string> words = shellWords(read.at("command").get<std::string>());
    const std::string recordPath =
        (glimmo::arena::gameRunDirectory(place.arena, result.player, result.game) / "zaznam.txt")
            .string();
    const std::vector<std::string> expected = {
        "glimmo",
        "replay",
        validUtf8(gamePath),
        validUtf8(recordPath),
        "-o",
        validUtf8(result.player + "-" + result.game + ".html")};
    GLIMMO_FUZZ_CHECK(words == expected, "the replay command does not split into its words: " +
                                             printable(read.at("command").get<std::string>()));
    return 0;
}
