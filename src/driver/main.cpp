#include <iostream>

#include "judge.h"
#include "play_game.h"

int main(int argc, char* argv[]) {
    std::ios_base::sync_with_stdio(false);
    return glimmo::runJudge(argc, argv, std::cout, std::cerr, glimmo::playGame);
}
