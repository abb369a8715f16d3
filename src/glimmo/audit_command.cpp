/*
 * Defines the audit subcommand: two required files, an optional summary file, and a callback that
 * runs once the command line is parsed. The callback passes the paths to audit::auditFiles and
 * turns the single verdict into a line of text and an exit status. An unreadable input goes to
 * standard error with kUnusable, while a match or a difference goes to standard output with
 * kSucceeded or kCheckFailed.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "audit/audit.h"
#include "glimmo/commands.h"
#include "glimmo/exit_status.h"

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
        "audit", "Check that a record (zaznam.txt) is exactly what glimmo_judge wrote for a game");
    command->footer(
        "Replays RECORD turn by turn against GAME and prints one line: the verdict, for example\n"
        "  zaznam.txt: 50 turns, 366 points, ended: moves used up\n"
        "or the first difference, as RECORD:LINE: expected '...', found '...'.\n"
        "Exit status: 0 the record is what the judge writes, 1 it differs, 2 a file cannot be\n"
        "read or GAME is not a valid game (with the judge's own message, on standard error).");
    command->add_option("GAME", options->game, "The game description file the game was played on")
        ->required();
    command->add_option("RECORD", options->record, "The game record (zaznam.txt) to check")
        ->required();
    command
        ->add_option("--summary", options->summary,
                     "Also check the judge's closing summary, its standard output saved to "
                     "FILE: the end message, the moves played and the points")
        ->type_name("FILE");
    // The callback runs after addAuditCommand has returned, so it shares ownership of the options;
    // status is held by reference and must outlive the parse.
    command->callback([options, command, &status] {
        std::optional<std::string> summary;
        // Asks whether the option was given, not whether its text is empty, so that the audit gets
        // a summary path exactly when the user named one.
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
        switch (verdict.status) {
            case audit::AuditVerdict::Status::Clean:
                status = kSucceeded;
                break;
            case audit::AuditVerdict::Status::Differs:
                status = kCheckFailed;
                break;
            case audit::AuditVerdict::Status::Unreadable:
                status = kUnusable;
                break;
        }
    });
}

}  // namespace glimmo::cli
