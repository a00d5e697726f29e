// zelkora-wdl-fit: fits the win/draw/loss model to games that carry the engine's scores.
//
//   zelkora-wdl-fit --player NAME [--player NAME ...] [--holdout K] [--reported-centre A]
//                   [--iterations N] GAMES.pgn ...
//
// Every K-th game read (default 5; the games numbered K-1, 2K-1, ... from 0) is held out: the model
// is fitted on the others and judged on those. Prints the sample counts, the fitted coefficients
// (as full/wdl.cpp writes them), the log-loss of the engine's parameters and of the fit on both
// parts, and the calibration table of the held-out games under the fit. --reported-centre: the
// centre the playing engine normalised its reported scores by (see wdl_fit.h); 100 by default.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/wdl_fit/wdl_fit.h"

int main(int argc, char** argv) {
  std::vector<std::string> players, files;
  int holdout = 5, iterations = 3000;
  double reported_centre = 100;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    if (a == "--player" && value) players.push_back(argv[++i]);
    else if (a == "--holdout" && value) holdout = std::atoi(argv[++i]);
    else if (a == "--iterations" && value) iterations = std::atoi(argv[++i]);
    else if (a == "--reported-centre" && value) reported_centre = std::atof(argv[++i]);
    else if (!a.empty() && a[0] == '-') {
      std::cerr << "usage: zelkora-wdl-fit --player NAME [--player NAME ...] [--holdout K] [--reported-centre A] "
                   "[--iterations N] GAMES.pgn ...\n";
      return 2;
    } else files.push_back(a);
  }
  if (players.empty() || files.empty() || holdout < 2 || reported_centre <= 0) {
    std::cerr << "zelkora-wdl-fit: give at least one --player and one PGN file (--holdout at least 2)\n";
    return 2;
  }
  std::vector<wdl_fit::SAMPLE> all;
  wdl_fit::EXTRACT_STATS stats;
  std::size_t offset = 0;
  for (const std::string& f : files) {
    for (const std::string& p : players) {
      std::ifstream in(f, std::ios::binary);
      if (!in) {
        std::cerr << "zelkora-wdl-fit: cannot open " << f << '\n';
        return 1;
      }
      wdl_fit::EXTRACT_STATS s;
      std::vector<wdl_fit::SAMPLE> samples;
      wdl_fit::extract_samples(in, p, reported_centre, samples, s);
      for (wdl_fit::SAMPLE& x : samples) x.m_game += offset;
      all.insert(all.end(), samples.begin(), samples.end());
      stats.m_games_used += s.m_games_used;
      stats.m_book += s.m_book;
      stats.m_mates += s.m_mates;
      if (&p == &players.front()) {
        stats.m_games += s.m_games;
        stats.m_bad_games += s.m_bad_games;
      }
    }
    offset = stats.m_games;
  }
  std::vector<wdl_fit::SAMPLE> train, test;
  for (const wdl_fit::SAMPLE& s : all) (s.m_game % static_cast<std::size_t>(holdout) == static_cast<std::size_t>(holdout - 1) ? test : train).push_back(s);
  std::cout << "games read " << stats.m_games << " (refused " << stats.m_bad_games << "), player-games with a result "
            << stats.m_games_used << "; samples " << all.size() << " (fit " << train.size() << ", held out "
            << test.size() << "); skipped: book or unscored " << stats.m_book << ", mate scores " << stats.m_mates << '\n';
  if (train.empty()) return 1;
  const full::WDL_MODEL engine;
  const full::WDL_PARAMS fitted = wdl_fit::fit(train, engine.params(), iterations);
  const full::WDL_MODEL model(fitted);
  std::printf("fitted: {{%.1f, %.1f, %.1f}, {%.1f, %.1f, %.1f}}  a(58) = %.1f cp, b(58) = %.1f cp\n", fitted.m_a[0],
              fitted.m_a[1], fitted.m_a[2], fitted.m_b[0], fitted.m_b[1], fitted.m_b[2],
              model.centre(full::WDL_MODEL::REFERENCE_MATERIAL), model.width(full::WDL_MODEL::REFERENCE_MATERIAL));
  std::printf("log-loss (nats a sample)   fit part   held out\n");
  std::printf("  engine's parameters      %.4f     %.4f\n", wdl_fit::log_loss(train, engine), wdl_fit::log_loss(test, engine));
  std::printf("  fitted                   %.4f     %.4f\n", wdl_fit::log_loss(train, model), wdl_fit::log_loss(test, model));
  std::cout << "\nheld-out games, fitted model:\n";
  wdl_fit::calibration_table(std::cout, test, model);
  std::cout << "\nheld-out games, engine's parameters:\n";
  wdl_fit::calibration_table(std::cout, test, engine);
  return 0;
}
