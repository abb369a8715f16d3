#include <csignal>
#include <iostream>

#include "driver/judge.h"
#include "driver/play_game.h"
#include "files/run_player.h"

int main(int argc, char* argv[]) {
    std::ios_base::sync_with_stdio(false);
    try {
        return glimmo::runJudge(argc, argv, std::cout, std::cerr, glimmo::playGame);
    } catch (const glimmo::EndedBySignal& ended) {
        // Sent to end the judge while a player ran. The player is gone and the
        // game record closed with every line written so far; no summary is
        // printed. The signal now ends the judge as it would have at once.
        std::signal(ended.signal, SIG_DFL);
        std::raise(ended.signal);
        return 128 + ended.signal;
    }
}
