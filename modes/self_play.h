// Self-play: one game from the start position in which both sides choose uniformly at random among
// their legal moves, printed on standard output. Every choice is rand() modulo the number of legal
// moves; the program entry has seeded the generator, so the same seed replays the same game.
#pragma once

#include <ostream>

class BOARD;

void random_play(int seed);

// The game loop of random_play from any position, writing to os (the counter lines, the moves, the
// result and the final board).
void random_play_from(const BOARD& start, std::ostream& os);
