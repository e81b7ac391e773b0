// The inspector's drop-down list, painting and scrolling, through real
// input and the pixels of chosen points.

#include <climits>

#include "InspectorFixture.h"
#include "designer/InspectorColors.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;
using plat::Variant;

// Drives the inspector control with simulated clicks, pointer moves and wheel turns, then checks
// row values, list state, scroll offsets and single pixels. A typical test adds rows, selects one
// with ClickRow, opens its list with OpenList, picks an item at ItemPoint and reads the row back.
// The row must be selected first, because the button serves the selected row. Painting is queued,
// so RunUntilIdle has to run between a change and the reading of its pixels. Some tests call the
// control's methods directly where the pointer doesn't matter.
class InspectorView : public InspectorFixture {
 protected:
  // Opens the drop-down of the selected row with its button.
  void OpenList() {
    // The button toggles, so the same call closes a list that is already open; some tests use it
    // for that.
    plat::HeadlessHost::Click(Insp->GetComboPanel(), 7, 5);
    plat::HeadlessHost::RunUntilIdle();
  }
  // The list object exists while it is hidden too, so tests can query or fill it without opening
  // it.
  TPopupListBox* List() { return Insp->GetPopupList(); }
  // A client point of the list's item.
  plat::TPoint ItemPoint(int Index) {
    // The rectangle depends on the list's scroll position, so ask for the point again after
    // changing the top index.
    plat::TRect R = List()->ItemRect(Index);
    return plat::TPoint(R.Left + 30, (R.Top + R.Bottom) / 2);
  }
  // Resolves system colours such as clBtnShadow to the RGB value that a pixel holds; comparing the
  // symbolic constant would fail.
  long long RGB(plat::TColor C) { return static_cast<long long>(plat::ColorToRGB(C)); }
};

// Row 0 is there only to show that a choice made for row 1 leaves its neighbour alone.
TEST_F(InspectorView, BooleanListOffersFalseAndTrueAndAChoiceCommits) {
  Add(u"A", Variant(1), TDataTypes{dtInteger});
  Add(u"Flag", Variant(false), TDataTypes{dtBoolean});
  ClickRow(1);
  ASSERT_TRUE(Insp->GetComboPanel()->GetVisible());
  OpenList();
  ASSERT_TRUE(List()->GetVisible());
  ASSERT_EQ(List()->GetCount(), 2);
  EXPECT_EQ(List()->GetItems()->Get(0), u"False");
  EXPECT_EQ(List()->GetItems()->Get(1), u"True");
  EXPECT_EQ(List()->GetItemIndex(), 0);  // the current value
  // The list lies below the editor, over the value column.
  const plat::TPoint EditorBottom = Insp->GetEditor()->ClientToScreen(plat::TPoint(0, Insp->GetEditor()->GetHeight()));
  // The list is placed in screen coordinates, so the editor's bottom edge has to be converted
  // before comparing.
  EXPECT_EQ(List()->GetTop(), EditorBottom.Y);
  EXPECT_EQ(List()->GetLeft(), Insp->ClientToScreen(plat::TPoint(Insp->GetSplitterPos() + 1, 0)).X);
  // With a client width of 300 and the splitter at 100, the list starts at 101 and is 201 wide, so
  // it ends at 302, two pixels past the client edge.
  EXPECT_EQ(List()->GetWidth(), Insp->GetClientWidth() - Insp->GetSplitterPos() + 1);
  // Hot tracking: the item under the pointer is selected without a click.
  plat::TPoint P = ItemPoint(1);
  plat::HeadlessHost::MouseMove(List(), P.X, P.Y);
  EXPECT_EQ(List()->GetItemIndex(), 1);
  // Leaving the items must keep the last tracked one selected rather than clear the selection.
  plat::HeadlessHost::MouseMove(List(), P.X, List()->GetClientHeight() - 1);  // below the last item
  EXPECT_EQ(List()->GetItemIndex(), 1);
  plat::HeadlessHost::Click(List(), P.X, P.Y);
  EXPECT_FALSE(List()->GetVisible());
  EXPECT_EQ(Insp->GetItemValue(1), u"True");
  EXPECT_EQ(EditorText(), u"True");
  // Exactly one entry: tracking over the items reports nothing, and only the click commits.
  EXPECT_EQ(Modified, std::vector<int>({1}));
  EXPECT_EQ(Insp->GetItemValue(0), u"1");
}

// Closing with the button is a cancel: the list goes away and no modification is reported.
TEST_F(InspectorView, ASecondPressOnTheButtonClosesTheList) {
  Add(u"Flag", Variant(false), TDataTypes{dtBoolean});
  ClickRow(0);
  OpenList();
  ASSERT_TRUE(List()->GetVisible());
  OpenList();
  EXPECT_FALSE(List()->GetVisible());
  EXPECT_TRUE(Modified.empty());
}

TEST_F(InspectorView, ColourListHas42NamesWithSwatches) {
  Add(u"Color", Variant(255), TDataTypes{dtColor});
  ClickRow(0);
  OpenList();
  ASSERT_EQ(List()->GetCount(), 42);
  EXPECT_TRUE(List()->GetColorList());
  EXPECT_EQ(List()->GetItemHeight(), 18);
  EXPECT_EQ(List()->GetItemIndex(), 10);  // clRed
  // 8 rows shown, the rest behind a scroll bar.
  EXPECT_EQ(List()->GetClientHeight() / 18, 8);
  EXPECT_TRUE(plat::GetWindowLong(List()->GetHandle(), plat::GWL_STYLE) & plat::WS_VSCROLL);
  // The swatch of an item that is not selected: its fill, and the black
  // frame on a white list.
  List()->SetItemIndex(-1);
  // Item 10 is selected on opening, which can leave the list scrolled. The items sampled below, 0
  // to 7, are in view only from the top.
  List()->SetTopIndex(0);
  plat::HeadlessHost::RunUntilIdle();
  for (int I : {0, 1, 3, 7}) {
    plat::TRect R = List()->ItemRect(I);
    // The list keeps the order of the colour table, so an item's index is also its index in
    // InspectorColors.
    const plat::TColor Expected = InspectorColors()[static_cast<std::size_t>(I)].Value;
    // Offset 9 is half of the 18-pixel item height. Offset 8 lands inside the swatch and offset 1
    // on its frame.
    EXPECT_EQ(plat::HeadlessHost::PixelAt(List(), R.Left + 8, R.Top + 9), RGB(Expected)) << I;
    EXPECT_EQ(plat::HeadlessHost::PixelAt(List(), R.Left + 1, R.Top + 9), 0) << I;
  }
  // A choice further down.
  List()->SetTopIndex(10);
  plat::HeadlessHost::RunUntilIdle();
  plat::TPoint P = ItemPoint(13);
  plat::HeadlessHost::MouseMove(List(), P.X, P.Y);
  plat::HeadlessHost::Click(List(), P.X, P.Y);
  // The text becomes the colour's name while the value reads back as the number, so both sides of
  // the choice are checked.
  EXPECT_EQ(Insp->GetItemValue(0), u"clBlue");
  EXPECT_EQ(Insp->GetPropValue(0).AsInteger(), static_cast<int>(plat::clBlue));
}

TEST_F(InspectorView, EnumerationListAsksItsOwnerToDraw) {
  plat::TStringList Names;
  // Nine names are one more than the eight rows shown, which forces the scroll bar.
  for (int I = 0; I < 9; ++I) Names.Add(u"Item" + plat::IntToStr(I));
  std::vector<int> Drawn;
  // Height and width come in holding the defaults, 13 and 0, and the handler's changes to them are
  // what the list uses.
  Insp->OnEnumItemHeightWidth = [](plat::TObject*, const UnicodeString& Name, int& H, int& W) {
    EXPECT_EQ(Name, u"Style");
    EXPECT_EQ(H, 13);
    EXPECT_EQ(W, 0);
    H = 20;
    W = 30;
  };
  // The handler paints a 20-pixel block and reports that width back through the last argument.
  Insp->OnDrawEnumItem = [&](plat::TObject* Sender, plat::TCanvas* C, const UnicodeString& Name, TProp* P, int Index,
                             bool, plat::TRect R, int& Width) {
    EXPECT_EQ(Sender, Insp);
    EXPECT_EQ(Name, u"Style");
    EXPECT_EQ(P, Insp->GetProp(0));
    C->GetBrush()->SetColor(plat::clRed);
    C->FillRect(plat::TRect(R.Left, R.Top, R.Left + 20, R.Bottom));
    Width = 20;
    Drawn.push_back(Index);
  };
  // The spaces around the name are deliberate: both handlers expect Style without them.
  Add(u" Style ", Variant(u"Item2"), TDataTypes{dtEnum}, &Names);
  ClickRow(0);
  OpenList();
  ASSERT_EQ(List()->GetCount(), 9);
  EXPECT_EQ(List()->GetItemHeight(), 20);
  EXPECT_EQ(List()->GetClientHeight() / 20, 8);
  EXPECT_TRUE(plat::GetWindowLong(List()->GetHandle(), plat::GWL_STYLE) & plat::WS_VSCROLL);
  EXPECT_FALSE(Drawn.empty());
  plat::TRect R = List()->ItemRect(0);
  // This point lies inside the 20-pixel block, so it is red only if the handler did the painting.
  EXPECT_EQ(plat::HeadlessHost::PixelAt(List(), R.Left + 5, R.Top + 10), RGB(plat::clRed));
  plat::TPoint P = ItemPoint(4);
  plat::HeadlessHost::MouseMove(List(), P.X, P.Y);
  plat::HeadlessHost::Click(List(), P.X, P.Y);
  EXPECT_EQ(Insp->GetItemValue(0), u"Item4");
}

// The owner's answers are limited before use: an item height of INT_MAX becomes 255, and 0 or -5
// becomes 1, while 20 passes unchanged.
TEST_F(InspectorView, ListSizesTheOwnerAnswersAreKeptToWhatAListCanBe) {
  plat::TStringList Names;
  Names.Add(u"Left");
  Names.Add(u"Right");
  Add(u"Align", Variant(u"Left"), TDataTypes{dtEnum}, &Names);
  ClickRow(0);
  struct Case {
    int Height, Width;
    int WantItemHeight;
  } Cases[] = {{INT_MAX, INT_MAX, 255}, {-5, INT_MIN, 1}, {0, -100000, 1}, {20, 30, 20}};
  for (const Case& C : Cases) {
    // Set anew on each pass because it refers to the current case.
    Insp->OnEnumItemHeightWidth = [&](plat::TObject*, const UnicodeString&, int& H, int& W) {
      H = C.Height;
      W = C.Width;
    };
    Insp->ComboBtnClick();
    auto* List = Insp->GetPopupList();
    ASSERT_TRUE(List->GetVisible()) << C.Height;
    EXPECT_EQ(List->GetItemHeight(), C.WantItemHeight) << C.Height;
    // Two items plus a small allowance for borders: at height 255 the list must be between 510 and
    // 514 high, at height 1 between 2 and 6.
    EXPECT_LE(List->GetHeight(), (C.WantItemHeight + 1) * 2 + 2) << C.Height;
    EXPECT_GE(List->GetHeight(), C.WantItemHeight * 2) << C.Height;
    // A huge requested width would push a right-aligned list past the left edge of the screen, so
    // the position is held at 0 or more.
    EXPECT_GE(List->GetLeft(), 0) << C.Height;
    EXPECT_GT(List->GetWidth(), 0) << C.Height;
    EXPECT_LE(List->GetWidth(), 32767) << C.Height;
    Insp->ComboBtnClick();  // closes it
    EXPECT_FALSE(List->GetVisible());
  }
  // A handler that moves the selection away: the list stays shut.
  Add(u"Other", Variant(u"Right"), TDataTypes{dtEnum}, &Names);
  // The handler runs in the middle of opening and deletes the very row the list is for. Opening
  // has to notice this and stop, leaving only the row Other, now at index 0.
  Insp->OnEnumItemHeightWidth = [&](plat::TObject*, const UnicodeString&, int&, int&) { Insp->RemoveItem(0); };
  ClickRow(0);
  Insp->ComboBtnClick();
  EXPECT_FALSE(Insp->GetPopupList()->GetVisible());
  EXPECT_EQ(Insp->GetCount(), 1);
  EXPECT_EQ(Insp->GetItemValue(0), u"Right");
}

TEST_F(InspectorView, ANarrowValueColumnRightAlignsTheList) {
  plat::TStringList Names;
  Names.Add(u"A very long enumeration name that is wider than the value column");
  Add(u"Long", Variant(u"x"), TDataTypes{dtEnum}, &Names);
  // Moving the splitter right shrinks the value column until the long name no longer fits.
  Insp->SetSplitterPos(200);
  ClickRow(0);
  OpenList();
  ASSERT_TRUE(List()->GetVisible());
  const int Width = List()->GetWidth();
  EXPECT_GT(Width, Insp->GetClientWidth() - 200);
  // The right edge stays two pixels past the client edge, as with a list that fits, and the extra
  // width grows to the left.
  EXPECT_EQ(List()->GetLeft(), std::max(0, Insp->ClientToScreen(plat::TPoint(Insp->GetClientWidth() - Width + 2, 0)).X));
  // Near the screen's left edge it stops at 0.
  OpenList();  // closes it
  // The position is worked out on opening, so the list is closed, the form moved partly off
  // screen, and the list opened again.
  Form->SetLeft(-150);
  plat::HeadlessHost::RunUntilIdle();
  ClickRow(0);
  OpenList();
  EXPECT_EQ(List()->GetLeft(), 0);
}

TEST_F(InspectorView, PaintsBoldChangedValuesNavyTextSwatchAndSunkenSelection) {
  // The last argument is the default value. Here it equals the value, so the row is painted plain;
  // the next row holds 6 against a default of 5 and is painted bold.
  Add(u"Same", Variant(5), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(5));
  Add(u"Changed", Variant(6), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(5));
  Add(u"Color", Variant(255), TDataTypes{dtColor}, nullptr, std::nullopt, nullptr, Variant(0));
  Add(u"Picked", Variant(u"x"), TDataTypes{dtString});
  // Selecting the last row keeps the editor and the sunken frame off the rows whose pixels are
  // sampled.
  ClickRow(3);
  const int W = Insp->GetSplitterPos();
  // The colour row's swatch and its black frame.
  EXPECT_EQ(Pixel(W + 2 + 6, RowY(2)), RGB(plat::clRed));
  EXPECT_EQ(Pixel(W + 2, RowY(2)), 0);
  // The splitter lines: shadow at w1 - 1, highlight at w1.
  EXPECT_EQ(Pixel(W - 1, RowY(0)), RGB(plat::clBtnShadow));
  EXPECT_EQ(Pixel(W, RowY(0)), RGB(plat::clBtnHighlight));
  // Navy value text; the changed value is bold (more navy pixels).
  // Text is smoothed: count the clearly blue pixels.
  auto NavyPixels = [&](int Row) {
    int N = 0;
    for (int X = W + 2; X < W + 20; ++X)
      for (int Y = RowY(Row) - 6; Y < RowY(Row) + 6; ++Y) {
        const long long C = Pixel(X, Y);
        // The pixel holds red in its low byte, then green, then blue.
        const int R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
        // Pure navy has blue 128 over red 0. A pixel half blended with white is about 191 over 127
        // and still counts, while a quarter blend, about 223 over 191, does not.
        if (B > R + 40 && B > G + 40) ++N;
      }
    return N;
  };
  const int Same = NavyPixels(0), Changed = NavyPixels(1);
  EXPECT_GT(Same, 0);
  EXPECT_GT(Changed, Same);
  // The selected row: black line just above it, shadow above that.
  const int Top = RowY(3) - 8;
  // RowY gives the middle of a 16-pixel row, so Top is the row's first line, Top - 1 belongs to
  // the row above and Top + 15 is the last line.
  EXPECT_EQ(Pixel(30, Top - 1), 0);
  EXPECT_EQ(Pixel(30, Top - 2), RGB(plat::clBtnShadow));
  EXPECT_EQ(Pixel(0, Top + 4), 0);
  EXPECT_EQ(Pixel(30, Top + 15), RGB(plat::clBtnHighlight));
}

TEST_F(InspectorView, ARowsCaptionShowsAndAnEmptyCaptionShowsTheName) {
  // The last argument is the caption. Names and captions live in two parallel lists, and the
  // caption changes only the displayed one.
  Insp->AddProperty(u"Name1", Variant(1), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(), ssOpen,
                    u"Shown");
  Add(u"Name2", Variant(2), TDataTypes{dtInteger});
  EXPECT_EQ(Insp->GetDisplayItems()->Get(0), u"Shown");
  EXPECT_EQ(Insp->GetDisplayItems()->Get(1), u"Name2");
  EXPECT_EQ(Insp->GetItems()->Get(0), u"Name1");
}

TEST_F(InspectorView, ItemsAssignmentCopiesRowsWithTheirCaptions) {
  // These rows must be replaced, not added to. The source also has three, so the checks on
  // captions and values show that the swap took place.
  AddIntegerRows(3);
  plat::TStringList Source;
  TProp A(Variant(7), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(0), ssOpen);
  TProp B(Variant(true), TDataTypes{dtBoolean}, nullptr, std::nullopt, nullptr, Variant(false), ssOpen);
  Source.AddObject(u"Seven", &A);
  Source.AddObject(u"Flag", &B);
  // An entry with no TProp attached still becomes a row, with an empty value.
  Source.Add(u"Bare");
  Insp->SetItems(&Source);
  ASSERT_EQ(Insp->GetCount(), 3);
  ASSERT_EQ(Insp->GetDisplayItems()->GetCount(), 3);
  EXPECT_EQ(Insp->GetDisplayItems()->Get(1), u"Flag");
  EXPECT_NE(Insp->GetProp(0), &A);  // a copy, owned by the inspector
  EXPECT_EQ(Insp->GetPropValue(0).AsInteger(), 7);
  EXPECT_EQ(Insp->GetItemValue(2), u"");
  EXPECT_EQ(Insp->GetItemIndex(), 0);
  A.Text = u"8";  // the source's rows stay the caller's
  EXPECT_EQ(Insp->GetPropValue(0).AsInteger(), 7);
}

TEST_F(InspectorView, AssigningItsOwnItemsKeepsEveryRow) {
  AddIntegerRows(4);
  // Source and target are the same list here, so clearing the target before copying would lose
  // every row.
  Insp->SetItems(Insp->GetItems());
  ASSERT_EQ(Insp->GetCount(), 4);
  ASSERT_EQ(Insp->GetDisplayItems()->GetCount(), 4);
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(Insp->GetItems()->Get(I), u"R" + plat::IntToStr(I));
    EXPECT_EQ(Insp->GetPropValue(I).AsInteger(), I);
  }
  EXPECT_EQ(Insp->GetItemIndex(), 0);
}

TEST_F(InspectorView, InsertAndRemoveKeepTheSelectedRow) {
  AddIntegerRows(4);
  ClickRow(2);
  // The selected R2 moves from index 2 to 3, and the selection has to move with it. Looking the
  // name up through the index checks this without fixing a number.
  Insp->InsertProperty(1, u"New", Variant(100), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(),
                       ssOpen, u"");
  EXPECT_EQ(Insp->GetItems()->Get(Insp->GetItemIndex()), u"R2");
  // An index past the end appends.
  Insp->InsertProperty(99, u"Last", Variant(5), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(),
                       ssOpen, u"");
  EXPECT_EQ(Insp->GetItems()->Get(Insp->GetCount() - 1), u"Last");
  Insp->RemoveItem(0);
  EXPECT_EQ(Insp->GetItems()->Get(Insp->GetItemIndex()), u"R2");
  // Removing the selected row leaves the index in place, so the row that followed, R3, becomes the
  // selected one.
  Insp->RemoveItem(Insp->GetItemIndex());
  EXPECT_EQ(Insp->GetItems()->Get(Insp->GetItemIndex()), u"R3");
  Insp->RemoveItem(Insp->GetCount() - 1);
  Insp->SetItemIndex(Insp->GetCount() - 1);
  // With the last row selected and removed, no row follows, so the selection steps back to the new
  // last row.
  Insp->RemoveItem(Insp->GetCount() - 1);
  EXPECT_EQ(Insp->GetItemIndex(), Insp->GetCount() - 1);
  EXPECT_EQ(Insp->GetDisplayItems()->GetCount(), Insp->GetCount());
  // Indexes out of range are ignored, and the two lists keep equal lengths.
  Insp->RemoveItem(99);
  Insp->RemoveItem(-1);
  EXPECT_EQ(Insp->GetDisplayItems()->GetCount(), Insp->GetCount());
}

TEST_F(InspectorView, ScrollingPaintsOnlyTheRowsInView) {
  AddIntegerRows(200);
  // Rounded up, so a row that is only partly visible counts as in view.
  const int InView = (Insp->GetClientHeight() + 15) / 16;
  // Rows are 16 pixels high and the offset is in pixels: 200 rows make 3200, less the visible
  // height.
  EXPECT_EQ(Insp->GetScrollRange(), 200 * 16 - Insp->GetClientHeight());
  Insp->ScrollMessage(plat::SB_PAGEDOWN, 0);
  // One page is 18 whole rows, 288 pixels.
  EXPECT_EQ(Insp->GetScrollPosition(), 18 * 16);
  const long long Before = Insp->GetRowsPainted();
  Insp->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  const long long Painted = Insp->GetRowsPainted() - Before;
  // The counter grows with each row painted, so the difference shows that a full repaint touches
  // about one screenful, not all 200 rows.
  EXPECT_LE(Painted, InView + 3);
  EXPECT_GE(Painted, InView);
  Insp->ScrollMessage(plat::SB_BOTTOM, 0);
  EXPECT_EQ(Insp->GetScrollPosition(), Insp->GetScrollRange());
  EXPECT_EQ(Insp->LastPaintedRow(), 199);
  // Already at the end, so a further step must not pass the range.
  Insp->ScrollMessage(plat::SB_LINEDOWN, 0);
  EXPECT_EQ(Insp->GetScrollPosition(), Insp->GetScrollRange());
  Insp->ScrollMessage(plat::SB_TOP, 0);
  EXPECT_EQ(Insp->FirstPaintedRow(), 0);
  // Moving the selection within the view repaints the two rows' bands only.
  Insp->SetItemIndex(3);
  plat::HeadlessHost::RunUntilIdle();
  // Points across a row: the frame lines, the caption, the splitter and
  // the value, at the row's top, middle and bottom.
  auto Strip = [&](int Row) {
    plat::HeadlessHost::RunUntilIdle();
    std::vector<long long> P;
    const int W = Insp->GetSplitterPos();
    // Thirteen columns by five lines, 65 points per row, enough to catch a change in frame,
    // caption, splitter or value.
    for (int X : {0, 1, 16, 20, 24, 30, W - 1, W, W + 1, W + 4, W + 8, W + 12, Insp->GetClientWidth() - 2})
      for (int Y : {RowY(Row) - 8, RowY(Row) - 7, RowY(Row) - 2, RowY(Row), RowY(Row) + 7})
        P.push_back(plat::HeadlessHost::PixelAt(Insp, X, Y));
    return P;
  };
  // Taken while row 3 is selected; both strips are the reference for the comparisons below.
  const auto Row10 = Strip(10), Row3 = Strip(3);
  const long long BeforeMove = Insp->GetRowsPainted();
  Insp->SetItemIndex(4);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_LE(Insp->GetRowsPainted() - BeforeMove, 4);
  EXPECT_EQ(Strip(10), Row10);  // the rows not repainted show as before
  EXPECT_NE(Strip(3), Row3);    // the row left lost its sunken frame
  Insp->SetItemIndex(3);
  plat::HeadlessHost::RunUntilIdle();
  // Selecting the row again must restore the same pixels, so partial repainting leaves no traces
  // behind.
  EXPECT_EQ(Strip(3), Row3);
  // Selecting a row below the view scrolls it in.
  Insp->SetItemIndex(50);
  // RowY + 8 is the row's bottom edge, which must lie within the client area.
  EXPECT_GE(RowY(50) + 8, 0);
  EXPECT_LE(RowY(50) + 8, Insp->GetClientHeight());
}

TEST_F(InspectorView, TheWheelScrollsTheControlAndTheOpenList) {
  AddIntegerRows(60);
  plat::TStringList Names;
  for (int I = 0; I < 20; ++I) Names.Add(u"N" + plat::IntToStr(I));
  Insp->InsertProperty(0, u"Pick", Variant(u"N0"), TDataTypes{dtEnum}, &Names, std::nullopt, nullptr, Variant(),
                       ssOpen, u"");
  ClickRow(1);
  plat::HeadlessHost::Wheel(Insp, 30, 30, -2);  // down two notches, to the focused editor
  // Each notch scrolls one 16-pixel row, so two notches give 32.
  EXPECT_EQ(Insp->GetScrollPosition(), 32);
  plat::HeadlessHost::Wheel(Insp, 30, 30, 1);
  EXPECT_EQ(Insp->GetScrollPosition(), 16);
  // At offset 16 row 0 is scrolled out of view and could not be clicked.
  Insp->ScrollMessage(plat::SB_TOP, 0);
  ClickRow(0);
  OpenList();
  ASSERT_TRUE(List()->GetVisible());
  // The wheel is still aimed at the inspector, but an open list takes it: the list moves by one
  // item and the rows stay put.
  plat::HeadlessHost::Wheel(Insp, 30, 30, -1);
  EXPECT_EQ(List()->GetTopIndex(), 1);
  EXPECT_EQ(Insp->GetScrollPosition(), 0);
}

TEST_F(InspectorView, BothButtonsShareTheSlotAndTheEditorIs30Narrower) {
  plat::TStringList Names;
  Names.Add(u"a");
  Add(u"Plain", Variant(1), TDataTypes{dtInteger});
  Add(u"Both", Variant(u"a"), TDataTypes{dtEnum, dtHasEditor}, &Names, std::nullopt, [](plat::TObject*) {});
  ClickRow(0);
  // A row without buttons gives the full editor width to compare against.
  const int Plain = Insp->GetEditor()->GetWidth();
  ClickRow(1);
  EXPECT_EQ(Insp->GetEditor()->GetWidth(), Plain - 30);
  EXPECT_TRUE(Insp->GetEditPanel()->GetVisible());
  EXPECT_TRUE(Insp->GetComboPanel()->GetVisible());
  // Equal left edges mean the two buttons stand one above the other in one slot, so the editor
  // gives up 30 pixels only once.
  EXPECT_EQ(Insp->GetEditPanel()->GetLeft(), Insp->GetComboPanel()->GetLeft());
}

TEST_F(InspectorView, ColourItemsSwatchNamesNumbersAndOtherTexts) {
  // The list on its own, as the inspector fills it (over a row's editor).
  Add(u"Any", Variant(1), TDataTypes{dtInteger});
  ClickRow(0);
  TPopupListBox* L = List();
  L->SetColorList(true);
  L->SetItemHeight(18);
  // One text of each sort: a colour name, a number, a text that is no colour, and a name in
  // another case. The number 255 gives red, the unknown text a white swatch, and the upper-case
  // name still gives green.
  for (const char16_t* T : {u"clNone", u"255", u"no colour", u"CLGREEN"}) L->GetItems()->Add(T);
  L->SetBounds(300, 300, 150, 4 * 18 + 2);
  L->SetVisible(true);
  plat::HeadlessHost::RunUntilIdle();
  struct Case {
    int Item;
    plat::TColor Fill;
  } Cases[] = {{0, plat::clNone}, {1, plat::clRed}, {2, plat::clWhite}, {3, plat::clGreen}};
  for (const Case& C : Cases) {
    plat::TRect R = L->ItemRect(C.Item);
    EXPECT_EQ(plat::HeadlessHost::PixelAt(L, R.Left + 8, R.Top + 9), RGB(C.Fill)) << C.Item;
    EXPECT_EQ(plat::HeadlessHost::PixelAt(L, R.Left + 1, R.Top + 9), 0) << C.Item;  // black frame on white
  }
  // Without a linked row the owner is not asked to draw.
  int Asked = 0;
  Insp->OnDrawEnumItem = [&](plat::TObject*, plat::TCanvas*, const UnicodeString&, TProp*, int, bool, plat::TRect,
                             int&) { ++Asked; };
  // Turning the colour mode off leaves plain items, the sort an owner could be asked to draw.
  L->SetColorList(false);
  L->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Asked, 0);
  L->SetVisible(false);
}

TEST_F(InspectorView, PaintBoxCallsItsPaintEvent) {
  auto* Box = new TPaintBox(Form);
  Box->SetParent(Form);
  Box->SetBounds(0, 310, 50, 50);
  int Painted = 0;
  Box->OnPaint = [&](plat::TObject* Sender) {
    EXPECT_EQ(Sender, Box);
    Box->GetCanvas()->GetBrush()->SetColor(plat::clRed);
    Box->GetCanvas()->FillRect(plat::TRect(0, 0, 50, 50));
    ++Painted;
  };
  Box->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  // Only a lower bound, since the window may be painted more than once.
  EXPECT_GT(Painted, 0);
  EXPECT_EQ(plat::HeadlessHost::PixelAt(Box, 25, 25), RGB(plat::clRed));
}

}  // namespace
}  // namespace velt::testing
