/* Linked into a player that the turn's timeline (bench/turn_timeline.py)
 * plays: the player's own two steps, its start (once the program is loaded)
 * and its exit, on the timeline. */

#define _POSIX_C_SOURCE 200809L

#include "timeline/timeline.h"

__attribute__((constructor)) static void player_started(void) {
    glimmo_timeline_step("player: started");
}

__attribute__((destructor)) static void player_exiting(void) {
    glimmo_timeline_step("player: exiting");
}
