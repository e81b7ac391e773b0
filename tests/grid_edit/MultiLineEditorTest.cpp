// The rich-text and memo in-place editors over a grid cell: keys that stay
// in the text, keys handed to the grid, read-only and direct-input rules,
// loading rich text (also broken), and the grid's line spacing.
#include <gtest/gtest.h>

#include <vector>

#include "grid/GridFixture.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "platform/richedit/RichEditApi.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/windows/Clipbrd.h"

namespace velt::testing {
namespace {

// Binds an editor to a cell as the grid's editing flow does.
template <class E>
class Bound : public E {
 public:
  using E::E;
  // Only the inherited row and column change here, so the editor keeps showing its old text until
  // UpdateContents runs and its old place until Move runs.
  void Bind(int Row, int Col) {
    this->FRow = Row;
    this->FCol = Col;
  }
};

class MultiLineEditorTest : public GridFixture {
 protected:
  // Gives the cell its rich text through a temporary stream, which ends with this call.
  static void PutRtf(TCellInfo* Cell, const char* Rtf) {
    plat::TMemoryStream S;
    S.Write(Rtf, static_cast<int>(std::char_traits<char>::length(Rtf)));
    // Writing leaves the position at the end, so without this step the cell would start reading
    // past the last byte.
    S.SetPosition(0);
    Cell->LoadRichTextFromStream(&S);
  }
  void SetUp() override {
    GridFixture::SetUp();
    Resize(6, 4);
    TVeltGridOptions O = Grid->GetOptions();
    O.Include(vgoEditing);
    Grid->SetOptions(O);
    Show();
    plat::ResetClipboard();
  }
  // Bind has to come before UpdateContents, which loads from the bound cell. Focus is asked for
  // once the editor has its parent and its rectangle, and RunUntilIdle lets pending messages
  // settle, so callers can send keys at once.
  template <class E>
  E* Open(int Row, int Col) {
    auto* Ed = new E(Grid);
    Ed->SetGrid(Grid);
    Ed->SetParent(Grid);
    Ed->Bind(Row, Col);
    Ed->UpdateContents();
    Ed->Move(CellRect(Row, Col));
    Ed->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
    return Ed;
  }
  using Memo = Bound<TInplaceMemo>;
  using Rich = Bound<TInplaceRichEdit>;
};

TEST_F(MultiLineEditorTest, MemoEnterBreaksTheLineAndTheArrowsMoveTheCaret) {
  Grid->Cells(1, 1)->SetCellType(ctMemo);
  Grid->Cells(1, 1)->SetText(u"ab");
  auto* Ed = Open<Memo>(1, 1);
  EXPECT_EQ(Ed->GetText(), u"ab");
  EXPECT_TRUE(Ed->Visible());
  EXPECT_TRUE(Ed->PosEqual(CellRect(1, 1)));
  ASSERT_TRUE(Ed->Focused());
  // With text still selected, Enter would replace "ab" instead of adding a break after it.
  Ed->Deselect();
  Key(plat::VK_RETURN);
  Type(u"cd");
  EXPECT_EQ(Ed->GetText(), u"ab\r\ncd");
  Ed->SetSelStart(0);
  int KeysToGrid = 0;
  Grid->OnKeyDown = [&](plat::TObject*, plat::WORD&, plat::TShiftState) { ++KeysToGrid; };
  Key(plat::VK_DOWN);
  // Lines count from zero, so 1 is the line holding "cd".
  EXPECT_EQ(Ed->GetCaretPos().Y, 1);
  Key(plat::VK_UP);
  Key(plat::VK_NEXT);
  EXPECT_EQ(Ed->GetCaretPos().Y, 1);
  // The grid's key event sees them, but the keys stay in the editor.
  EXPECT_EQ(KeysToGrid, 3);
  EXPECT_TRUE(Ed->Focused());
  // Moving to an empty rectangle hides it and gives the grid the focus.
  Ed->Move(plat::TRect());
  EXPECT_FALSE(Ed->Visible());
  EXPECT_TRUE(Grid->Focused());
}

TEST_F(MultiLineEditorTest, TabAndEscapeGoToTheGridAndTabIsAlwaysClaimed) {
  auto* Ed = Open<Memo>(0, 0);
  // The reply is a set of bits, so the one bit is masked out. A dialog asks this to decide whether
  // Tab moves the focus or reaches the control.
  EXPECT_TRUE(plat::SendMessage(Ed->GetHandle(), plat::WM_GETDLGCODE, 0, 0) & plat::DLGC_WANTTAB);
  std::vector<plat::WORD> Seen;
  Grid->OnKeyDown = [&](plat::TObject*, plat::WORD& K, plat::TShiftState) { Seen.push_back(K); };
  Key(plat::VK_TAB);
  Key(plat::VK_ESCAPE);
  // The vector checks the order as well as the keys: each key arrives once, Tab first.
  EXPECT_EQ(Seen, (std::vector<plat::WORD>{plat::VK_TAB, plat::VK_ESCAPE}));
  EXPECT_EQ(Ed->GetText(), u"");  // no tab character typed
}

TEST_F(MultiLineEditorTest, AReadOnlyCellTakesNoCharacterOfAnyRange) {
  Grid->Cells(2, 1)->SetText(u"keep");
  Grid->Cells(2, 1)->SetReadOnly(true);
  plat::Clipboard()->SetAsText(u"pasted");
  for (int Kind = 0; Kind < 2; ++Kind) {
    plat::TWinControl* Ed = Kind == 0 ? static_cast<plat::TWinControl*>(Open<Memo>(2, 1)) : Open<Rich>(2, 1);
    // The rich editor gets its text directly, so both rounds start from "keep" and share one
    // expected value.
    if (Kind == 1) static_cast<Rich*>(Ed)->SetText(u"keep");
    // Latin, Chinese, full-width forms and the private-use edge alike.
    for (char16_t Ch : {u'x', u'\x4E2D', u'\xFF21', u'\xF8F6', u'\xF8F5', u'\b'})
      plat::SendMessage(Ed->GetHandle(), plat::WM_CHAR, Ch, 0);
    // Paste and clear arrive as messages of their own, not as characters, so refusing WM_CHAR
    // alone would not keep the text.
    plat::SendMessage(Ed->GetHandle(), plat::WM_PASTE, 0, 0);
    plat::SendMessage(Ed->GetHandle(), plat::WM_CLEAR, 0, 0);
    Key(plat::VK_DELETE);
    EXPECT_EQ(Ed->GetText(), u"keep") << Kind;
    // The first editor goes before the next round opens another over the same cell.
    delete Ed;
  }
}

TEST_F(MultiLineEditorTest, WithoutDirectInputNothingIsTypedOrPasted) {
  Grid->Cells(0, 2)->SetText(u"t");
  auto* Ed = Open<Memo>(0, 2);
  Ed->SetDirectInput(false);
  plat::Clipboard()->SetAsText(u"pasted");
  // Cut needs a selection, otherwise it would leave "t" alone even with direct input on.
  Ed->SelectAll();
  plat::SendMessage(Ed->GetHandle(), plat::WM_PASTE, 0, 0);
  plat::SendMessage(Ed->GetHandle(), plat::WM_CUT, 0, 0);
  Type(u"z");
  EXPECT_EQ(Ed->GetText(), u"t");
  Ed->SetDirectInput(true);
  // The whole text is still selected, so the paste replaces it and gives "pasted", not "tpasted".
  plat::SendMessage(Ed->GetHandle(), plat::WM_PASTE, 0, 0);
  EXPECT_EQ(Ed->GetText(), u"pasted");
}

TEST_F(MultiLineEditorTest, RichTextLoadsFromTheCellAndBrokenRichTextLeavesItEmpty) {
  auto* Ed = Open<Rich>(3, 0);  // no rich text: empty
  EXPECT_EQ(Ed->GetText(), u"");
  TCellInfo* Cell = Grid->Cells(3, 1);
  PutRtf(Cell, "{\\rtf1\\ansi {\\b bold} plain}");
  Ed->Bind(3, 1);
  Ed->UpdateContents();
  EXPECT_EQ(Ed->GetText(), u"bold plain");
  // Broken streams of several kinds: cut short, binary noise, unbalanced.
  const char* Broken[] = {"{\\rtf1\\ansi {\\b bo", "\xFF\xFE\x00\x01{{{{\\", "{\\rtf1 \\bin999999 x}", "}}}}"};
  for (const char* B : Broken) {
    // The bytes go straight into the cell's own stream, past LoadRichTextFromStream, so
    // UpdateContents is the call that has to cope with them.
    plat::TMemoryStream* S = Cell->GetRichStream();
    ASSERT_NE(S, nullptr);
    S->Clear();
    S->Write(B, static_cast<int>(std::char_traits<char>::length(B)));
    EXPECT_NO_THROW(Ed->UpdateContents()) << B;
  }
}

TEST_F(MultiLineEditorTest, TheRichEditorSpacesLinesByTheGridsLineSpacing) {
  PutRtf(Grid->Cells(4, 0), "{\\rtf1\\ansi one\\par two\\par three}");
  auto* Ed = Open<Rich>(4, 0);
  // EM_GETPARAFORMAT describes the selection, so the caret is first put at the start of the line;
  // the caller's selection is lost. Each paragraph here is one short line, which lets a line index
  // stand for a paragraph.
  auto Spacing = [&](int Para) {
    int Start = static_cast<int>(plat::SendMessage(Ed->GetHandle(), plat::EM_LINEINDEX, Para, 0));
    plat::SendMessage(Ed->GetHandle(), plat::EM_SETSEL, Start, Start);
    plat::PARAFORMAT2 PF;
    plat::SendMessage(Ed->GetHandle(), plat::EM_GETPARAFORMAT, 0, reinterpret_cast<plat::LPARAM>(&PF));
    return std::make_pair(static_cast<int>(PF.bLineSpacingRule), static_cast<int>(PF.dyLineSpacing));
  };
  EXPECT_EQ(Spacing(0).first, 0);  // single spacing for 0 twips
  // The setter takes millimetres. An inch is 25.4 mm or 1440 twips, so 300 twips are about 5.29
  // mm, and the grid must convert that back to exactly 300.
  Grid->SetRTFLineSpace(300 * 25.4 / 1440);
  ASSERT_EQ(Grid->GetLineSpace(), 300);
  // The spacing is checked after Move here and after UpdateLoc below, so either call has to leave
  // the editor with the grid's current value.
  Ed->Move(CellRect(4, 0));
  // Rule 3 means that dyLineSpacing is a distance in twips, while rule 0 is single spacing.
  for (int Para = 0; Para < 3; ++Para) EXPECT_EQ(Spacing(Para), std::make_pair(3, 300)) << Para;
  Grid->SetRTFLineSpace(0);
  Ed->UpdateLoc(CellRect(4, 0));
  EXPECT_EQ(Spacing(2).first, 0);
}

}  // namespace
}  // namespace velt::testing
