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
#include "glimmo/commands.h"

namespace glimmo::cli {
namespace {

constexpr int kFailureStatus = 2;

struct GenArguments {
    std::string seed;
    std::uint64_t count = 1;
    std::string refillLength = "256";
    bool crlf = false;
    std::string out;
};

// A CLI11 check from one of the generator's parsers: its message when it throws.
template <typename Parse>
CLI::Validator parsedBy(Parse parse) {
    return CLI::Validator(
        [parse](std::string& text) -> std::string {
            try {
                parse(text);
                return {};
            } catch (const std::invalid_argument& error) {
                return error.what();
            }
        },
        "");
}

std::uint64_t chooseSeed(const std::string& given) {
    if (!given.empty())
        return gen::parseSeed(given);
    const std::uint64_t seed = gen::drawSystemSeed();
    std::cerr << "glimmo gen: seed " << seed << " (give --seed " << seed
              << " to make these games again)" << std::endl;
    return seed;
}

int runGen(const GenArguments& arguments) {
    try {
        gen::GameSetOptions options;
        options.seed = chooseSeed(arguments.seed);
        options.count = arguments.count;
        options.length = gen::parseRefillLength(arguments.refillLength);
        options.lineEnd = arguments.crlf ? gen::LineEnd::crlf : gen::LineEnd::lf;
        if (arguments.out.empty()) {
            gen::GameGenerator generator(options.seed, options.length);
            std::cout << gen::describeGame(generator.next(), options.lineEnd) << std::flush;
            if (!std::cout)
                throw std::runtime_error("cannot write the game to standard output");
        } else {
            gen::writeGameSet(options, arguments.out, [](const std::filesystem::path& path) {
                std::cout << path.string() << '\n' << std::flush;
            });
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "glimmo gen: " << error.what() << std::endl;
        return kFailureStatus;
    }
}

}  // namespace

void addGenCommand(CLI::App& glimmo, int& status) {
    auto arguments = std::make_shared<GenArguments>();
    auto* command = glimmo.add_subcommand(
        "gen", "Write fresh valid game description files, the same for the same seed");
    command
        ->add_option("--seed", arguments->seed,
                     "Seed, 0 to 18446744073709551615 (default: drawn from the system and "
                     "printed on standard error)")
        ->type_name("S")
        ->check(parsedBy(gen::parseSeed));
    command->add_option("--count", arguments->count, "Number of games (more than 1 needs --out)")
        ->type_name("N")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1000000}));
    command
        ->add_option("--refill-length", arguments->refillLength,
                     "Colours per refill line: L, or MIN-MAX for a length drawn per line "
                     "(8 to 1000000, default 256)")
        ->type_name("L|MIN-MAX")
        ->check(parsedBy(gen::parseRefillLength));
    command->add_flag("--crlf", arguments->crlf, "End lines with CR LF instead of LF");
    command
        ->add_option("--out", arguments->out,
                     "Write DIR/game-S-1.txt to DIR/game-S-N.txt (DIR is created) and print "
                     "one line per file")
        ->type_name("DIR");
    command->callback([arguments, &status] {
        if (arguments->count > 1 && arguments->out.empty())
            throw CLI::ValidationError("--count", "more than one game needs --out DIR");
        status = runGen(*arguments);
    });
}

}  // namespace glimmo::cli
