// The network's accumulators along the search's line: one pair (white's and black's perspective,
// by real colour) per ply, kept incrementally.
//
// The search tells the stack what each ply's move changed as it makes the move (push_move,
// push_null); the accumulators themselves are brought up to date lazily, when a position is
// evaluated: from the nearest ply below that is computed, applying each ply's change on the way.
// Positions that are never evaluated (cut by the table, in check, drawn) cost only the record of
// their change. A change is at most two pieces lifted and two put down: quiet move 1 + 1, capture
// and en passant 2 + 1 (the victim's square is the mover's target, or the square behind it),
// promotion the pawn lifted and the new piece put, castling the king's and the rook's own origin
// and target squares. Moves come in the mover's side-relative frame; the stack turns their squares
// into real ones with the mover's colour.
//
// Invariants: ply 0 is computed (set_root); every ply above it on the current line was pushed after
// the ply below it was, so a computed flag is never stale on the line being searched. Once in
// every 1024 evaluations the accumulators are compared with a from-scratch refresh (an assertion).
// Nothing here allocates after bind.
#pragma once

#include <cstdint>
#include <vector>

#include "core/board.h"
#include "core/move.h"
#include "full/nnue.h"

namespace full {

// What one move changed, as feature rows of both perspectives.
struct NNUE_CHANGE {
  std::uint8_t m_adds = 0, m_subs = 0;
  std::uint16_t m_add[2][2];  // [i][perspective]
  std::uint16_t m_sub[2][2];
};

// The change m (pseudo-legal in parent, moving piece) makes, by real colours and squares.
NNUE_CHANGE nnue_change_of(const BOARD& parent, MOVE m, unsigned piece);

class NNUE_STACK {
 public:
  explicit NNUE_STACK(int plies)
      : m_plies(plies), m_changes(static_cast<std::size_t>(plies)), m_ready(static_cast<std::size_t>(plies)) {}

  // Evaluates with net from now on (nullptr: the stack is idle); sizes the storage for its hidden
  // layer. Not during a search.
  void bind(const NNUE_NET* net);
  const NNUE_NET* net() const { return m_net; }

  // The root position, ply 0, computed from scratch.
  void set_root(const BOARD& root);
  // Ply's position is its parent's after m (the parent's frame; piece is the mover's kind).
  void push_move(int ply, const BOARD& parent, MOVE m, unsigned piece) {
    m_changes[static_cast<std::size_t>(ply)] = nnue_change_of(parent, m, piece);
    m_ready[static_cast<std::size_t>(ply)] = 0;
  }
  // Ply's position is its parent's with the other side to move: the same accumulators.
  void push_null(int ply) {
    m_changes[static_cast<std::size_t>(ply)] = NNUE_CHANGE();
    m_ready[static_cast<std::size_t>(ply)] = 0;
  }
  // The network's score of board, the position of ply, for its side to move (centipawns).
  int evaluate(int ply, const BOARD& board);
  // The accumulator of ply for perspective (real colour), brought up to date.
  const std::int16_t* accumulator(int ply, unsigned perspective);

 private:
  std::int16_t* acc(int ply, unsigned perspective) {
    return m_storage.data() + (static_cast<std::size_t>(ply) * 2 + perspective) * m_hidden;
  }
  void bring_up_to_date(int ply);
  void check_against_refresh(int ply, const BOARD& board);

  const NNUE_NET* m_net = nullptr;
  int m_plies;
  std::size_t m_hidden = 0;
  std::uint32_t m_evaluations = 0;
  std::vector<std::int16_t> m_storage;  // [ply][perspective][hidden], then two scratch rows
  std::vector<NNUE_CHANGE> m_changes;   // [ply]: what the move into ply changed
  std::vector<std::uint8_t> m_ready;    // [ply]: accumulators computed
};

}  // namespace full
