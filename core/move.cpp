/*
 * Writes a move as text such as e2e4 straight from the packed word, without testing whether it is
 * legal.
 */
#include "core/move.h"

std::string MOVE::coordinate_notation(bool flip) const {
  const unsigned f = (m_word >> 6) & 63u, t = m_word & 63u;
  // Only the row is mirrored: square 12 gives e2, or e7 when flipped.
  auto rank = [flip](unsigned sq) { return static_cast<char>('1' + (flip ? 7 - (sq >> 3) : (sq >> 3))); };
  std::string s;
  s += static_cast<char>('a' + (f & 7));
  s += rank(f);
  s += static_cast<char>('a' + (t & 7));
  s += rank(t);
  static const char letters[] = " qrbn";
  const unsigned promo = promotion();
  if (promo >= 1 && promo <= 4) s += letters[promo];
  return s;
}

std::ostream& operator<<(std::ostream& os, MOVE m) {
  if (m.empty()) return os << "illegal move; ";
  return os << m.coordinate_notation(false);
}
