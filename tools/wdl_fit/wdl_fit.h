// Fitting the win/draw/loss model (full/wdl.h) to games that carry the engine's scores.
//
// The games are PGN as tournament runners write them: after each move a comment whose first word
// is the mover's score in pawns and its depth ("+0.35/12 0.21s", "-1.20/15", mates "+M5/20" or
// "-M3/9"), "book" for an opening move. For the player named, every scored move gives one sample:
// its score (from its own side, in the engine's centipawns), the material of the position it was
// made in, and how the game ended for it. Book moves, mates, moves without a score and games
// without a decisive or drawn result give none.
//
// A runner shows the score the engine reports. An engine that reports a normalised score
// (full/wdl.h: centipawns * 100 / a(reference)) is read back with reported_centre = the a it
// normalised by, so that the samples are in the search's own centipawns; 100 leaves them as they are.
//
// fit maximises the likelihood of the outcomes under the model (multinomial: win, draw, loss)
// over the six coefficients by gradient steps (Adam) from a start, and returns the best found.
// calibration_table writes, for bands of score, the samples, the mean predicted chances and the
// outcomes seen.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "full/wdl.h"

namespace wdl_fit {

struct SAMPLE {
  double m_score_cp = 0;  // the mover's score, the engine's centipawns
  int m_material = 0;     // full::wdl_material of the position the move was made in
  int m_outcome = 0;      // for the mover: 1 won, 0 drawn, -1 lost
  std::size_t m_game = 0; // the game's index among those read (from 0), for splitting by game
};

struct EXTRACT_STATS {
  std::size_t m_games = 0;         // games read
  std::size_t m_games_used = 0;    // games of the player with a result
  std::size_t m_bad_games = 0;     // games the reader refused
  std::size_t m_book = 0;          // moves skipped as book or without a score
  std::size_t m_mates = 0;         // moves skipped with a mate score
};

// The score of a comment as runners write it, in pawns; false when the comment carries none (book,
// empty, anything else). `mate` tells a mate score ("+M5"), whose pawns are then 0.
bool parse_score_comment(const std::string& comment, double& pawns, bool& mate);

// Appends the samples of `player` (the White or Black tag, compared exactly) in the games of pgn.
void extract_samples(std::istream& pgn, const std::string& player, double reported_centre,
                     std::vector<SAMPLE>& samples, EXTRACT_STATS& stats);

// Mean negative log-likelihood of the outcomes (nats a sample).
double log_loss(const std::vector<SAMPLE>& samples, const full::WDL_MODEL& model);

full::WDL_PARAMS fit(const std::vector<SAMPLE>& samples, const full::WDL_PARAMS& start, int iterations = 3000);

void calibration_table(std::ostream& out, const std::vector<SAMPLE>& samples, const full::WDL_MODEL& model);

}  // namespace wdl_fit
