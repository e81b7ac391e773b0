/*
 * Holds a workbook in memory: sheets with sparsely stored cells and merged areas, the styles those
 * cells refer to by number, and helpers for labels, values, escaped text, colours and formulas.
 * Cells enter through At, one at a time, or through Put, which parks those that arrive out of
 * order; the reading and editing methods settle the parked ones first. The merge index is derived
 * from the Merges list and must be dropped or extended whenever that list changes. Styles are
 * stored once each, and style 0 has to exist before a cell's style is looked up.
 */
#include "platform/spreadsheet/Workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/system/SysUtils.h"

namespace plat {

// ---- Borders ----------------------------------------------------------------

namespace {
struct BorderName {
  int LineStyle, Weight;
  const char* Name;
};
// Line style and weight to the file's name; the first row of a name is the
// one read back.
constexpr BorderName kBorderNames[] = {
    {xlContinuous, xlThin, "thin"},           {xlContinuous, xlMedium, "medium"},
    {xlContinuous, xlThick, "thick"},         {xlContinuous, xlHairline, "hair"},
    {xlDash, xlThin, "dashed"},               {xlDash, xlMedium, "mediumDashed"},
    {xlDot, xlThin, "dotted"},                {xlDashDot, xlThin, "dashDot"},
    {xlDashDot, xlMedium, "mediumDashDot"},   {xlDashDotDot, xlThin, "dashDotDot"},
    {xlDashDotDot, xlMedium, "mediumDashDotDot"}, {xlDouble, xlThick, "double"},
    {xlSlantDashDot, xlMedium, "slantDashDot"},
};
}  // namespace

// The line style decides alone where it has a single name. Dashed kinds only tell light from
// heavy, so xlDash with xlThick gives "mediumDashed", which BorderFromStyleName reads back as
// xlMedium. Any other line style is named by its weight, thin by default.
std::string BorderStyleName(int LineStyle, int Weight) {
  if (LineStyle == xlNone) return "";
  if (LineStyle == xlDouble) return "double";
  if (LineStyle == xlSlantDashDot) return "slantDashDot";
  if (LineStyle == xlDot) return "dotted";
  bool heavy = Weight == xlMedium || Weight == xlThick;
  switch (LineStyle) {
    case xlDash: return heavy ? "mediumDashed" : "dashed";
    case xlDashDot: return heavy ? "mediumDashDot" : "dashDot";
    case xlDashDotDot: return heavy ? "mediumDashDotDot" : "dashDotDot";
    default: break;
  }
  switch (Weight) {
    case xlHairline: return "hair";
    case xlMedium: return "medium";
    case xlThick: return "thick";
    default: return "thin";
  }
}

// Both outputs are set on every path. An empty name or "none" means no line, while a name not in
// the table becomes a thin continuous line, so the border still shows.
void BorderFromStyleName(const std::string& Name, int& LineStyle, int& Weight) {
  LineStyle = xlNone;
  Weight = xlThin;
  if (Name.empty() || Name == "none") return;
  for (const auto& b : kBorderNames)
    if (Name == b.Name) {
      LineStyle = b.LineStyle;
      Weight = b.Weight;
      return;
    }
  LineStyle = xlContinuous;
}

// ---- Sheets -------------------------------------------------------------------

double TXlsSheet::ColWidth(int Col) const {
  // Only columns with a width of their own have an entry; the rest follow StandardWidth, so
  // changing that resizes them all at once.
  auto it = ColWidths.find(Col);
  return it == ColWidths.end() ? StandardWidth : it->second;
}

double TXlsSheet::RowHeight(int Row) const {
  auto it = RowHeights.find(Row);
  return it == RowHeights.end() ? StandardHeight : it->second;
}

// ---- Cells ----------------------------------------------------------------------

const TXlsCell* TXlsCells::Find(int Row, int Col) const {
  // Cells parked by Put are not in their rows yet and would be missed by the search below.
  Settle();
  // This also keeps the block index in range, because FBlocks reaches at least as far as FBottom.
  // On an empty store the bounds are inverted, so every row is turned away here.
  if (Row < FTop || Row > FBottom) return nullptr;
  const TBlock* block = FBlocks[static_cast<std::size_t>(Row / kBlockRows)].get();
  if (!block) return nullptr;
  const TRow& row = block->Rows[Row % kBlockRows];
  // Cells are mostly asked for at the end of their row, or near it.
  if (row.empty() || Col > row.back().Col) return nullptr;
  if (Col == row.back().Col) return &row.back().Cell;
  auto it = std::lower_bound(row.begin(), row.end(), Col, ColumnBefore);
  return it != row.end() && it->Col == Col ? &it->Cell : nullptr;
}

// Blocks are made on first use, and growing FBlocks adds only null pointers, so wide gaps between
// used rows cost little. The blocks live on the heap, so a TRow reference stays good when FBlocks
// grows. Row must already have passed CheckPlace.
TXlsCells::TRow& TXlsCells::RowOf(int Row) {
  const auto b = static_cast<std::size_t>(Row / kBlockRows);
  if (b >= FBlocks.size()) FBlocks.resize(b + 1);
  if (!FBlocks[b]) FBlocks[b] = std::make_unique<TBlock>();
  return FBlocks[b]->Rows[Row % kBlockRows];
}

// The bounds only grow here, and Erase does not tighten them, so they enclose the cells but may be
// wider than what is left.
void TXlsCells::Widen(int Row, int Col) {
  FTop = std::min(FTop, Row);
  FBottom = std::max(FBottom, Row);
  FLeft = std::min(FLeft, Col);
  FRight = std::max(FRight, Col);
}

namespace {
void CheckPlace(int Row, int Col) {
  if (Row < 0 || Row >= XlsMaxRows || Col < 0 || Col >= XlsMaxCols) throw EXlsError(u"Cell out of range");
}
}  // namespace

// Room for a new row's cells: as many as the rows used so far hold on
// average, within the columns the sheet uses, so one far cell does not make
// every later row wide (a row grows on by doubling when it holds more).
std::size_t TXlsCells::RoomForNewRow(int Col) const {
  // Col is counted in because At asks before it calls Widen. With no cells yet the bounds are
  // inverted and the span is taken as 1.
  const int span = FRight >= FLeft ? std::max(FRight, Col) - std::min(FLeft, Col) + 1 : 1;
  const std::size_t rows = FBottom >= FTop ? static_cast<std::size_t>(FBottom - FTop + 1) : 1;
  // For example, 1000 cells over 100 rows give 1000 / 100 + 1 = 11; if the sheet uses only columns
  // 0 to 9, the span of 10 wins and room for 10 is reserved.
  const std::size_t average = FCount / rows + 1;
  return std::min<std::size_t>({static_cast<std::size_t>(span), average, 4096});
}

// Returns the cell at the place, adding an empty one if there is none. The reference lasts only
// until the row's storage changes: a later insertion into the same row can move its cells.
TXlsCell& TXlsCells::At(int Row, int Col) {
  CheckPlace(Row, Col);
  // Without this, a cell parked earlier for the same place would be settled later and overwrite
  // what the caller writes through the returned reference.
  Settle();
  TRow& row = RowOf(Row);
  if (row.empty()) row.reserve(RoomForNewRow(Col));
  auto it = row.end();
  if (!row.empty() && Col <= row.back().Col) {
    if (Col == row.back().Col) return row.back().Cell;
    it = std::lower_bound(row.begin(), row.end(), Col, ColumnBefore);
    // The iterator can't be the end here, since Col lies left of the row's last column.
    if (it->Col == Col) return it->Cell;
  }
  it = row.insert(it, TEntry{Col, TXlsCell{}});
  ++FCount;
  Widen(Row, Col);
  return it->Cell;
}

// Made for filling a sheet in reading order: a cell right of its row's end is appended at once.
// Others wait in FPending, so many late cells cost one sort per row instead of an insertion in the
// middle for each. FCount leaves the parked ones out until they are settled.
void TXlsCells::Put(int Row, int Col, TXlsCell&& Cell) {
  CheckPlace(Row, Col);
  TRow& row = RowOf(Row);
  // Parked cells must widen the bounds here too, as SettlePending does not do it.
  Widen(Row, Col);
  if (row.empty() || Col > row.back().Col) {
    if (row.empty()) row.reserve(RoomForNewRow(Col));
    row.push_back(TEntry{Col, std::move(Cell)});
    ++FCount;
  } else {
    FPending.push_back(TPending{Row, Col, std::move(Cell)});
  }
}

void TXlsCells::SettlePending() {
  std::vector<TPending> pending = std::move(FPending);
  // A moved-from vector is only promised to be valid, not empty, so it is cleared explicitly.
  FPending.clear();
  // Sorting by row alone, and stably, groups each row's cells while keeping the order in which
  // they were put.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const TPending& a, const TPending& b) { return a.Row < b.Row; });
  for (std::size_t i = 0; i < pending.size();) {
    const int r = pending[i].Row;
    TRow& row = RowOf(r);
    const std::size_t before = row.size();
    // A cell is parked only at or left of its row's end, so an entry already in the row is older
    // than a parked one of the same column. Appending the parked ones behind it lets the stable
    // sort leave the newest last.
    for (; i < pending.size() && pending[i].Row == r; ++i)
      row.push_back(TEntry{pending[i].Col, std::move(pending[i].Cell)});
    // Of cells put at one place the last stays: the sort keeps their order.
    std::stable_sort(row.begin(), row.end(), [](const TEntry& a, const TEntry& b) { return a.Col < b.Col; });
    // Squeezes out duplicates in place by skipping an entry whose successor has the same column.
    // Columns 1, 2, 2, 5 become 1, 2, 5 with the second 2 kept. The write position never passes
    // the read position, so nothing unread is overwritten.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k + 1 < row.size() && row[k + 1].Col == row[k].Col) continue;
      if (kept != k) row[kept] = std::move(row[k]);
      ++kept;
    }
    row.resize(kept);
    // The row's old entries are already in FCount and the parked ones are not, so the old size is
    // swapped for the new. With 3 entries before, 2 parked and 1 duplicate, 4 are kept and the
    // count rises by 1.
    FCount = FCount - before + kept;
  }
}

void TXlsCells::Erase(const TXlsArea& Area) {
  Settle();
  if (FCount == 0) return;
  // Clipping to the used rows saves work on large areas and keeps the block index below within
  // FBlocks.
  const int top = std::max(Area.Top, FTop), bottom = std::min(Area.Bottom, FBottom);
  for (int r = top; r <= bottom; ++r) {
    TBlock* block = FBlocks[static_cast<std::size_t>(r / kBlockRows)].get();
    if (!block) {
      // Jumps to the last row of the absent block, and the loop's ++r then enters the next one. If
      // blocks held 100 rows, r = 130 would become 199 and go on at 200.
      r = (r / kBlockRows + 1) * kBlockRows - 1;
      continue;
    }
    TRow& row = block->Rows[r % kBlockRows];
    auto first = std::lower_bound(row.begin(), row.end(), Area.Left, ColumnBefore);
    // Area.Right is inclusive, so the search is for the first column after it.
    auto last = std::lower_bound(first, row.end(), Area.Right + 1, ColumnBefore);
    FCount -= static_cast<std::size_t>(last - first);
    row.erase(first, last);
    if (row.empty()) row.shrink_to_fit();
  }
  // Once the last cell is gone, clear resets the bounds, which otherwise stay at their old extent.
  if (FCount == 0) clear();
}

void TXlsCells::clear() {
  FBlocks.clear();
  FPending.clear();
  FCount = 0;
  // The bounds are inverted on purpose: the first Widen then sets all four from its cell, and
  // range checks fail until that happens.
  FTop = XlsMaxRows;
  FBottom = -1;
  FLeft = XlsMaxCols;
  FRight = -1;
}

// ---- Merged areas ---------------------------------------------------------------

// Rows [0, 2^20) as a binary tree of row spans: an area is filed at the
// few largest spans its rows cover whole. The areas filed at one span all
// cover its rows and never overlap, so they are apart in columns and kept
// in the order of their left columns; a cell's area is among those filed at
// the spans over its row, one per level.
struct TXlsSheet::TMergeIndex {
  static constexpr int Levels = 20;
  // Each row needs a leaf of its own; a larger row limit calls for more Levels.
  static_assert((1 << Levels) >= XlsMaxRows);
  // Nodes are numbered as in a heap: the root is 1, the children of n are 2n and 2n + 1, and the
  // leaf of a row is 2^20 + row.
  std::unordered_map<std::uint32_t, std::vector<std::pair<int, std::size_t>>> Spans;  // (left, index)
  std::size_t Count = 0;  // the areas filed

  template <class F>
  static void SpansOf(const TXlsArea& A, F&& Visit, std::uint32_t Node = 1, int Lo = 0, int Hi = (1 << Levels) - 1) {
    // Spans outside the area are dropped, spans wholly inside are visited without going deeper,
    // and the rest are halved. Rows 2 to 5 end up at the spans [2, 3] and [4, 5], nodes 524289 and
    // 524290.
    if (A.Bottom < Lo || A.Top > Hi) return;
    if (A.Top <= Lo && Hi <= A.Bottom) return Visit(Node);
    const int Mid = Lo + (Hi - Lo) / 2;
    SpansOf(A, Visit, Node * 2, Lo, Mid);
    SpansOf(A, Visit, Node * 2 + 1, Mid + 1, Hi);
  }
  // Stores positions in Merges, not copies, so removing or reordering elements of Merges makes the
  // filed index wrong.
  void File(const std::vector<TXlsArea>& Merges, std::size_t I) {
    SpansOf(Merges[I], [&](std::uint32_t Node) {
      auto& List = Spans[Node];
      auto At = std::lower_bound(List.begin(), List.end(), std::make_pair(Merges[I].Left, std::size_t{0}));
      List.insert(At, {Merges[I].Left, I});
    });
    ++Count;
  }
  const TXlsArea* Find(const std::vector<TXlsArea>& Merges, int Row, int Col) const {
    if (Row < 0 || Row >= (1 << Levels)) return nullptr;
    // Halving the node number climbs from the row's leaf to the root. Row 5 starts at 1048581 and
    // goes on to 524290, the node of the span [4, 5].
    for (std::uint32_t Node = (1u << Levels) + static_cast<std::uint32_t>(Row); Node >= 1; Node /= 2) {
      auto It = Spans.find(Node);
      if (It == Spans.end()) continue;
      const auto& List = It->second;
      // Finds the last area whose left column is at or before Col. Areas at one span lie apart in
      // columns, so no earlier one can reach Col, and one Contains test per level is enough.
      auto At = std::upper_bound(List.begin(), List.end(), std::make_pair(Col, SIZE_MAX));
      if (At == List.begin()) continue;
      const TXlsArea& M = Merges[std::prev(At)->second];
      if (M.Contains(Row, Col)) return &M;
    }
    return nullptr;
  }
};

const TXlsSheet::TMergeIndex& TXlsSheet::MergeIndex() const {
  // The index is built on first use and again when the number of merges differs. A change to
  // Merges that keeps its size goes unnoticed here, so it has to be followed by ForgetMerges.
  if (!FMergeIndex || FMergeIndex->Count != Merges.size()) {
    FMergeIndex = std::make_shared<TMergeIndex>();
    for (std::size_t I = 0; I < Merges.size(); ++I) FMergeIndex->File(Merges, I);
  }
  return *FMergeIndex;
}

const TXlsArea* TXlsSheet::MergeAt(int Row, int Col) const { return MergeIndex().Find(Merges, Row, Col); }

void TXlsSheet::Merge(const TXlsArea& Area) {
  // A small area is looked up cell by cell: most merges meet no other.
  bool Alone = false;
  // Multiplied as long long because a full-height area overflows int: 1048576 rows by 16384
  // columns are over 17 billion cells.
  if (static_cast<long long>(Area.Bottom - Area.Top + 1) * (Area.Right - Area.Left + 1) <= 64) {
    Alone = true;
    for (int R = Area.Top; R <= Area.Bottom && Alone; ++R)
      for (int C = Area.Left; C <= Area.Right && Alone; ++C) Alone = MergeAt(R, C) == nullptr;
  }
  // A new area replaces those it overlaps. This keeps the merges free of overlaps, which the index
  // lookup relies on.
  if (!Alone) Unmerge(Area);
  // Merging a single cell therefore only undoes the merge it was in.
  if (Area.Top == Area.Bottom && Area.Left == Area.Right) return;
  Merges.push_back(Area);
  // If the index was current before the push, filing the one new area keeps it so and spares a
  // rebuild for every merge. Otherwise MergeIndex sees the differing count and rebuilds.
  if (FMergeIndex && FMergeIndex->Count + 1 == Merges.size()) FMergeIndex->File(Merges, Merges.size() - 1);
}

void TXlsSheet::Unmerge(const TXlsArea& Area) {
  // Removal shifts the positions the index holds, so it is dropped, but only when something was
  // really removed.
  if (std::erase_if(Merges, [&](const TXlsArea& m) { return m.Overlaps(Area); }) > 0) ForgetMerges();
}

// Computed afresh from the stored cells and the merges, so it is not affected by the loose bounds
// in TXlsCells. A merged area counts in full even where it has no cells.
TXlsArea TXlsSheet::UsedArea() const {
  bool any = false;
  TXlsArea a;
  auto take = [&](int r, int c) {
    if (!any) {
      // The first position sets all four edges; starting from the default area would mix its edges
      // into the result.
      a = {r, c, r, c};
      any = true;
      return;
    }
    a.Top = std::min(a.Top, r);
    a.Left = std::min(a.Left, c);
    a.Bottom = std::max(a.Bottom, r);
    a.Right = std::max(a.Right, c);
  };
  Cells.ForEach([&](int r, int c, const TXlsCell&) { take(r, c); });
  for (const auto& m : Merges) {
    take(m.Top, m.Left);
    take(m.Bottom, m.Right);
  }
  return any ? a : TXlsArea{};
}

// Empties the contents only: the sheet's Name, StandardWidth and StandardHeight stay as they were.
void TXlsSheet::Clear() {
  Cells.clear();
  ColWidths.clear();
  RowHeights.clear();
  Merges.clear();
  ForgetMerges();
  Comments.clear();
  CommentVisible.clear();
  Pictures.clear();
  Emptied = true;
}

// ---- Workbooks ------------------------------------------------------------------

TXlsWorkbook::TXlsWorkbook() : TXlsWorkbook(3) {}

TXlsWorkbook::TXlsWorkbook(int SheetCount) {
  // The default style must be added first, so that it gets index 0, the one StyleOf falls back on.
  AddStyle(TXlsStyle{});
  for (int i = 1; i <= SheetCount; ++i) Sheets.push_back(std::make_shared<TXlsSheet>(u"Sheet" + IntToStr(i)));
}

namespace {
// FNV-1a over the style's fields.
struct StyleHash {
  std::uint64_t H = 1469598103934665603ULL;
  void Bytes(const void* p, size_t n) {
    auto b = static_cast<const std::uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) H = (H ^ b[i]) * 1099511628211ULL;
  }
  void Text(const UnicodeString& s) {
    // Hashing the length first keeps neighbouring texts apart: "ab" then "c" differs from "a" then
    // "bc".
    Int(static_cast<long long>(s.size()));
    Bytes(s.data(), s.size() * sizeof(char16_t));
  }
  void Int(long long v) { Bytes(&v, sizeof v); }
};

// Equal styles must hash alike, or AddStyle would store them twice. A field left out here only
// causes more collisions, as AddStyle still compares whole styles. Optional colours add a flag for
// being set, so that no fill differs from a fill of 0.
std::uint64_t HashStyle(const TXlsStyle& s) {
  StyleHash h;
  h.Text(s.NumberFormat);
  h.Text(s.Font.Name);
  h.Bytes(&s.Font.Size, sizeof s.Font.Size);
  for (long long v : {static_cast<long long>(s.Font.Color), static_cast<long long>(s.Font.Bold),
                      static_cast<long long>(s.Font.Italic), static_cast<long long>(s.Font.Strikethrough),
                      static_cast<long long>(s.Font.Underline), s.Fill ? 1LL : 0LL,
                      static_cast<long long>(s.Fill.value_or(0)), static_cast<long long>(s.HorizontalAlignment),
                      static_cast<long long>(s.VerticalAlignment), static_cast<long long>(s.WrapText),
                      static_cast<long long>(s.ShrinkToFit)})
    h.Int(v);
  for (const auto& b : s.Borders) {
    h.Int(b.LineStyle);
    h.Int(b.Weight);
    h.Int(b.Color ? 1 : 0);
    h.Int(b.Color.value_or(0));
  }
  return h.H;
}
}  // namespace

// The hash only narrows the candidates and the comparison decides. Styles are appended and never
// moved, so an index held by a cell stays good. Editing a stored style in place would leave its
// key in FStyleKeys out of step.
int TXlsWorkbook::AddStyle(const TXlsStyle& s) {
  std::uint64_t h = HashStyle(s);
  auto [lo, hi] = FStyleKeys.equal_range(h);
  for (auto it = lo; it != hi; ++it)
    if (Styles[static_cast<size_t>(it->second)] == s) return it->second;
  int index = static_cast<int>(Styles.size());
  Styles.push_back(s);
  FStyleKeys.emplace(h, index);
  return index;
}

// Looks in a small table with one place per hash slot before the full map, and returns -1 for an
// edit not remembered. A hit in the map takes over its slot from whatever edit was there.
int TXlsWorkbook::EditResult(const TEdit& Edit) {
  if (FRecentEdits.empty()) FRecentEdits.resize(1024);
  TRecentEdit& place = FRecentEdits[TEditHash{}(Edit) % FRecentEdits.size()];
  if (place.Edit == Edit) return place.Result;
  auto it = FEditCache.find(Edit);
  if (it == FEditCache.end()) return -1;
  place = {Edit, it->second};
  return it->second;
}

void TXlsWorkbook::RememberEdit(const TEdit& Edit, int Result) {
  // emplace keeps the first result for an edit and ignores later ones, so entries copied to
  // FRecentEdits can't go stale.
  FEditCache.emplace(Edit, Result);
}

std::uint64_t TXlsWorkbook::EditText(const UnicodeString& Text) {
  // Texts are numbered 0, 1, 2 in the order first seen. The size is read before the insertion, so
  // a new text gets the next number and a known one keeps its own.
  return FEditTexts.try_emplace(Text, FEditTexts.size()).first->second;
}

const TXlsStyle& TXlsWorkbook::StyleOf(const TXlsCell* Cell) const {
  if (!Cell || Cell->Style < 0 || Cell->Style >= static_cast<int>(Styles.size())) return Styles[0];
  return Styles[static_cast<size_t>(Cell->Style)];
}

UnicodeString TXlsWorkbook::NewSheetName() const {
  // The numbers "SheetN" takes, in one look at the names: the first free
  // one is at most the number of sheets plus one.
  std::vector<bool> taken(Sheets.size() + 2, false);
  for (const auto& s : Sheets) {
    const UnicodeString& n = s->Name;
    // Lets through one to ten characters after "Sheet", which bounds the number read below. A
    // leading zero is skipped because "Sheet01" does not take the name "Sheet1".
    if (n.size() < 6 || n.size() > 15 || !SameText(n.substr(0, 5), u"Sheet") || n[5] == u'0') continue;
    std::size_t v = 0;
    bool digits = true;
    for (std::size_t i = 5; i < n.size() && digits; ++i) {
      digits = n[i] >= u'0' && n[i] <= u'9';
      // A character that is no digit spoils v, but it has also cleared digits, so v is then not
      // used.
      v = v * 10 + static_cast<std::size_t>(n[i] - u'0');
    }
    if (digits && v < taken.size()) taken[v] = true;
  }
  for (std::size_t i = 1;; ++i)
    if (!taken[i]) return u"Sheet" + IntToStr(static_cast<int>(i));
}

int TXlsWorkbook::SheetIndex(const UnicodeString& Name) const {
  for (size_t i = 0; i < Sheets.size(); ++i)
    if (SameText(Sheets[i]->Name, Name)) return static_cast<int>(i);
  return -1;
}

// ---- Labels ----------------------------------------------------------------------

UnicodeString XlsCellLabel(int Row, int Col) {
  UnicodeString letters;
  // Letters count from 1 with no zero digit, hence the c - 1 in both steps. Col 27 starts as c =
  // 28, gives B, then c = 1 gives A: "AB".
  for (int c = Col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char16_t(u'A' + (c - 1) % 26));
  return letters + IntToStr(Row + 1);
}

// Accepts an optional $ before each part and requires the whole text to be used. "$B$12" gives Row
// 11 and Col 1. Row and Col are written only on success.
bool XlsParseLabel(const UnicodeString& Text, int& Row, int& Col) {
  size_t i = 0, n = Text.size();
  if (i < n && Text[i] == u'$') ++i;
  long long c = 0;
  size_t letters = 0;
  // The caps on letters and digits keep the sums small; whatever exceeds them is left unread and
  // makes the final check fail.
  for (; i < n && letters < 4; ++i, ++letters) {
    char16_t ch = Text[i];
    if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
    if (ch < u'A' || ch > u'Z') break;
    c = c * 26 + (ch - u'A' + 1);
  }
  if (letters == 0 || c > XlsMaxCols) return false;
  if (i < n && Text[i] == u'$') ++i;
  long long r = 0;
  size_t digits = 0;
  for (; i < n && Text[i] >= u'0' && Text[i] <= u'9' && digits < 8; ++i, ++digits) r = r * 10 + (Text[i] - u'0');
  if (digits == 0 || i != n || r < 1 || r > XlsMaxRows) return false;
  Row = static_cast<int>(r - 1);
  Col = static_cast<int>(c - 1);
  return true;
}

bool XlsParseArea(const UnicodeString& Text, TXlsArea& Area) {
  auto colon = Text.find(u':');
  int r1, c1, r2, c2;
  if (colon == UnicodeString::npos) {
    if (!XlsParseLabel(Text, r1, c1)) return false;
    Area = {r1, c1, r1, c1};
    return true;
  }
  if (!XlsParseLabel(Text.substr(0, colon), r1, c1) || !XlsParseLabel(Text.substr(colon + 1), r2, c2)) return false;
  // The corners may come in any order: "C5:A2" gives rows 1 to 4 and columns 0 to 2.
  Area = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

// ---- Values ------------------------------------------------------------------------

Variant XlsTextToValue(const UnicodeString& Text) {
  // Only decimal texts: the conversion's own grammar, but never a word
  // such as NAN or INF and never a number out of range.
  bool digit = false;
  // One character outside this set makes the whole a text, so "1e5" can become a number while
  // "12abc" stays as written. Group separators are not accepted either.
  for (char16_t ch : Text) {
    if (ch >= u'0' && ch <= u'9') digit = true;
    else if (!(ch == u' ' || ch == u'+' || ch == u'-' || ch == u'e' || ch == u'E' ||
               ch == FormatSettings.DecimalSeparator))
      return Variant(Text);
  }
  double v;
  if (digit && TryStrToFloat(Text, v) && std::isfinite(v)) return Variant(v);
  return Variant(Text);
}

namespace {

int EscapedHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The unit of "_xHHHH_" at Text[At], or -1 when none starts there.
int TextEscapeAt(const UnicodeString& Text, size_t At) {
  // A sequence is exactly seven units long, and the length test must come first to keep the fixed
  // offsets inside the text.
  if (At + 7 > Text.size() || Text[At] != u'_' || Text[At + 1] != u'x' || Text[At + 6] != u'_') return -1;
  int unit = 0;
  for (size_t i = At + 2; i < At + 6; ++i) {
    int d = EscapedHexDigit(Text[i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

bool IsHighHalf(int u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowHalf(int u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

UnicodeString XlsEscapeText(const UnicodeString& Text) {
  UnicodeString out;
  out.reserve(Text.size());
  // Exactly fits the seven characters of a sequence and the closing null.
  char buf[8];
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    const bool control = (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
    // An underscore that already starts a sequence is escaped itself, or reading back would decode
    // it. "_x0041_" is written as "_x005F_x0041_", which XlsUnescapeText turns back into
    // "_x0041_".
    if (control || (c == u'_' && TextEscapeAt(Text, i) >= 0)) {
      std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
      for (const char* p = buf; *p; ++p) out += static_cast<char16_t>(*p);
    } else {
      out += c;
    }
  }
  return out;
}

UnicodeString XlsUnescapeText(const UnicodeString& Text) {
  if (Text.find(u"_x") == UnicodeString::npos) return Text;
  UnicodeString out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    int unit = TextEscapeAt(Text, i);
    if (unit < 0) {
      out += Text[i++];
      continue;
    }
    // Decoded output is not scanned again, which is what lets an escaped underscore protect the
    // characters after it.
    i += 7;
    if (IsHighHalf(unit)) {
      // A pair may be written as two sequences or as one and a unit.
      int low = TextEscapeAt(Text, i);
      // When no sequence follows, low is -1, which is not a low half, so the next test is tried.
      if (IsLowHalf(low)) {
        out += static_cast<char16_t>(unit);
        out += static_cast<char16_t>(low);
        i += 7;
      } else if (i < Text.size() && IsLowHalf(Text[i])) {
        out += static_cast<char16_t>(unit);
        out += Text[i++];
      } else {
        // A half without its partner is no valid character, so the replacement character stands in
        // for it.
        out += u'\uFFFD';
      }
    } else if (IsLowHalf(unit)) {
      out += u'\uFFFD';
    } else {
      out += static_cast<char16_t>(unit);
    }
  }
  return out;
}

UnicodeString XlsGeneralText(double v) {
  // Catches negative zero as well, which would otherwise print as "-0".
  if (v == 0) return u"0";
  char buf[64];
  // Lowers the precision until the text fits in 11 characters, sign, point and exponent included.
  // One third takes 13 characters at 11 digits and 12 at 10, and settles at 9 digits as
  // 0.333333333.
  for (int prec = 11; prec >= 1; --prec) {
    std::snprintf(buf, sizeof buf, "%.*G", prec, v);
    std::string s = buf;
    auto e = s.find('E');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    std::string out = mant;
    if (e != std::string::npos) {
      int ex = std::atoi(s.c_str() + e + 1);
      std::snprintf(buf, sizeof buf, "E%c%02d", ex < 0 ? '-' : '+', std::abs(ex));
      out += buf;
    }
    if (out.size() <= 11 || prec == 1) {
      UnicodeString u = Utf8ToUnicode(out);
      // The point is swapped for the local separator only now, because the steps above look for
      // '.'.
      for (auto& ch : u)
        if (ch == u'.') ch = FormatSettings.DecimalSeparator;
      return u;
    }
  }
  return u"0";
}

TColor XlsRealColor(TColor Color) { return static_cast<TColor>(ColorToRGB(Color) & 0xFFFFFF); }

namespace {
// The 64 indexed colours of the file format, as RGB.
constexpr std::uint32_t kIndexed[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
}  // namespace

std::uint32_t XlsIndexedRgb(int Index) { return Index >= 0 && Index < 64 ? kIndexed[Index] : 0; }

int XlsNearestColorIndex(TColor Color) {
  auto v = static_cast<std::uint32_t>(XlsRealColor(Color));
  // A TColor keeps red in its low byte while kIndexed keeps it in the high one, so the two are
  // unpacked in opposite orders.
  int r = static_cast<int>(v & 0xFF), g = static_cast<int>((v >> 8) & 0xFF), b = static_cast<int>((v >> 16) & 0xFF);
  int best = 1;
  long long bestD = -1;
  for (int i = 1; i <= 56; ++i) {
    // Results run from 1 to 56, and index 1 sits at entry 8 of the table. Pure red matches entry
    // 10 and gives 3.
    std::uint32_t p = kIndexed[i + 7];
    int pr = static_cast<int>(p >> 16), pg = static_cast<int>((p >> 8) & 0xFF), pb = static_cast<int>(p & 0xFF);
    long long d = 1LL * (r - pr) * (r - pr) + 1LL * (g - pg) * (g - pg) + 1LL * (b - pb) * (b - pb);
    // The strict comparison lets the lower index win where a colour occurs twice: 0x000080 is at
    // 11 and 25, and 11 is returned.
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// ---- Formulas ------------------------------------------------------------------------

UnicodeString XlsShiftFormula(const UnicodeString& F, int Rows, int Cols) {
  UnicodeString out;
  size_t i = 0, n = F.size();
  // The $ and the point belong to names, so "$A$1" stays one token and "1.5" is not split.
  auto isName = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'.' || c == u'$';
  };
  while (i < n) {
    char16_t ch = F[i];
    if (ch == u'"' || ch == u'\'') {  // literal texts and quoted sheet names
      size_t j = i + 1;
      while (j < n && F[j] != ch) ++j;
      // Copied unchanged, with an unclosed quote running to the end of the formula. A doubled
      // quote inside a text simply reads as two quoted pieces in a row.
      out.append(F, i, std::min(n, j + 1) - i);
      i = j + 1;
      continue;
    }
    if (!isName(ch)) {
      out += ch;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && isName(F[j])) ++j;
    UnicodeString tok = F.substr(i, j - i);
    // A name before a bracket is a function: LOG10( would otherwise pass for column LOG, row 10.
    bool call = j < n && F[j] == u'(';
    int r, c;
    if (!call && XlsParseLabel(tok, r, c)) {
      // Which parts are anchored.
      bool colAbs = tok[0] == u'$';
      size_t k = colAbs ? 1 : 0;
      while (k < tok.size() && tok[k] != u'$' && !(tok[k] >= u'0' && tok[k] <= u'9')) ++k;
      bool rowAbs = k < tok.size() && tok[k] == u'$';
      // Anchored parts stay put: "$B3" moved by 2 rows and 1 column becomes "$B5". The sum is made
      // in long long so that a large offset can't overflow before the range check.
      long long nr = rowAbs ? r : static_cast<long long>(r) + Rows;
      long long nc = colAbs ? c : static_cast<long long>(c) + Cols;
      if (nr < 0 || nc < 0 || nr >= XlsMaxRows || nc >= XlsMaxCols) {
        out += u"#REF!";
      } else {
        UnicodeString lab = XlsCellLabel(static_cast<int>(nr), static_cast<int>(nc));
        // Splits the new label where its digits start, so that each $ can go back in front of its
        // own part.
        size_t d = 0;
        while (d < lab.size() && !(lab[d] >= u'0' && lab[d] <= u'9')) ++d;
        out += (colAbs ? u"$" : u"") + lab.substr(0, d) + (rowAbs ? u"$" : u"") + lab.substr(d);
      }
    } else {
      out += tok;
    }
    i = j;
  }
  return out;
}

}  // namespace plat
