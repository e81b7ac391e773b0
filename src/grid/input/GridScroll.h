#pragma once
// TGridScroll: the grid's scroll-bar state and the steps of a scroll
// message. It keeps which bars the last range showed, whether a range
// update or a scroll is running, the bar a message is for, whether the
// last scroll ended, and the positions a bookmark restores; its steps
// read the thumb's track position, tell whether the last column (row) is
// fully in view, set a position (extending the range to reach it) and
// snap a position to a column (row) start. The grid owns it and befriends
// it; the grid's ScrollMessage (input/ScrollMessages.cpp) and scroll range
// (GridView.cpp) use it.

namespace plat {
struct TMessage;
struct TPoint;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;

class TGridScroll {
 public:
  explicit TGridScroll(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TGridScroll(const TGridScroll&) = delete;
  TGridScroll& operator=(const TGridScroll&) = delete;

  // The thumb's track position of the bar in FKind (the message's when the
  // bar does not tell).
  int ThumbPosition(const plat::TMessage& Message);
  // Whether the last column (row) is fully in view; never on invoice grids.
  bool ScrollAtEnd();
  // Sets the position of the bar in FKind, extending its range to reach Pos.
  void ScrollSetForward(int Pos);
  // Pos moved so that a column (row) starts at the scrolling area's edge;
  // with ToEnd so that the last one shows whole.
  int ScrollSnap(int Pos, bool ToEnd);
  // UpdateScrollRange with the grid's InUpdate set: the scroll messages it
  // causes leave the focus look alone; false when a handler freed the grid.
  bool UpdateScrollRangeInUpdate();
  // Both bars back to the origin after the frozen band changed.
  void ResetScrollForFrozen();
  // The row (column) a line step down (up) scrolls by; -1 for none.
  int NextStepIndex(bool Rows) const;
  int UpStepIndex(bool Rows) const;
  // Scrolls row (column) Index to the scrolling area's top (left) edge.
  void ScrollToEdge(int Index, bool Vertical);
  // One line of the wheel over the bar under MousePos; false while editing
  // or painting.
  bool WheelScroll(const plat::TPoint& MousePos, bool Down);

  // Whether the last range showed the horizontal (vertical) bar.
  bool FShowW = false, FShowH = false;
  // Set while the bars take a new range (FShowCelling: while their
  // positions are synced, which no range update interrupts).
  bool FShowCelling = false;
  bool FUpdateScroll = false;
  // The bar of the message in progress.
  int FKind = 1;  // SB_VERT
  // Set while WMScroll runs.
  bool FInScroll = false;
  // Set once a scroll ended (SB_ENDSCROLL).
  bool FUpdateShowCell = false;
  // The positions SaveBookmark keeps for RestoreBookmark.
  int FOldVertBookmark = 0, FOldHorzBookmark = 0;

 private:
  TCustomVeltGrid& FGrid;
};

}  // namespace velt
