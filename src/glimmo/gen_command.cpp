// glimmo gen: fresh game description files from a seed.

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "gen/game_generator.h"
#include "gen/game_set.h"
#include "gen/seed.h"
#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "glimmo/exit_status.h"

namespace glimmo::cli {
namespace {

// Serves both the help text and the range check of --count, so the two agree.
constexpr std::uint64_t kMostGames = 1000000;

// The seed and the refill length stay text here: when given, they are parsed once as a check with
// the result dropped, and again in runGen for the value. An empty seed means that one is drawn,
// and an empty out means standard output.
struct GenArguments {
    std::string seed;
    std::uint64_t count = 1;
    std::string refillLength = "256";
    bool crlf = false;
    std::string out;
    std::string namePrefix;
};

std::uint64_t chooseSeed(const std::string& given) {
    if (!given.empty())
        return gen::parseSeed(given);
    const std::uint64_t seed = gen::drawSystemSeed();
    // Goes to standard error so that standard output carries only the game or the file paths.
    std::cerr << "glimmo gen: seed " << seed << " (give --seed " << seed
              << " to make these games again)" << std::endl;
    return seed;
}

// The branch for standard output writes one game and looks at neither count nor namePrefix, so the
// command line has to refuse a larger count or a prefix without --out. Failures in either branch,
// from parsing to writing, arrive as exceptions and leave as one line and kUnusable.
int runGen(const GenArguments& arguments) {
    try {
        gen::GameSetOptions options;
        options.seed = chooseSeed(arguments.seed);
        options.count = arguments.count;
        options.length = gen::parseRefillLength(arguments.refillLength);
        options.lineEnd = arguments.crlf ? gen::LineEnd::crlf : gen::LineEnd::lf;
        options.namePrefix = arguments.namePrefix;
        if (arguments.out.empty()) {
            gen::GameGenerator generator(options.seed, options.length);
            // The flush comes before the stream is tested, because a buffered write may fail only
            // when it is pushed out.
            std::cout << gen::describeGame(generator.next(), options.lineEnd) << std::flush;
            if (!std::cout)
                throw std::runtime_error("cannot write the game to standard output");
        } else {
            gen::writeGameSet(options, arguments.out, [](const std::filesystem::path& path) {
                // Flushing each path lets a reader at the other end of a pipe use it at once, and
                // shows a failed write at that path. The exception then passes through
                // writeGameSet to the catch below.
                std::cout << path.string() << '\n' << std::flush;
                if (!std::cout)
                    throw std::runtime_error("cannot write the games' names to standard output");
            });
        }
        return kSucceeded;
    } catch (const std::exception& error) {
        std::cerr << "glimmo gen: " << error.what() << std::endl;
        return kUnusable;
    }
}

}  // namespace

void addGenCommand(CLI::App& glimmo, int& status) {
    auto arguments = std::make_shared<GenArguments>();
    auto* command = glimmo.add_subcommand(
        "gen", "Write fresh valid game description files, the same for the same seed");
    command
        ->add_option("--seed", arguments->seed,
                     "The seed, a whole number from 0 to 18446744073709551615; without it one "
                     "is drawn from the system and printed on standard error")
        ->type_name("S")
        ->check(parsedBy(gen::parseSeed));
    command
        ->add_option("--count", arguments->count,
                     "The number of games, from 1 to " + std::to_string(kMostGames) +
                         "; more than one needs --out")
        ->type_name("N")
        ->check(wholeNumber(std::uint64_t{1}, kMostGames))
        ->capture_default_str();
    command
        ->add_option("--refill-length", arguments->refillLength,
                     "The colours of each refill line: L, or MIN-MAX for a length drawn for each "
                     "line; lengths from 8 to 1000000")
        ->type_name("L|MIN-MAX")
        ->check(parsedBy(gen::parseRefillLength))
        ->capture_default_str();
    command->add_flag("--crlf", arguments->crlf, "End the lines with CR LF instead of LF");
    auto* out =
        command
            ->add_option("--out", arguments->out,
                         "Write the games as DIR/game-S-1.txt to DIR/game-S-N.txt (DIR is "
                         "created) and print each file's path on a line of its own; without it "
                         "the one game goes to standard output")
            ->type_name("DIR");
    command
        ->add_option("--name-prefix", arguments->namePrefix,
                     "Name the games DIR/P-1.txt to DIR/P-N.txt instead, without the seed, so "
                     "that a game's name does not give the game away; P is a plain file name, "
                     "not starting with '.' or '-'")
        ->type_name("P")
        ->needs(out)
        ->check(parsedBy(gen::checkNamePrefix));
    command->callback([arguments, &status] {
        // A check on --count sees only its own value, so the rule that joins it to --out waits for
        // the callback, when both are known. The callback still runs inside the library's parse,
        // so this counts as a parse error; for 5 it reads '--count: 5 is not allowed: more than
        // one game needs --out DIR'.
        if (arguments->count > 1 && arguments->out.empty())
            throw CLI::ValidationError("--count", notAllowed(std::to_string(arguments->count),
                                                             "more than one game needs --out DIR"));
        status = runGen(*arguments);
    });
}

}  // namespace glimmo::cli
