#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "audit/audit.h"
#include "glimmo/commands.h"

namespace glimmo::cli {

namespace {

struct AuditOptions {
    std::string game;
    std::string record;
    std::string summary;
};

}  // namespace

void addAuditCommand(CLI::App& glimmo, int& status) {
    auto options = std::make_shared<AuditOptions>();
    auto* command = glimmo.add_subcommand(
        "audit",
        "Check that RECORD (a zaznam.txt) is exactly what glimmo_judge writes for GAME: replays "
        "it turn by turn and prints one line, the verdict or the first difference "
        "(RECORD:LINE: expected '...', found '...'). Exit status 0: the record is clean; 1: it "
        "differs; 2: a file cannot be read or GAME is not a valid game.");
    command->add_option("GAME", options->game, "the game description file the game was played on")
        ->required();
    command->add_option("RECORD", options->record, "the game record (zaznam.txt) to check")
        ->required();
    command
        ->add_option("--summary", options->summary,
                     "also check the judge's closing summary (its standard output saved to "
                     "FILE): end message, moves played and points")
        ->type_name("FILE");
    command->callback([options, command, &status] {
        std::optional<std::string> summary;
        if (command->count("--summary") > 0) {
            summary = options->summary;
        }
        const audit::AuditVerdict verdict =
            audit::auditFiles(options->game, options->record, summary);
        if (verdict.status == audit::AuditVerdict::Status::Unreadable) {
            std::cerr << "glimmo audit: " << verdict.text << std::endl;
        } else {
            std::cout << verdict.text << std::endl;
        }
        status = static_cast<int>(verdict.status);
    });
}

}  // namespace glimmo::cli
