#include "tools/common/weights_file.h"

namespace zk_tools {

namespace {

// count pairs from first, eight a line; the first line opens with open_text, the next ones are
// indented by indent, and the last one closes the brace.
void write_pairs(std::ostream& os, const full::WEIGHT* first, std::size_t count, const std::string& indent) {
  for (std::size_t i = 0; i < count; i += 8) {
    os << (i == 0 ? indent + "{" : indent + " ");
    for (std::size_t j = i; j < count && j < i + 8; ++j) {
      if (j != i) os << ", ";
      os << "{" << first[j].mg << ", " << first[j].eg << "}";
    }
    os << (i + 8 >= count ? "}," : ",") << "\n";
  }
}

}  // namespace

void write_weights_source(std::ostream& os, const full::EVAL_WEIGHTS& w, const std::string& note) {
  os << "// The full evaluation's weights, centipawns (middle game, end game); layout in eval_weights.h.\n";
  os << "// " << note << "\n";
  os << "#include \"full/eval_weights.h\"\n\nnamespace full {\n\n// clang-format off\n";
  os << "const EVAL_WEIGHTS WEIGHTS = {\n";
  const full::WEIGHT* all = full::flat(w);
  for (std::size_t g = 0; g < full::N_WEIGHT_GROUPS; ++g) {
    const full::WEIGHT_GROUP& group = full::WEIGHT_GROUPS[g];
    os << "  // " << group.name << "\n";
    if (group.rows == 1) {
      write_pairs(os, all + group.first, group.cols, "  ");
    } else {
      os << "  {\n";
      for (std::size_t r = 0; r < group.rows; ++r) write_pairs(os, all + group.first + r * group.cols, group.cols, "    ");
      os << "  },\n";
    }
  }
  os << "};\n// clang-format on\n\n}  // namespace full\n";
}

}  // namespace zk_tools
