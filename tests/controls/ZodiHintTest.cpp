// The balloon hint window and the component that styles every hint.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/Velt_Hint.h"
#include "foundation/GridDrawing.h"
#include "platform/classes/Filer.h"
#include "platform/gdi/Gdi.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Forms.h"

using namespace plat;
using namespace velt;

namespace {

// A control that records what reaches it.
class Probe : public TCustomControl {
 public:
  Probe(TComponent* owner, int x) : TCustomControl(owner) {
    SetBounds(x, 10, 100, 80);
    SetTabStop(true);
  }
  std::vector<std::string> log;

 protected:
  void Paint() override {
    GetCanvas()->GetBrush()->SetColor(clWhite);
    GetCanvas()->FillRect(GetClientRect());
  }
  // The entry is logged before the inherited handling runs, so the log keeps the order of arrival.
  // Numbers are the decimal WParam: 'A' gives "key 65" and 'b' gives "char 98".
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_KEYDOWN: log.push_back("key " + std::to_string(m.WParam)); break;
      case WM_CHAR: log.push_back("char " + std::to_string(m.WParam)); break;
      case WM_LBUTTONDOWN: log.push_back("button"); break;
      case WM_MOUSEWHEEL: log.push_back("wheel"); break;
      case WM_MOUSEMOVE: log.push_back("move"); break;
    }
    TCustomControl::Dispatch(m);
  }
};

// Each test starts with a shown form, two controls side by side with the focus on the left one,
// and a separate hint with no owner. The tests call ActivateHintPos on that hint, pump messages
// with RunUntilIdle, and read the bounds, the pixels or the count in cancels. Time is the test
// clock's, so waits can be compared exactly.
class ZodiHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    // Some tests set a narrower work area, which would change where later hints are placed. It is
    // reset before and after each test.
    SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0);
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    a = new Probe(form, 10);
    a->SetParent(form);
    b = new Probe(form, 150);
    b->SetParent(form);
    form->Show();
    a->SetFocus();
    HeadlessHost::RunUntilIdle();
    // CursorMargin depends on the current cursor, and the placement numbers below count on the
    // arrow's 20 pixels.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    hint = new TZodiHint(nullptr);
    // Counts the hides that ran through the timed loop. A CancelHint with no such loop running
    // leaves it at 0.
    hint->OnCancelHint = [this](TObject*) { ++cancels; };
  }
  void TearDown() override {
    // The hint has no owner, so it is freed here. One test frees it earlier and sets the pointer
    // to null, which makes this delete do nothing.
    delete hint;
    // The application must let go of the form before it is deleted. The probes and a TVeltHint
    // made by UseVeltHint are owned by the form and go with it.
    Application->SetMainForm(nullptr);
    delete form;
    HeadlessHost::RunUntilIdle();
    SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0);
    // A TVeltHint changes HintWindowClass for the whole program, and the change outlives the
    // component. The class is put back while hints are off, so that turning them on again makes a
    // plain THintWindow for the next test.
    Application->SetShowHint(false);
    HintWindowClass = &MakeHintWindow<THintWindow>;
    Application->SetShowHint(true);
    ResetWindowSystem();
  }
  // HandleAllocated is tested first, so GetHandle isn't asked of a hint that has no window yet;
  // asking could create one.
  bool Shown() { return hint->HandleAllocated() && IsWindowVisible(hint->GetHandle()); }
  TRect Bounds() { return hint->GetBoundsRect(); }
  // A TVeltHint on the main form.
  TVeltHint* UseVeltHint() {
    // FindVeltHint looks the component up through the main form, so the form must be set as such
    // for its settings to count. The form owns the new component; a test may also delete it
    // sooner.
    Application->SetMainForm(form);
    return new TVeltHint(form);
  }
  // The colour of the hint at a window point (0x00BBGGRR), -1 outside it.
  long long HintPixel(int x, int y) { return HeadlessHost::PixelAt(hint, x, y); }

  TForm* form = nullptr;
  Probe* a = nullptr;
  Probe* b = nullptr;
  TZodiHint* hint = nullptr;
  int cancels = 0;
};

// With the hint's default style the number of lines picks the look: this text gives a rectangle,
// the two-line text below a balloon.
const UnicodeString kOneLine = u"Cell hint";
const UnicodeString kTwoLines = u"First line\r\nSecond line";

// ---- Placement ---------------------------------------------------------------

TEST_F(ZodiHintTest, EachDirectionPlacesTheHintAsItsRowOfTheTableSays) {
  // The point lies far enough from the screen's edges for each direction to fit, so no row is
  // turned round or pushed back inside. For a balloon with hdDownRight the window's left is 600 -
  // 16 = 584 and its top 500 + 20 + 10 - 16 = 514.
  const TPoint p(600, 500);
  const int c = TZodiHint::CursorMargin();
  ASSERT_EQ(c, 20) << "the arrow's lowest row below its hot spot";
  struct Case {
    bool balloon;
    THintDirection dir;
    // The window's left and top from the text rectangle's size.
    std::function<TPoint(int W, int H)> topLeft;
  } cases[] = {
      {true, hdUpLeft, [&](int W, int H) { return TPoint(p.X - (W - 5), p.Y - 6 - H - c); }},
      {true, hdUpRight, [&](int, int H) { return TPoint(p.X - 25, p.Y - 6 - H - c); }},
      {true, hdDownLeft, [&](int W, int) { return TPoint(p.X - (W - 16), p.Y + c + 10 - 16); }},
      {true, hdDownRight, [&](int, int) { return TPoint(p.X - 16, p.Y + c + 10 - 16); }},
      {false, hdUpLeft, [&](int W, int H) { return TPoint(p.X - (W + 10), p.Y - 15 - H); }},
      {false, hdUpRight, [&](int, int H) { return TPoint(p.X - 10, p.Y - 15 - H); }},
      {false, hdDownLeft, [&](int W, int) { return TPoint(p.X - W, p.Y + c); }},
      {false, hdDownRight, [&](int, int) { return TPoint(p.X, p.Y + c); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.balloon) + " " + std::to_string(k.dir));
    hint->SetDirection(k.dir);
    hint->ActivateHintPos(k.balloon ? kTwoLines : kOneLine, p, 0);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(hint->GetShownDirection(), k.dir);
    EXPECT_EQ(hint->GetShownBalloon(), k.balloon);
    TRect r = Bounds();
    // A balloon's window is 16 rows higher than its text rectangle, because the pointer stands in
    // a band of its own. The table's formulas use the height without that band.
    const int W = r.Width(), H = r.Height() - (k.balloon ? 16 : 0);
    EXPECT_EQ(r.TopLeft(), k.topLeft(W, H));
    // Measured again on the hint's own picture canvas, which still has the font of the showing, so
    // the sizes can be compared without fixed font metrics.
    TRect measured = TZodiHint::MeasureHintText(hint->GetPicture()->GetCanvas(), hint->GetCaption(), 0, 0, k.balloon);
    EXPECT_EQ(W, measured.Width());
    EXPECT_EQ(H, measured.Height());
  }
}

TEST_F(ZodiHintTest, TheDirectionGivesWayWhereThereIsNoRoom) {
  // The table asks about a hint of 100 x 50. At (500, 30) the room above is 30 - 10 = 20, less
  // than 50, so the hint goes below. At x 895 a rectangle would end at 995, past 990; a balloon
  // starts 16 further left and ends at 979.
  const TRect work(0, 0, 1000, 800);  // less 10 on each side: 10..990, 10..790
  struct Case {
    THintDirection preferred;
    TPoint pos;
    bool balloon;
    THintDirection expected;
  } cases[] = {
      {hdUpLeft, {500, 400}, false, hdUpLeft},       // room everywhere
      {hdUpLeft, {500, 30}, false, hdDownRight},     // near the top: below, to the right
      {hdUpLeft, {500, 30}, true, hdDownRight},
      {hdDownRight, {980, 400}, false, hdUpLeft},    // near the right edge: to the left
      {hdDownRight, {980, 790}, true, hdUpLeft},     // bottom right corner
      {hdDownLeft, {20, 790}, false, hdUpRight},     // bottom left corner
      {hdDownLeft, {20, 400}, false, hdUpRight},     // no room to the left, room above
      {hdDownRight, {895, 400}, true, hdDownRight},  // the pointer band makes the room
      {hdDownRight, {895, 400}, false, hdUpLeft},
      {hdUpRight, {500, 65}, false, hdUpRight},      // 50 + 0 < 65 - 10
      {hdUpRight, {500, 65}, true, hdDownRight},     // 50 + 16 is not
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.pos.X) + "," + std::to_string(k.pos.Y) + (k.balloon ? " balloon" : ""));
    hint->SetDirection(k.preferred);
    // The direction is asked for directly with a fixed size, so no window is shown and the results
    // don't depend on the font.
    EXPECT_EQ(hint->GetHintDirection(work, 100, 50, k.pos, k.balloon), k.expected);
  }
}

TEST_F(ZodiHintTest, AHintStaysInsideTheWorkArea) {
  TRect work(50, 40, 450, 340);
  SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0);
  // Near the top the balloon points up from below the point; near the
  // right edge it extends to the left.
  hint->SetDirection(hdUpLeft);
  hint->ActivateHintPos(kTwoLines, TPoint(200, 45), 0);
  // Just 5 pixels lie between the point and the top of the work area, so the hint has to go below.
  // Either side is accepted, because it is the vertical choice that is checked here.
  EXPECT_TRUE(hint->GetShownDirection() == hdDownLeft || hint->GetShownDirection() == hdDownRight);
  hint->SetDirection(hdDownRight);
  hint->ActivateHintPos(kTwoLines, TPoint(440, 150), 0);
  // The point is 10 pixels from the right edge, which is exactly the margin kept free, so there is
  // no room to the right and both left directions are accepted.
  EXPECT_TRUE(hint->GetShownDirection() == hdUpLeft || hint->GetShownDirection() == hdDownLeft);
  EXPECT_LT(Bounds().Left, 440 - 20);
  EXPECT_LE(Bounds().Right, work.Right);
  // Larger than the work area: the right and bottom edges lie on its edges.
  UnicodeString big;
  for (int i = 0; i < 40; ++i)
    big += u"A rather long line of hint text that is wider than the area, and then some more of it\r\n";
  hint->ActivateHintPos(big, TPoint(200, 200), 0);
  TRect r = Bounds();
  // These two checks make sure the text really is too large; without them the edge checks below
  // could pass for a hint that fits.
  EXPECT_GT(r.Width(), work.Width());
  EXPECT_GT(r.Height(), work.Height());
  EXPECT_EQ(r.Right, work.Right);
  EXPECT_EQ(r.Bottom, work.Bottom);
}

TEST_F(ZodiHintTest, AHintOverAWorkAreaEdgeMovesBackInside) {
  TRect work(100, 80, 700, 500);
  SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0);
  const int c = TZodiHint::CursorMargin();
  // The size of the texts, from a first showing.
  hint->SetHintStyle(hsNormal);
  hint->ActivateHintPos(kOneLine, TPoint(400, 300), 0);
  // The top and bottom cases need the rectangle's exact height, to choose a point where the room
  // is enough by a single pixel.
  const int rectH = Bounds().Height();
  struct Case {
    const char* edge;
    THintStyle style;
    THintDirection preferred;
    TPoint pos;
    std::function<bool(const TRect&)> inside;  // the edge the hint ends on
  } cases[] = {
      // A balloon's pointer stands 16 pixels in from its left edge.
      {"left", hsZodiHint, hdDownRight, {work.Left + 5, 300}, [&](const TRect& r) { return r.Left == work.Left; }},
      // Room above by one pixel: the rectangle's 15-pixel lift takes it past the top.
      {"top", hsNormal, hdUpRight, {400, work.Top + 10 + rectH + 1}, [&](const TRect& r) { return r.Top == work.Top; }},
      // A balloon to the left of the point reaches 16 pixels right of it.
      {"right", hsZodiHint, hdDownRight, {work.Right - 5, 300},
       [&](const TRect& r) { return r.Right == work.Right; }},
      // Room below by one pixel: the cursor's height takes it past the bottom.
      {"bottom", hsNormal, hdDownRight, {400, work.Bottom - 10 - rectH - 1},
       [&](const TRect& r) { return r.Bottom == work.Bottom && c > 10; }},
  };
  // The direction has room by the 10-pixel margin, yet the final offset crosses the edge. Top: the
  // point is at 91 + rectH, and lifting by 15 + rectH gives 76, which is moved to 80. Bottom: the
  // point is at 489 - rectH, and adding 20 + rectH gives 509, which is moved to 500. Left: 105 -
  // 16 = 89 is moved to 100.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.edge);
    hint->SetHintStyle(k.style);
    hint->SetDirection(k.preferred);
    hint->ActivateHintPos(kOneLine, k.pos, 0);
    EXPECT_TRUE(k.inside(Bounds())) << Bounds().Left << "," << Bounds().Top << "," << Bounds().Right << ","
                                    << Bounds().Bottom;
  }
}

// ---- Measuring and drawing -------------------------------------------------------

TEST_F(ZodiHintTest, OneLineIsARectangleAndTwoLinesABalloonOfAtLeastFiftyByThirtyFive) {
  hint->ActivateHintPos(u"x", TPoint(600, 500), 0);
  EXPECT_FALSE(hint->GetShownBalloon());
  TCanvas* c = hint->GetPicture()->GetCanvas();
  // A rectangle adds 12 pixels to the text's width and 8 to its height.
  EXPECT_EQ(Bounds().Width(), CanvasTextWidth(c, u"x") + 12);
  EXPECT_EQ(Bounds().Height(), CanvasTextHeight(c, u"x") + 8);
  hint->ActivateHintPos(u"x\r\ny", TPoint(600, 500), 0);
  EXPECT_TRUE(hint->GetShownBalloon());
  EXPECT_EQ(Bounds().Width(), 50);
  EXPECT_EQ(Bounds().Height(), std::max(2 * CanvasTextHeight(c, u"x") + 18, 35) + 16) << "the pointer band";
  EXPECT_EQ(TZodiHint::MeasureHintText(c, u"x", 0, 0, true), TRect(0, 0, 50, 35)) << "at least 50 x 35";
  // The picture the hint is drawn on has one row more than the window.
  EXPECT_EQ(hint->GetPicture()->GetHeight(), Bounds().Height() + 1);
  // hsNormal keeps rectangles, hsZodiHint makes balloons of one line.
  hint->SetHintStyle(hsNormal);
  // The style overrides the line count both ways: two lines stay a rectangle here, and one line
  // becomes a balloon below.
  hint->ActivateHintPos(u"x\r\ny", TPoint(600, 500), 0);
  EXPECT_FALSE(hint->GetShownBalloon());
  hint->SetHintStyle(hsZodiHint);
  hint->ActivateHintPos(u"x", TPoint(600, 500), 0);
  EXPECT_TRUE(hint->GetShownBalloon());
}

TEST_F(ZodiHintTest, EmptyLinesAddNoHeightToATextBlockButMoveTheLinesAfterThem) {
  TBitmap bmp;
  bmp.SetSize(200, 100);
  TCanvas* c = bmp.GetCanvas();
  c->GetFont()->SetName(u"Tahoma");
  c->GetFont()->SetSize(8);
  const int lh = CanvasTextHeight(c, u"a");
  const TRect bounds(0, 0, 200, 100);
  TRect block = TZodiHint::GetTextRect(c, u"a\r\n\r\nbb", bounds, taLeftJustify, TVAlignMent::vtaTopJustify);
  // Of the three lines the middle one is empty, so two line heights are counted and the wider of
  // "a" and "bb" sets the width.
  EXPECT_EQ(block.Height(), 2 * lh);
  EXPECT_EQ(block.Width(), CanvasTextWidth(c, u"bb"));
  // Text aligned to the top starts 3 pixels down; aligned to the bottom it ends 1 pixel above the
  // edge, as the table below expects.
  EXPECT_EQ(block.Top, 3);
  struct Case {
    TAlignment h;
    TVAlignMent v;
    TPoint topLeft;
  } cases[] = {
      {taLeftJustify, TVAlignMent::vtaTopJustify, {0, 3}},
      {taRightJustify, TVAlignMent::vtaBottomJustify, {200 - block.Width(), 100 - 2 * lh - 1}},
      {taCenter, TVAlignMent::vtaCenter, {(200 - block.Width()) / 2, (100 - 2 * lh) / 2}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(TZodiHint::GetTextRect(c, u"a\r\n\r\nbb", bounds, k.h, k.v).TopLeft(), k.topLeft);
  // Drawn, the empty line still takes a line's height: the last line lies
  // one line lower than without it.
  auto lowestInk = [&](const UnicodeString& text) {
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(bounds);
    c->GetBrush()->SetStyle(bsClear);
    hint->DrawHintText(c, TRect(0, 0, 200, 100), text, false);
    for (int y = 99; y >= 0; --y)
      for (int x = 0; x < 200; ++x)
        if (c->GetPixel(x, y) != clWhite) return y;
    return -1;
  };
  // Both texts end in the same "bb", so the difference between the lowest rows is purely the
  // offset of that line.
  EXPECT_EQ(lowestInk(u"a\r\n\r\nbb") - lowestInk(u"a\r\nbb"), lh);
}

TEST_F(ZodiHintTest, APictureStandsAtTheTopLeftWithTheTextBesideAndBelowIt) {
  TBitmap pic;
  pic.SetSize(20, 40);
  pic.GetCanvas()->GetBrush()->SetColor(clWhite);
  pic.GetCanvas()->FillRect(TRect(0, 0, 20, 40));
  pic.GetCanvas()->GetBrush()->SetColor(clRed);
  // A red block of 16 x 36 inside a white frame 2 pixels wide: the frame's corner supplies the
  // transparent colour, and the red shows where the picture is drawn.
  pic.GetCanvas()->FillRect(TRect(2, 2, 18, 38));
  hint->SetGraphic(&pic);
  EXPECT_TRUE(hint->GetGraphic()->GetTransparent()) << "its top-left pixel is the transparent colour";
  hint->SetHintStyle(hsNormal);
  hint->SetDirection(hdDownRight);
  hint->ActivateHintPos(u"ab\r\ncd", TPoint(600, 500), 0);
  TCanvas* c = hint->GetPicture()->GetCanvas();
  const int lh = CanvasTextHeight(c, u"ab");
  // Measured: the first line is as wide as picture, gap and text; the
  // picture is higher than the two lines.
  EXPECT_EQ(Bounds().Width(), CanvasTextWidth(c, u"ab") + 20 + 6 + 12);
  EXPECT_EQ(Bounds().Height(), std::max(2 * lh + 6, 40) + 8);
  // The picture at (6, 6); its white corner lets the hint show through.
  EXPECT_EQ(HintPixel(6 + 5, 6 + 5), 0x0000FF);
  EXPECT_EQ(HintPixel(6, 6), static_cast<long long>(ColorToRGB(clInfoBk)));
  // Both lines lie beside the picture: no ink below it, left of the text.
  for (int y = 6 + 40; y < Bounds().Height() - 1; ++y)
    for (int x = 1; x < 6 + 20 + 6; ++x) ASSERT_EQ(HintPixel(x, y), static_cast<long long>(ColorToRGB(clInfoBk)));
  // Many lines: those after the picture's bottom go below it, from the left.
  hint->ActivateHintPos(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", TPoint(600, 500), 0);
  bool inkBelowLeft = false;
  // Columns 6 to 25 lie under the picture, so ink there can come just from lines that have moved
  // back to the left edge.
  for (int y = 6 + 40; y < Bounds().Height() - 1 && !inkBelowLeft; ++y)
    for (int x = 6; x < 6 + 20; ++x)
      if (HintPixel(x, y) != static_cast<long long>(ColorToRGB(clInfoBk))) inkBelowLeft = true;
  EXPECT_TRUE(inkBelowLeft);
}

TEST_F(ZodiHintTest, AnEmptyPictureIsLeftAlone) {
  TBitmap empty;
  hint->SetGraphic(&empty);
  // An empty bitmap has no corner pixel to take a colour from, so it must not be made transparent,
  // and the hint shows as if it had no picture.
  EXPECT_FALSE(hint->GetGraphic()->GetTransparent());
  hint->ActivateHintPos(kOneLine, TPoint(600, 500), 0);
  EXPECT_TRUE(Shown());
}

// ---- The shape --------------------------------------------------------------------

TEST_F(ZodiHintTest, TheBalloonIsCutOutAlongItsOutlineAndPointer) {
  hint->SetDirection(hdDownRight);
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 0);
  // Without a window region the cut-away checks below would mean nothing, so this ends the test
  // early.
  ASSERT_TRUE(HasWindowRegion(hint->GetHandle()));
  const long long back = ColorToRGB(clInfoBk), outside = 0xF0F0F0;
  const int w = Bounds().Width(), h = Bounds().Height();
  // The text rectangle starts 16 rows down; the pointer stands above it at
  // x 16..33.
  EXPECT_EQ(HintPixel(w / 2, 16 + 10), back) << "inside";
  EXPECT_EQ(HintPixel(w / 2, 16), 0) << "the black outline";
  EXPECT_EQ(HintPixel(0, 16), outside) << "cut away at the rounded corner";
  EXPECT_EQ(HintPixel(w - 1, h - 1), outside);
  EXPECT_EQ(HintPixel(w / 2, 5), outside) << "beside the pointer";
  EXPECT_EQ(HintPixel(18, 8), back) << "inside the pointer";
  EXPECT_EQ(HintPixel(16, 2), 0) << "the pointer's outline";
  // Row 16 is the balloon's top edge, black at the middle but open at x 25. An outline drawn
  // straight across would separate the pointer from the balloon.
  EXPECT_EQ(HintPixel(25, 16), back) << "the pointer opens into the balloon";
  // The mouse meets the hint only where it is drawn; elsewhere it passes on.
  TPoint origin = Bounds().TopLeft();
  // GetWindowRgn copies into a region that already exists, so an empty one is made first. The copy
  // belongs to the test and is deleted here.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(hint->GetHandle(), rgn);
  EXPECT_TRUE(PtInRegion(rgn, 18, 8));
  EXPECT_FALSE(PtInRegion(rgn, w / 2, 5));
  EXPECT_FALSE(PtInRegion(rgn, 0, 0));
  DeleteObject(rgn);
  // The point is within the window's bounds but outside its region, so the hit test must find
  // another window.
  EXPECT_NE(WindowFromPoint(TPoint(origin.X + w / 2, origin.Y + 5)), hint->GetHandle());
}

TEST_F(ZodiHintTest, ARectangleKeepsItsWholeWindowWithALightTopLeftEdge) {
  hint->ActivateHintPos(kOneLine, TPoint(600, 500), 0);
  EXPECT_FALSE(HasWindowRegion(hint->GetHandle()));
  const int w = Bounds().Width(), h = Bounds().Height();
  const long long light = 0xC8D0D4;
  EXPECT_EQ(HintPixel(0, 0), light);
  EXPECT_EQ(HintPixel(0, h - 1), light);
  EXPECT_EQ(HintPixel(w - 2, 0), light);
  EXPECT_EQ(HintPixel(w - 1, 0), 0) << "the line stops short of its end";
  EXPECT_EQ(HintPixel(w - 1, h / 2), 0);
  EXPECT_EQ(HintPixel(w / 2, h - 1), 0);
  // Shown at a balloon's place before, the rectangle loses the old region.
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 0);
  EXPECT_TRUE(HasWindowRegion(hint->GetHandle()));
  // The same window is used again for each showing, so a rectangle must take the balloon's region
  // off, or its corners would stay cut.
  hint->ActivateHintPos(kOneLine, TPoint(600, 500), 0);
  EXPECT_FALSE(HasWindowRegion(hint->GetHandle()));
}

TEST_F(ZodiHintTest, TheHintShowsOnTopWithoutTakingTheActivationOrTheFocus) {
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 0);
  EXPECT_EQ(GetActiveWindow(), form->GetHandle());
  EXPECT_EQ(GetFocus(), a->GetHandle());
  // The list runs from the topmost window down, so the hint is above the form although the form
  // stays active.
  EXPECT_EQ(GetTopLevelWindows().front(), hint->GetHandle());
  EXPECT_FALSE(GetWindowLong(hint->GetHandle(), GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(GetClassStyle(hint->GetHandle()) & CS_SAVEBITS);
  hint->CancelHint();
  EXPECT_FALSE(Shown());
  // CancelHint hides the window directly. OnCancelHint belongs to the end of a timed hide, and a
  // pause of 0 starts none.
  EXPECT_EQ(cancels, 0) << "no timed hide ran";
}

// ---- The timed hide -------------------------------------------------------------

TEST_F(ZodiHintTest, TheTimedHideEndsByTimerOrInputAndTheInputReachesItsTarget) {
  // Input is injected in screen coordinates, so points inside a probe are converted first.
  auto screen = [](TControl* c, int x, int y) { return c->ClientToScreen(TPoint(x, y)); };
  struct Case {
    const char* name;
    std::function<void()> input;  // queued before the hide's loop starts
    UInt64 waited;                // test clock time the hide took
    Probe* target;
    std::string reached;
  } cases[] = {
      {"timer", [] {}, 1000, nullptr, ""},
      {"key", [] { InjectKey('A', true, u"a"); }, 0, a, "key 65"},
      {"button", [&] { InjectMouse(MouseAction::Down, screen(a, 20, 20), 1); }, 0, a, "button"},
      {"wheel", [&] { InjectMouse(MouseAction::Wheel, screen(a, 20, 20), 0, 120); }, 0, a, "wheel"},
      {"move onto another control", [&] { InjectMouse(MouseAction::Move, screen(b, 5, 5)); }, 0, b, "move"},
      {"move on the same control", [&] { InjectMouse(MouseAction::Move, screen(a, 60, 50)); }, 1000, a, "move"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    a->log.clear();
    b->log.clear();
    cancels = 0;
    // Puts the mouse on the left probe before the showing, so that "another control" and "the same
    // control" in the table are measured from a known place. The move itself is then dropped from
    // the log.
    InjectMouse(MouseAction::Move, screen(a, 50, 40));
    HeadlessHost::RunUntilIdle();
    a->log.clear();
    // Shows the hint at once but merely queues the hide. Its loop starts when messages are pumped
    // below, so the input added in between is already waiting for it.
    hint->ActivateHintPos(kTwoLines, screen(a, 50, 40), 1000);
    ASSERT_TRUE(Shown());
    k.input();
    const UInt64 t0 = TestClock::Now();
    HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(hint->GetHiding());
    // Input that ends the hide does so at once, so the clock stands still. With the timer, or a
    // move on the same control, the full 1000 passes.
    EXPECT_EQ(TestClock::Now() - t0, k.waited);
    EXPECT_EQ(cancels, 1);
    if (k.target) {
      ASSERT_FALSE(k.target->log.empty());
      // The first entry is checked, since more may follow: a key press is also followed by its
      // character.
      EXPECT_EQ(k.target->log.front(), k.reached);
    }
    // Releases the key and the button that a case may have pressed, so the next case doesn't start
    // with them held down.
    InjectKey('A', false);
    InjectMouse(MouseAction::Up, screen(a, 20, 20), 1);
    HeadlessHost::RunUntilIdle();
  }
  // The key's character follows it.
  InjectKey('B', true, u"b");
  hint->ActivateHintPos(kTwoLines, screen(a, 50, 40), 1000);
  // Injected input waits in the queue, so clearing the log here does not lose the key sent above.
  a->log.clear();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(a->log, (std::vector<std::string>{"key 66", "char 98"}));
  InjectKey('B', false);
  HeadlessHost::RunUntilIdle();
}

TEST_F(ZodiHintTest, WithoutAPauseTheHintStaysUntilCancelled) {
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 0);
  // A pause of 0 means no timed hide is queued, so neither a minute of test time nor a key takes
  // the hint away.
  HeadlessHost::AdvanceTime(60000);
  InjectKey('A', true, u"a");
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(cancels, 0);
  InjectKey('A', false);
  HeadlessHost::RunUntilIdle();
}

TEST_F(ZodiHintTest, OnlyOneTimedHideRunsAtATime) {
  // A handler running inside the hide's loop shows the hint again: the
  // first hide ends without hiding, the second runs for its own pause.
  HWND helper = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER) hint->ActivateHintPos(u"again\r\nagain", TPoint(600, 500), 300);
    if (m.Msg == WM_USER + 1) hint->CancelHint();
  });
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 1000);
  // Posted after the showing, so the notice that starts the hide comes first in the queue and its
  // loop is the one that dispatches this message.
  PostMessage(helper, WM_USER);
  UInt64 t0 = TestClock::Now();
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Shown());
  // The clock hasn't moved when the handler shows the hint again, so the whole wait is the second
  // pause. If the first loop went on as well, the time would reach 1000 or cancels would be 2.
  EXPECT_EQ(TestClock::Now() - t0, 300u) << "the second pause, not the first";
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(hint->GetCaption(), u"again\r\nagain");
  // CancelHint from inside the loop ends it at once.
  cancels = 0;
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 1000);
  PostMessage(helper, WM_USER + 1);
  t0 = TestClock::Now();
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(TestClock::Now(), t0);
  // Here CancelHint does lead to OnCancelHint, because it ends a running timed hide.
  EXPECT_EQ(cancels, 1);
  // Two showings queued one after the other: only the later one hides.
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 1000);
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 200);
  t0 = TestClock::Now();
  HeadlessHost::RunUntilIdle();
  // The later showing replaces the queued one: 200 passes, not 1000 or 1200, and the hint isn't
  // hidden twice.
  EXPECT_EQ(TestClock::Now() - t0, 200u);
  DeallocateHWnd(helper);
}

TEST_F(ZodiHintTest, AHandlerMayFreeTheHintWhileItsHideRuns) {
  HWND helper = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER) {
      delete hint;
      // The pointer is cleared so that TearDown doesn't free the hint again. After the handler
      // returns, the hide's loop must not touch the hint's members any more.
      hint = nullptr;
    }
  });
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 1000);
  PostMessage(helper, WM_USER);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(hint, nullptr);
  // Passes the original pause of 1000, so a timer left behind by the freed hint would go off now.
  HeadlessHost::AdvanceTime(2000);
  DeallocateHWnd(helper);
}

TEST_F(ZodiHintTest, AQuitMessageEndsTheHideAndStaysForTheApplicationWithItsCode) {
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 1000);
  PostQuitMessage(7);
  MSG m;
  // Takes out just the notice that starts the hide. The test dispatches it itself, so the hide's
  // loop runs inside DispatchMessage and is the one that meets the quit message.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_ZODIHINTNOTIFY, WM_ZODIHINTNOTIFY, PM_REMOVE));
  DispatchMessage(&m);
  EXPECT_FALSE(Shown());
  // A loop that takes WM_QUIT out has to post it again, or the application's own loop would never
  // end. The code must survive that as well.
  EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u) << "the exit code the application asked for";
}

TEST_F(ZodiHintTest, CancelHintBeforeAQueuedTimedHideStopsIt) {
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 1000);
  hint->CancelHint();
  EXPECT_FALSE(Shown());
  UInt64 t0 = TestClock::Now();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(TestClock::Now(), t0) << "no hide loop waits for its timer";
  EXPECT_EQ(cancels, 0);
  // The next showing hides on time as usual.
  hint->ActivateHintPos(kTwoLines, TPoint(600, 500), 300);
  HeadlessHost::RunUntilIdle();
  // t0 is still the time from before the cancelled showing. It can be used here because the clock
  // was just checked not to have moved.
  EXPECT_EQ(TestClock::Now() - t0, 300u);
  EXPECT_EQ(cancels, 1);
}

// ---- Settings from a TVeltHint ---------------------------------------------------

TEST_F(ZodiHintTest, WithoutATVeltHintTheWindowKeepsItsOwnDefaults) {
  EXPECT_EQ(TZodiHint::FindVeltHint(), nullptr);
  hint->ActivateHintPos(kOneLine, TPoint(600, 500), 0);
  TFont* f = hint->GetCanvas()->GetFont();
  EXPECT_EQ(f->GetName(), u"Tahoma");
  EXPECT_EQ(f->GetSize(), 8);
  EXPECT_EQ(f->GetColor(), clBlack);
  // Two rows above the bottom edge, below the text and clear of the outline, so the pixel is the
  // plain background.
  EXPECT_EQ(HintPixel(Bounds().Width() / 2, Bounds().Height() - 3), static_cast<long long>(ColorToRGB(clInfoBk)));
  EXPECT_EQ(hint->GetCaption(), kOneLine);
}

TEST_F(ZodiHintTest, ATVeltHintOnTheMainFormStylesEveryShowing) {
  TVeltHint* vh = UseVeltHint();
  EXPECT_EQ(TZodiHint::FindVeltHint(), vh);
  EXPECT_EQ(vh->GetHintStyle(), hsNormal);
  EXPECT_EQ(vh->GetDirection(), hdDownRight);
  vh->SetBackColor(clYellow);
  vh->SetBorderColor(clRed);
  vh->SetTitle(u"Title");
  TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetSize(12);
  vh->SetFont(&font);
  hint->ActivateHintPos(u"one\r\ntwo", TPoint(600, 500), 0);
  EXPECT_FALSE(hint->GetShownBalloon()) << "hsNormal keeps rectangles";
  // The title becomes a line of its own in front of the text, so the caption differs from what was
  // passed in.
  EXPECT_EQ(hint->GetCaption(), u"Title\r\none\r\ntwo");
  EXPECT_EQ(hint->GetCanvas()->GetFont()->GetSize(), 12);
  EXPECT_EQ(hint->GetShownDirection(), hdDownRight);
  EXPECT_EQ(HintPixel(Bounds().Width() - 1, Bounds().Height() / 2), static_cast<long long>(ColorToRGB(clRed)));
  EXPECT_EQ(HintPixel(Bounds().Width() - 3, Bounds().Height() - 3), static_cast<long long>(ColorToRGB(clYellow)));
  // The title does not count for hsAuto: one line of text stays a rectangle.
  vh->SetHintStyle(hsAuto);
  hint->ActivateHintPos(u"one", TPoint(600, 500), 0);
  // The caption now has two lines, title and text, so counting the caption's lines instead of the
  // text's would make a balloon here.
  EXPECT_FALSE(hint->GetShownBalloon());
  vh->SetHintStyle(hsZodiHint);
  hint->ActivateHintPos(u"one", TPoint(600, 500), 0);
  EXPECT_TRUE(hint->GetShownBalloon());
  // The balloon's key is next to the border colour, so red's region still
  // holds the whole outline.
  EXPECT_EQ(HintPixel(Bounds().Width() - 12, 16), static_cast<long long>(ColorToRGB(clRed)));
  // The window's own direction wins once it was set.
  vh->SetDirection(hdUpRight);
  hint->ActivateHintPos(u"one", TPoint(600, 500), 0);
  // Nothing has called SetDirection on the hint in this test yet, so the component's direction
  // still applies. After the call below it no longer does.
  EXPECT_EQ(hint->GetShownDirection(), hdUpRight);
  hint->SetDirection(hdDownLeft);
  hint->ActivateHintPos(u"one", TPoint(600, 500), 0);
  EXPECT_EQ(hint->GetShownDirection(), hdDownLeft);
}

TEST_F(ZodiHintTest, TheOwnerEventsMeasureAndDrawTheText) {
  TVeltHint* vh = UseVeltHint();
  std::vector<std::string> calls;
  vh->OnMeasureRect = [&](TVeltHint* s, TRect& r, const UnicodeString& text) {
    EXPECT_EQ(s, vh);
    EXPECT_EQ(text, u"one");
    calls.push_back("measure");
    // The rectangle is passed by reference, and the handler's size becomes the window's size
    // unchanged: 200 x 60, with none of the usual margins added.
    r.Right = r.Left + 200;
    r.Bottom = r.Top + 60;
  };
  vh->OnBeforeHint = [&](TVeltHint*, TRect& r, const UnicodeString&) {
    calls.push_back("before");
    EXPECT_EQ(r.Width(), 200);
  };
  vh->OnOwnerDraw = [&](TVeltHint*, TCanvas* c, TRect& r, const UnicodeString&) {
    calls.push_back("draw");
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clLime);
    c->FillRect(TRect(r.Left + 2, r.Top + 2, r.Left + 10, r.Top + 10));
  };
  hint->ActivateHintPos(u"one", TPoint(600, 500), 0);
  // Measuring comes first, so the "before" handler sees the final size, and drawing comes last.
  // Each event is raised once for a showing.
  EXPECT_EQ(calls, (std::vector<std::string>{"measure", "before", "draw"}));
  EXPECT_EQ(Bounds().Width(), 200);
  EXPECT_EQ(Bounds().Height(), 60);
  EXPECT_EQ(HintPixel(5, 5), static_cast<long long>(ColorToRGB(clLime)));
}

TEST_F(ZodiHintTest, ATVeltHintFreedByItsOwnBeforeHintEndsItsPartInTheShowing) {
  TVeltHint* vh = UseVeltHint();
  vh->SetBackColor(clYellow);
  bool drawn = false;
  vh->OnOwnerDraw = [&](TVeltHint*, TCanvas*, TRect&, const UnicodeString&) { drawn = true; };
  // The component disappears in the middle of a showing, between measuring and drawing. The hint
  // has to notice this and go on without it, which the null from FindVeltHint and the skipped
  // owner drawing show.
  vh->OnBeforeHint = [&](TVeltHint*, TRect&, const UnicodeString&) { delete vh; };
  hint->ActivateHintPos(kOneLine, TPoint(600, 500), 0);
  EXPECT_EQ(TZodiHint::FindVeltHint(), nullptr);
  EXPECT_FALSE(drawn) << "the freed component's drawing event is not raised";
  EXPECT_TRUE(Shown());
  hint->Repaint();  // painting later reads nothing of it either
  hint->ActivateHintPos(kOneLine, TPoint(600, 500), 0);
  // The second showing finds no component, so the background is the window's own clInfoBk again,
  // not the yellow set above.
  EXPECT_EQ(HintPixel(Bounds().Width() / 2, Bounds().Height() - 3), static_cast<long long>(ColorToRGB(clInfoBk)));
}

TEST_F(ZodiHintTest, ATVeltHintMakesTheApplicationsHintWindowAZodiHint) {
  // Hints are on before the component is made, so the application already has a plain hint window
  // that must be replaced.
  Application->SetShowHint(true);
  TVeltHint* vh = UseVeltHint();
  auto* appHint = dynamic_cast<TZodiHint*>(Application->GetHintWindow());
  ASSERT_NE(appHint, nullptr);
  EXPECT_EQ(appHint->GetCanvas()->GetFont()->GetColor(), clBlack);
  // A control's hint now shows as the component says, pointing at the
  // cursor.
  vh->SetHintStyle(hsZodiHint);
  a->SetHint(u"Probe");
  a->SetShowHint(true);
  HeadlessHost::MouseMove(a, 40, 30);
  // The application shows a control's hint after the mouse has rested for HintPause, so the test
  // clock is moved on by that time.
  HeadlessHost::AdvanceTime(Application->GetHintPause());
  ASSERT_TRUE(IsWindowVisible(appHint->GetHandle()));
  EXPECT_EQ(appHint->GetCaption(), u"Probe");
  // "Probe" is a single line, so the balloon can come from the component's hsZodiHint alone.
  EXPECT_TRUE(appHint->GetShownBalloon());
  Application->CancelHint();
  // The class stays after the component goes.
  delete vh;
  // Turning hints off and on makes the application create its hint window anew from
  // HintWindowClass, which shows the class itself was changed and not just one window.
  Application->SetShowHint(false);
  Application->SetShowHint(true);
  EXPECT_NE(dynamic_cast<TZodiHint*>(Application->GetHintWindow()), nullptr);
}

TEST_F(ZodiHintTest, AtDesignTimeLoadedLeavesTheHintWindowAndEndsTheLoading) {
  Application->SetShowHint(true);
  THintWindow* before = Application->GetHintWindow();
  TComponent owner(nullptr);
  // The owner is marked before the component is created, because a component takes its design
  // state from its owner on insertion.
  owner.SetDesigning(true);
  auto* vh = new TVeltHint(&owner);
  vh->SetLoading(true);
  vh->Loaded();
  EXPECT_FALSE(vh->GetComponentState().Contains(csLoading));
  // The hint window belongs to the whole application, which at design time is the designer, so
  // neither creating the component nor Loaded may replace it.
  EXPECT_EQ(Application->GetHintWindow(), before);
  EXPECT_EQ(dynamic_cast<TZodiHint*>(before), nullptr);
}

TEST_F(ZodiHintTest, TheComponentsPictureBecomesTransparentByItsCorner) {
  TVeltHint* vh = UseVeltHint();
  TBitmap pic;
  pic.SetSize(8, 8);
  pic.GetCanvas()->GetBrush()->SetColor(clBlue);
  pic.GetCanvas()->FillRect(TRect(0, 0, 8, 8));
  vh->SetGraphic(&pic);
  EXPECT_TRUE(vh->GetGraphic()->GetTransparent());
  // Both sides go through ColorToRGB, so the plain RGB values are compared whatever else a TColor
  // carries in its high byte.
  EXPECT_EQ(ColorToRGB(vh->GetGraphic()->GetTransparentColor()), ColorToRGB(clBlue));
  TBitmap empty;
  // Assigning an empty bitmap clears the picture set before, and a showing afterwards must cope
  // with having none.
  vh->SetGraphic(&empty);
  EXPECT_TRUE(vh->GetGraphic()->GetEmpty());
  hint->ActivateHintPos(u"one", TPoint(600, 500), 0);
  EXPECT_TRUE(Shown());
}

TEST_F(ZodiHintTest, TheSettingsGoThroughFormFiles) {
  TVeltHint source(nullptr);
  source.SetBackColor(clYellow);
  source.SetBorderColor(clRed);
  source.SetDirection(hdUpLeft);
  source.SetAlignment(taCenter);
  source.SetTitle(u"标题");
  // The component's default is hsNormal, so hsAuto has to be written to the stream for the copy to
  // get it.
  source.SetHintStyle(hsAuto);
  TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetSize(11);
  source.SetFont(&font);
  TMemoryStream stream;
  WriteComponentToStream(&stream, &source);
  // Writing leaves the position at the end of the stream; reading has to start from the beginning.
  stream.SetPosition(0);
  TVeltHint copy(nullptr);
  ReadComponentFromStream(&stream, &copy);
  EXPECT_EQ(copy.GetBackColor(), clYellow);
  EXPECT_EQ(copy.GetBorderColor(), clRed);
  EXPECT_EQ(copy.GetDirection(), hdUpLeft);
  EXPECT_EQ(copy.GetAlignment(), taCenter);
  EXPECT_EQ(copy.GetTitle(), u"标题");
  EXPECT_EQ(copy.GetHintStyle(), hsAuto);
  EXPECT_EQ(copy.GetFont()->GetName(), u"DejaVu Sans");
  EXPECT_EQ(copy.GetFont()->GetSize(), 11);
  // Defaults are not written: a fresh component writes less.
  TVeltHint plain(nullptr);
  TMemoryStream small;
  WriteComponentToStream(&small, &plain);
  EXPECT_LT(small.GetSize(), stream.GetSize());
}

}  // namespace
