// The flat combo boxes: border and button states by pixel, the drop-down
// list's size and place, hot tracking and the font picker.
#include <gtest/gtest.h>

#include <cairo.h>

#include <set>

#include "controls/VeltFlatCombo.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Desktop.h"

using namespace plat;
using velt::TVeltFlatComboBox;
using velt::TVeltFlatCustomComboBox;
using velt::TVeltFlatFontComboBox;

namespace {

// Checks the flat combo boxes in a headless window system by sampling pixels of the composed
// window and by reading rectangles, list state and event counts. The fixture shows a form with a
// combo of known size and a plain edit that holds the focus, so a test starts from the combo's
// resting look. Pixel checks go through At, which lets pending paints finish before it reads, and
// compare with system colours converted to cairo's channel order. The font picker tests reuse the
// fixture but create their own picker on the same form.
std::uint32_t Rgb(int sysColor) {
  COLORREF c = GetSysColor(sysColor);
  // COLORREF keeps red in the low byte while cairo's pixel keeps it in bits 16 to 23, so the outer
  // bytes swap and green stays: 0x00112233 becomes 0x00332211.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The form owns the combo and the edit, so the raw pointers need no delete of their own and are
// dead once TearDown has deleted the form.
class VeltFlatComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    combo = new TVeltFlatComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(20, 20, 100, 21);
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(20, 200, 100, 24);
    // A focused combo draws its hot border, so the focus is parked on the other edit before a test
    // looks at the resting state.
    other->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
    // OpensUpwardsAtTheScreensBottom shrinks the screen; without this the tests after it would
    // place their lists on the small one.
    SetScreenSize(1280, 1024);
  }
  // Takes window coordinates, (0, 0) to (99, 20) for the fixture's combo, and does no range check.
  // Composing afresh for each pixel is slow but lets a test change state between two reads.
  std::uint32_t At(int x, int y) {
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = ComposeWindow(combo->GetHandle());
    cairo_surface_flush(s);
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast to
    // 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    // The top byte carries no colour and is masked off, to match what Rgb returns.
    std::uint32_t v = row[x] & 0xFFFFFF;
    cairo_surface_destroy(s);
    return v;
  }
  // The arrow: lines of 5, 3 and 1 black pixels from (x, y), each indented.
  void ExpectGlyphAt(int x, int y) {
    // With x = 91 the rows cover 91 to 95, 92 to 94 and 93 alone. The pixels just outside, 90 and
    // 96 in the first row, must not be black, which pins the width as well as the place.
    for (int i = 0; i < 3; ++i) {
      for (int k = x + i; k < x + 5 - i; ++k) EXPECT_EQ(At(k, y + i), 0u) << k << "," << y + i;
      EXPECT_NE(At(x + i - 1, y + i), 0u);
      EXPECT_NE(At(x + 5 - i, y + i), 0u);
    }
  }
  // Appends without clearing, so a second call would repeat the texts from "item 0" on.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) combo->GetItems()->Add(u"item " + IntToStr(i));
  }

  TForm* form = nullptr;
  TVeltFlatComboBox* combo = nullptr;
  TEdit* other = nullptr;
};

TEST_F(VeltFlatComboTest, FlatLookAtRest) {
  EXPECT_EQ(combo->GetButtonWidth(), 11);
  EXPECT_FALSE(combo->GetSolidBorder());
  // Border: the outer ring and the next in the button face, then the window colour.
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(99, 20), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(1, 1), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(2, 2), Rgb(COLOR_WINDOW));
  // Button (87, 2)-(98, 19) framed in the window colour; separator at x 86.
  EXPECT_EQ(At(87, 2), Rgb(COLOR_WINDOW));
  // The button's right and bottom edges are exclusive, so (97, 18) is its last pixel.
  EXPECT_EQ(At(97, 18), Rgb(COLOR_WINDOW));
  EXPECT_EQ(At(88, 4), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(86, 2), Rgb(COLOR_WINDOW));
  EXPECT_EQ(At(86, 18), Rgb(COLOR_WINDOW));
  // x = Round(11 / 2) + 100 - 11 - 4 = 91, y = Round(17 / 2) + 1 = 9.
  ExpectGlyphAt(91, 9);
  // The inner edit sits left of the button.
  TRect er;
  // The window rectangle is in screen coordinates; its corner is mapped into the combo's client
  // area and the size added back. The right edge, 85, is exclusive, so the edit ends at x 84,
  // short of the separator at 86.
  GetWindowRect(combo->GetEditHandle(), &er);
  TPoint o(er.Left, er.Top);
  ScreenToClient(combo->GetHandle(), &o);
  EXPECT_EQ(TRect(o.X, o.Y, o.X + er.Width(), o.Y + er.Height()), TRect(3, 3, 85, 18));
}

TEST_F(VeltFlatComboTest, HotLookOnHoverAndFlatOnLeave) {
  // The message is sent straight to the control, so no mouse position is involved.
  combo->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(combo->GetSolidBorder());
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(99, 20), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(87, 2), Rgb(COLOR_BTNHIGHLIGHT));  // raised inner edge
  EXPECT_EQ(At(97, 18), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(86, 1), Rgb(COLOR_BTNFACE));       // separator, one pixel longer
  ExpectGlyphAt(91, 9);
  combo->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(87, 2), Rgb(COLOR_WINDOW));
  // While the edit has the focus, hovering changes nothing.
  combo->SetFocus();
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(87, 2), Rgb(COLOR_BTNHIGHLIGHT));
  combo->Perform(CM_MOUSEENTER, 0, 0);
  combo->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNSHADOW));
  // Losing the focus is what flattens the border here, since the mouse has already left.
  other->SetFocus();
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNFACE));
}

TEST_F(VeltFlatComboTest, PressedButtonWhileDroppedMovesTheArrow) {
  Fill(3);
  combo->SetDroppedDown(true);
  // Asks for a full repaint, so the pixels read next show the dropped state.
  combo->Invalidate();
  EXPECT_EQ(At(87, 2), Rgb(COLOR_BTNSHADOW));  // sunken outer edge
  // Light and shadow have traded places against the hot look, and the arrow has moved one pixel
  // right and down from (91, 9).
  EXPECT_EQ(At(97, 18), Rgb(COLOR_BTNHIGHLIGHT));
  ExpectGlyphAt(92, 10);
  combo->SetDroppedDown(false);  // closing up shows the hot button
  EXPECT_EQ(At(87, 2), Rgb(COLOR_BTNHIGHLIGHT));
}

TEST_F(VeltFlatComboTest, ArrowRowRoundsHalvesToEven) {
  // The row is half of the height less 4, rounded to even, plus 1. Height 21 gives 17 / 2 = 8.5,
  // then 8, then 9; height 23 gives 19 / 2 = 9.5, then 10, then 11. Rounding halves up would put
  // the arrow at 10 for height 21.
  struct Case {
    int height, glyphY;
  } cases[] = {{19, 9}, {21, 9}, {22, 10}, {23, 11}, {25, 11}};  // 7.5 -> 8, 8.5 -> 8, 9.5 -> 10, 10.5 -> 10
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    combo->SetBounds(20, 20, 100, c.height);
    combo->Invalidate();
    ExpectGlyphAt(91, c.glyphY);
  }
}

TEST_F(VeltFlatComboTest, DisabledLook) {
  combo->SetEnabled(false);
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(1, 1), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(2, 2), Rgb(COLOR_WINDOW));
  EXPECT_EQ(At(97, 18), Rgb(COLOR_WINDOW));
  EXPECT_EQ(At(90, 5), Rgb(COLOR_BTNFACE));
  // The combo has no text, so this pixel is the edit's background; it turns to the button face
  // while the frame at (2, 2) keeps the window colour.
  EXPECT_EQ(At(40, 10), Rgb(COLOR_BTNFACE));  // the inner edit
  ExpectGlyphAt(91, 9);
}

TEST_F(VeltFlatComboTest, ListHeightTable) {
  int ih = combo->GetItemHeight();
  // The row count is the smaller of the items and the drop-down count, but at least 1: 20 items
  // with a count of 8 show 8 rows, while an empty list or a count of 0 still shows one.
  struct Case {
    int items, dropDownCount, rows;
  } cases[] = {{0, 8, 1}, {3, 8, 3}, {8, 8, 8}, {20, 8, 8}, {5, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.dropDownCount));
    combo->GetItems()->Clear();
    Fill(c.items);
    combo->SetDropDownCount(c.dropDownCount);
    // The 4 extra pixels are the list's frame, as the client height checked below comes to the
    // bare rows.
    EXPECT_EQ(combo->GetListHeight(), c.rows * ih + 4);
    combo->SetDroppedDown(true);
    TRect lr;
    GetWindowRect(combo->GetFlatListHandle(), &lr);
    EXPECT_EQ(lr.Height(), c.rows * ih + 4);
    // One pixel narrower than the combo's 100.
    EXPECT_EQ(lr.Width(), 99);
    TRect lc;
    GetClientRect(combo->GetFlatListHandle(), &lc);
    EXPECT_EQ(lc.Height(), c.rows * ih);  // a client edge in place of the border
    combo->SetDroppedDown(false);
  }
}

TEST_F(VeltFlatComboTest, OpensUpwardsAtTheScreensBottom) {
  Fill(5);
  combo->SetDroppedDown(true);
  EXPECT_FALSE(combo->GetUpDropdown());
  TRect cr, lr;
  GetWindowRect(combo->GetHandle(), &cr);
  GetWindowRect(combo->GetFlatListHandle(), &lr);
  EXPECT_EQ(lr.Top, cr.Bottom);
  combo->SetDroppedDown(false);
  // Leaves 40 pixels under the combo, too few for five rows and the frame, so the list has to
  // flip. The combo itself stays put, which keeps cr valid.
  SetScreenSize(800, cr.Bottom + 40);
  combo->SetDroppedDown(true);
  EXPECT_TRUE(combo->GetUpDropdown());
  GetWindowRect(combo->GetFlatListHandle(), &lr);
  EXPECT_EQ(lr.Bottom, cr.Top);
  // Opening upwards must not shorten the list.
  EXPECT_EQ(lr.Height(), combo->GetListHeight());
}

TEST_F(VeltFlatComboTest, TheSelectionShowsWhenItIsPastTheFirstRows) {
  Fill(20);
  combo->SetDropDownCount(8);
  // Eight rows show at a time. Index 7 is still in the first page, so the top stays 0; index 8
  // becomes the top row itself; index 15 would too, but the last full page of 20 items starts at
  // 20 - 8 = 12.
  struct Case {
    int index, top;
  } cases[] = {{3, 0}, {7, 0}, {8, 8}, {15, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    combo->SetItemIndex(c.index);
    combo->SetDroppedDown(true);
    EXPECT_EQ(SendMessage(combo->GetFlatListHandle(), LB_GETTOPINDEX, 0, 0), c.top);
    combo->SetDroppedDown(false);
  }
}

TEST_F(VeltFlatComboTest, ReadOnlyReachesTheEdit) {
  combo->SetReadOnly(true);
  // The style is read from the inner edit's handle, because that window takes the typing.
  EXPECT_TRUE(GetWindowLong(combo->GetEditHandle(), GWL_STYLE) & ES_READONLY);
  combo->SetFocus();
  HeadlessHost::TypeText(u"x");
  EXPECT_EQ(combo->GetText(), u"");
  combo->SetReadOnly(false);
  // The focus is still in the combo from above, so the same route that dropped "x" now lets "y"
  // through.
  HeadlessHost::TypeText(u"y");
  EXPECT_EQ(combo->GetText(), u"y");
}

TEST_F(VeltFlatComboTest, KeysChangesAndExitReachTheComponentsEvents) {
  Fill(3);
  UnicodeString pressed;
  int changes = 0, exits = 0;
  combo->OnKeyPress = [&](TObject*, WideChar& key) { pressed += key; };
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->OnExit = [&](TObject*) { ++exits; };
  combo->SetFocus();
  HeadlessHost::TypeText(u"ab");
  EXPECT_EQ(pressed, u"ab");
  EXPECT_EQ(combo->GetText(), u"ab");
  // One change for each typed character; the count is taken before SetItemIndex alters the text.
  EXPECT_EQ(changes, 2);
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->GetText(), u"item 2");
  other->SetFocus();
  EXPECT_EQ(exits, 1);
}

// ---- The font picker -------------------------------------------------------------

class VeltFlatFontComboTest : public VeltFlatComboTest {};

TEST_F(VeltFlatFontComboTest, ListsEachFamilyOnceWithItsFlags) {
  auto* fc = new TVeltFlatFontComboBox(form);
  fc->SetParent(form);
  EXPECT_EQ(fc->GetDropDownCount(), 12);
  EXPECT_EQ(fc->GetWidth(), 150);
  EXPECT_TRUE(fc->GetReadOnly());
  // The set folds repeated family names together, so its size is the number of entries the picker
  // should list.
  std::set<UnicodeString> families;
  for (const GdiFontFamily& f : GdiFontFamilies()) families.insert(f.Name);
  TStrings* items = fc->GetItems();
  ASSERT_GT(items->GetCount(), 0);
  EXPECT_EQ(static_cast<std::size_t>(items->GetCount()), families.size());
  std::set<UnicodeString> listed;
  for (int i = 0; i < items->GetCount(); ++i) {
    // insert reports false in second when the name was already there, which exposes a duplicate.
    EXPECT_TRUE(listed.insert(items->Get(i)).second) << "twice: " << UnicodeToUtf8(items->Get(i));
    if (i > 0) {
      EXPECT_LE(AnsiCompareText(items->Get(i - 1), items->Get(i)), 0);
    }
  }
  for (const GdiFontFamily& f : GdiFontFamilies()) {
    int i = items->IndexOf(f.Name);
    ASSERT_GE(i, 0);
    std::uintptr_t flags = fc->ItemFlags(i);
    EXPECT_EQ((flags & TRUETYPE_FONTTYPE) != 0, f.Scalable) << UnicodeToUtf8(f.Name);
    // A family whose sole character set is the symbol one is exempt from the flag check; one that
    // offers another set as well must carry kFontNotSymbol.
    bool symbolOnly = f.CharSets.size() == 1 && f.CharSets[0] == SYMBOL_CHARSET;
    if (!symbolOnly) {
      EXPECT_TRUE(flags & velt::kFontNotSymbol);
    }
  }
}

TEST_F(VeltFlatFontComboTest, ItemHeightFollowsTheGlyphAndTrueTypeItemsShowIt) {
  auto* fc = new TVeltFlatFontComboBox(form);
  fc->SetParent(form);
  fc->SetBounds(20, 60, 200, 22);
  fc->GetFont()->SetSize(8);
  TBitmap* glyph = fc->GetTrueTypeBitmap();
  HDC dc = GetDC(nullptr);
  SelectObject(dc, fc->GetFont()->GetHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  ReleaseDC(nullptr, dc);
  // The larger of the glyph's height plus 1 and the font's text height, or the text height alone
  // without a glyph. A glyph 12 high against text 11 high gives 13; against text 15 high it gives
  // 15.
  int expect = glyph && glyph->GetHeight() + 1 >= tm.tmHeight ? glyph->GetHeight() + 1 : tm.tmHeight;
  EXPECT_EQ(fc->GetItemHeight(), expect);
  // Skips after the height check, so that part runs even without the bitmap.
  if (!glyph) GTEST_SKIP() << "no TRUETYPE glyph resource registered";
  int tt = -1;
  for (int i = 0; i < fc->GetItems()->GetCount() && tt < 0; ++i)
    if (fc->ItemFlags(i) & TRUETYPE_FONTTYPE) tt = i;
  ASSERT_GE(tt, 0);
  fc->SetItemIndex(tt);
  fc->SetDroppedDown(true);
  HeadlessHost::RunUntilIdle();
  HWND list = fc->GetFlatListHandle();
  TRect ir;
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(tt), reinterpret_cast<LPARAM>(&ir));
  cairo_surface_t* s = ComposeWindow(list);
  cairo_surface_flush(s);
  // The composed surface holds the whole window with its frame, while the item rectangle is
  // relative to the client area, so the client origin is added to each coordinate.
  TRect c = GetClientAreaInWindow(list);
  // Some pixel of the glyph's area differs from the item's background.
  bool marked = false;
  for (int y = 0; y < glyph->GetHeight() && !marked; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                 (c.Top + ir.Top + y) * cairo_image_surface_get_stride(s));
    // The reference pixel comes from the right end of the same row, so the check holds whatever
    // background colour the item is drawn with.
    for (int x = 0; x < glyph->GetWidth(); ++x)
      if ((row[c.Left + ir.Left + x] & 0xFFFFFF) != (row[c.Left + ir.Right - 2] & 0xFFFFFF)) marked = true;
  }
  cairo_surface_destroy(s);
  EXPECT_TRUE(marked);
}

TEST_F(VeltFlatFontComboTest, AFontChangeRebuildsKeepingTheTextOrTakingTheFirst) {
  auto* fc = new TVeltFlatFontComboBox(form);
  fc->SetParent(form);
  int clicks = 0;
  fc->OnClick = [&](TObject*) { ++clicks; };
  TStrings* items = fc->GetItems();
  ASSERT_GT(items->GetCount(), 1);
  // Copied before the rebuild, so that the later comparison does not depend on the list's
  // contents.
  UnicodeString second = items->Get(1);
  fc->SetItemIndex(1);
  NotifyFontChange();
  EXPECT_EQ(fc->GetText(), second);
  EXPECT_EQ(fc->GetItemIndex(), 1);
  // Puts an unlisted name into the text without choosing an item, so the rebuild finds no match
  // and falls back to the first entry.
  SetWindowTextW(fc->GetHandle(), u"No Such Font Family");
  fc->Perform(CM_FONTCHANGE, 0, 0);
  EXPECT_EQ(fc->GetItemIndex(), 0);
  EXPECT_EQ(fc->GetText(), items->Get(0));
  // Neither SetItemIndex nor the two rebuilds count as clicks, even though the second one changed
  // the selection.
  EXPECT_EQ(clicks, 0);
  // A choice in the list is a click.
  fc->SetFocus();
  HeadlessHost::KeyPress(VK_DOWN);
  EXPECT_EQ(clicks, 1);
  // Dropping down with a selection in the first rows asks the list for row 0.
  fc->SetItemIndex(3);
  fc->SetDroppedDown(true);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(SendMessage(fc->GetFlatListHandle(), LB_GETCURSEL, 0, 0), 0);
}

// One OnClick, however it was set: a handler set through the control (as
// code that wires any control does) and one set through the font picker
// are the same, and one pick raises it once; a rebuild raises none.
TEST_F(VeltFlatFontComboTest, APickRaisesTheOneOnClickOnce) {
  auto* fc = new TVeltFlatFontComboBox(form);
  fc->SetParent(form);
  // Leaves room for two Down presses that each move the selection.
  ASSERT_GT(fc->GetItems()->GetCount(), 3);
  int viaControl = 0, viaPicker = 0;
  TControl* asControl = fc;
  // Assigned through the base type on purpose: a separate OnClick in the picker would leave two
  // handlers, and the later assignment would not replace this one.
  asControl->OnClick = [&](TObject*) { ++viaControl; };
  fc->SetFocus();
  HeadlessHost::KeyPress(VK_DOWN);
  EXPECT_EQ(viaControl, 1);
  fc->OnClick = [&](TObject*) { ++viaPicker; };
  HeadlessHost::KeyPress(VK_DOWN);
  EXPECT_EQ(viaPicker, 1);
  EXPECT_EQ(viaControl, 1) << "the handler set through the picker replaced the one set through the control";
  NotifyFontChange();
  EXPECT_EQ(viaPicker, 1) << "a rebuild is no click";
}

// A pick whose OnClick frees the picker ends there.
TEST_F(VeltFlatFontComboTest, APickWhoseOnClickFreesThePickerEndsThere) {
  auto* fc = new TVeltFlatFontComboBox(form);
  fc->SetParent(form);
  fc->SetBounds(20, 60, 200, 22);
  ASSERT_GT(fc->GetItems()->GetCount(), 3);
  // The token is held apart from the picker, so it can still be read after the delete.
  auto alive = fc->AliveToken();
  int clicks = 0, selects = 0;
  fc->OnSelect = [&](TObject*) { ++selects; };
  fc->OnClick = [&](TObject*) {
    ++clicks;
    // The handler is the picker's: nothing of it is read after the delete.
    TVeltFlatFontComboBox* self = fc;
    // fc is captured by reference and the closure dies with the picker, so fc is cleared first and
    // the delete works from the local copy.
    fc = nullptr;
    delete self;
  };
  fc->SetFocus();
  HeadlessHost::KeyPress(VK_DOWN);
  EXPECT_EQ(clicks, 1);
  // OnSelect must not fire once OnClick has freed the picker.
  EXPECT_EQ(selects, 0);
  EXPECT_FALSE(*alive);
  // Lets anything still queued run after the picker is gone, before the form is used again.
  HeadlessHost::RunUntilIdle();
  other->SetFocus();  // the form goes on
  HeadlessHost::KeyPress(VK_DOWN);
}

}  // namespace
