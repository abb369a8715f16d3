/*
 * Loads each game in turn and turns the loader's first refusal into an ArenaError that names the
 * file.
 */
#include "arena/game_check.h"

#include "arena/arena_error.h"
#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "texts/glosses.h"

namespace glimmo::arena {

void checkGameFiles(const std::vector<Game>& games) {
    for (const auto& game : games) {
        // Fresh for each game and dropped afterwards: only whether loading throws matters here.
        Board board;
        RefillColumns refill;
        try {
            loadGameDescription(game.path, board, refill);
        } catch (const RuntimeException& error) {
            throw ArenaError("not a valid game file: " + game.path + ": " +
                             texts::withGloss(error.what()));
        }
    }
}

}  // namespace glimmo::arena
