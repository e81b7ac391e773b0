#pragma once
// The edit control's reading of its text: where the caret may stand, the
// embedding levels of a run and the pieces a line is measured and drawn in.

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat::edittext {

// Where a caret may stand in `s` (s.size() + 1 entries, both ends
// included): between the characters a reader sees, so never inside a pair,
// between a letter and its marks, in an emoji sequence or a flag, or
// between CR and LF.
std::vector<char> CaretStops(std::u16string_view s);

// The embedding level of each UTF-16 unit of a text drawn as one run (its
// direction found from its first strong character, left to right when it
// has none), as the text's layout orders it; `base`: the run's own level.
std::vector<std::uint8_t> RunLevels(std::u16string_view s, int* base = nullptr);

// Whether a text may hold characters written right to left (or marks that
// change the order): text below Hebrew never does.
bool MayRunRightToLeft(std::u16string_view s);

// The pieces a stretch of text without tabs is measured and drawn in: it is
// cut before a letter of the stretch's own direction that follows a space,
// a digit or a letter of the other direction, once a piece is kDrawPiece
// units long (so a line without spaces is cut too). Such a letter and a
// space before it stand at the stretch's level, and a digit or letter
// before it at a level of its own and of what comes before, so no
// reordering crosses the cut, and each piece starts with a letter of that
// direction:
// the pieces show in their order (right to left in a right-to-left stretch)
// as the whole does, and an edit measures only the piece it changed.
// Embeddings and isolates reach across spaces: a stretch is cut only where
// all it opened are closed. `rtl`: the stretch runs right to left.
//
// A piece these cuts leave longer than kLongPiece (an embedding left open,
// letters of one direction only inside embeddings) is cut further into runs
// of one embedding level (and those at spaces): each is laid out after
// `Lead`, a mark of its level's direction or the override it stands in, so
// it shows alone as it does in the whole; the runs of one such piece (one
// `Group`) show in the order their levels give.
constexpr int kDrawPiece = 64;
constexpr int kLongPiece = 4 * kDrawPiece;
struct TextPiece {
  int From, To;
  char16_t Lead = 0;  // laid out after this (invisible) character; 0: none
  int Level = 0;      // the run's level among its group's
  int Group = 0;
};
std::vector<TextPiece> DrawPieces(std::u16string_view s, bool* rtl = nullptr);
// The order in which pieces show, left to right (indices into `pieces`).
std::vector<int> ShownOrder(const std::vector<TextPiece>& pieces, bool rtl);

// The clusters of a piece (caret stop to caret stop) in the order they
// show, left to right, with whether each runs right to left: `shown` as
// drawn (after `lead`), `text` the characters it stands for.
struct ShownCluster {
  int From, To;
  bool Rtl;
};
std::vector<ShownCluster> ShownClusters(std::u16string_view shown, std::u16string_view text, char16_t lead = 0);

}  // namespace plat::edittext
