#ifndef GLIMMO_SANDBOX_TURN_OUTPUT_LIMITS_H
#define GLIMMO_SANDBOX_TURN_OUTPUT_LIMITS_H

/* How much of a player's standard output and error is kept of each turn, and
 * of a whole game at most: the one place these bounds are written, for the
 * per-game sandbox's client (plain C) and for glimmo alike. */

/* The first bytes of each stream, each turn. */
#define GLIMMO_TURN_OUTPUT_LIMIT 4096u
/* All that a game keeps, every turn and stream together. */
#define GLIMMO_GAME_OUTPUT_LIMIT (256u * 1024u)

#endif
