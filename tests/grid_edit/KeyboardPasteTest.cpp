// Pasting and cutting by keyboard in an open in-place editor: Ctrl+V and
// Shift+Insert paste, Shift+Delete and Ctrl+X cut, and each goes through
// the editor's own checks as a paste or cut sent by message does. A table
// of cell kinds (integer, float, a choose-only combo, a memo and a rich
// cell without direct input) x keys, typed through the editor and
// committed with Enter: the cell holds what the checks let through, and
// the cells beside it keep their texts.
#include "EditFixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "foundation/CellTypes.h"
#include "grid/edit/EditSession.h"
#include "platform/stdctrls/ControlMessages.h"

namespace velt::testing {
namespace {

using plat::TShiftState;
using plat::UnicodeString;

enum class TKind { Integer, Float, ChooseOnly, Memo, Rich };
enum class TKeys { CtrlV, ShiftInsert, ShiftDelete, CtrlX };

const char* KindName(TKind K) {
  switch (K) {
    case TKind::Integer: return "Integer";
    case TKind::Float: return "Float";
    case TKind::ChooseOnly: return "ChooseOnly";
    case TKind::Memo: return "Memo";
    case TKind::Rich: return "Rich";
  }
  return "?";
}

const char* KeysName(TKeys K) {
  switch (K) {
    case TKeys::CtrlV: return "CtrlV";
    case TKeys::ShiftInsert: return "ShiftInsert";
    case TKeys::ShiftDelete: return "ShiftDelete";
    case TKeys::CtrlX: return "CtrlX";
  }
  return "?";
}

struct TPasteCase {
  TKind Kind;
  TKeys Keys;
  const char16_t* Clipboard;  // what the clipboard holds before the keys
  const char16_t* Stored;     // the cell's text after the commit
};

void PrintTo(const TPasteCase& C, std::ostream* Os) { *Os << KindName(C.Kind) << " / " << KeysName(C.Keys); }

constexpr int R0 = 2, C0 = 1;

class KeyboardPasteTest : public EditFixture, public ::testing::WithParamInterface<TPasteCase> {
 protected:
  // The cell's kind and its text before the keys.
  const char16_t* Prepare(TKind Kind) {
    TCellInfo* Cell = Grid->Cells(R0, C0);
    switch (Kind) {
      case TKind::Integer:
        Cell->SetValueType(vtInteger);
        Cell->SetText(u"7");
        return u"7";
      case TKind::Float:
        Cell->SetValueType(vtFloat);
        Cell->SetText(u"2.5");
        return u"2.5";
      case TKind::ChooseOnly:
        Cell->SetCellType(ctCombo);
        Cell->SetDirectInput(false);
        Cell->GetItems()->Add(u"apple");
        Cell->GetItems()->Add(u"pear");
        Cell->SetText(u"apple");
        return u"apple";
      case TKind::Memo:
        Cell->SetCellType(ctMemo);
        Cell->SetDirectInput(false);
        Cell->SetText(u"memo");
        return u"memo";
      case TKind::Rich:
        Cell->SetCellType(ctRichEdit);
        Cell->SetDirectInput(false);
        Cell->SetText(u"rich");
        return u"rich";
    }
    return u"";
  }
  void Press(TKeys Keys) {
    switch (Keys) {
      case TKeys::CtrlV: plat::HeadlessHost::KeyPress('V', TShiftState{plat::ssCtrl}); break;
      case TKeys::ShiftInsert: plat::HeadlessHost::KeyPress(plat::VK_INSERT, TShiftState{plat::ssShift}); break;
      case TKeys::ShiftDelete: plat::HeadlessHost::KeyPress(plat::VK_DELETE, TShiftState{plat::ssShift}); break;
      case TKeys::CtrlX: plat::HeadlessHost::KeyPress('X', TShiftState{plat::ssCtrl}); break;
    }
  }
};

TEST_P(KeyboardPasteTest, TheKeysGoThroughTheEditorsChecks) {
  const TPasteCase& Case = GetParam();
  Grid->Cells(R0 - 1, C0)->SetText(u"above");
  Grid->Cells(R0 + 1, C0)->SetText(u"below");
  const UnicodeString Before = Prepare(Case.Kind);
  Option(vgoEditing, true);
  Focus(R0, C0);
  Key(plat::VK_F2);
  plat::TWinControl* Ed = Grid->EditSession().Active();
  ASSERT_TRUE(Ed && Ed->Visible() && Ed->Focused()) << "the editor did not open";
  // The whole text is what the keys replace or cut.
  plat::SendMessage(Ed->GetHandle(), plat::EM_SETSEL, 0, -1);
  plat::Clipboard()->SetAsText(Case.Clipboard);
  Press(Case.Keys);
  ASSERT_EQ(Grid->EditSession().Active(), Ed) << "the keys closed the editor";
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->Cells(R0, C0)->GetText(), UnicodeString(Case.Stored)) << "was " << plat::UnicodeToUtf8(Before);
  EXPECT_EQ(Grid->Cells(R0 - 1, C0)->GetText(), u"above");
  EXPECT_EQ(Grid->Cells(R0 + 1, C0)->GetText(), u"below");
  // A cut the checks let through put the text on the clipboard; a refused
  // one left the clipboard as it was.
  if (Case.Keys == TKeys::ShiftDelete || Case.Keys == TKeys::CtrlX) {
    const bool Cut = UnicodeString(Case.Stored).empty();
    EXPECT_EQ(plat::Clipboard()->GetAsText(), Cut ? Before : UnicodeString(Case.Clipboard));
  }
}

const TPasteCase Cases[] = {
    // Pastes the checks refuse, by either key.
    {TKind::Integer, TKeys::CtrlV, u"12a", u"7"},
    {TKind::Integer, TKeys::ShiftInsert, u"12a", u"7"},
    {TKind::Float, TKeys::CtrlV, u"1.5x", u"2.5"},
    {TKind::Float, TKeys::ShiftInsert, u"1.5x", u"2.5"},
    {TKind::ChooseOnly, TKeys::CtrlV, u"zzz", u"apple"},
    {TKind::ChooseOnly, TKeys::ShiftInsert, u"zzz", u"apple"},
    {TKind::Memo, TKeys::CtrlV, u"zzz", u"memo"},
    {TKind::Memo, TKeys::ShiftInsert, u"zzz", u"memo"},
    {TKind::Rich, TKeys::CtrlV, u"zzz", u"rich"},
    {TKind::Rich, TKeys::ShiftInsert, u"zzz", u"rich"},
    // Pastes they let through.
    {TKind::Integer, TKeys::CtrlV, u"12", u"12"},
    {TKind::Integer, TKeys::ShiftInsert, u"12", u"12"},
    {TKind::Float, TKeys::CtrlV, u"1.5", u"1.5"},
    {TKind::Float, TKeys::ShiftInsert, u"1.5", u"1.5"},
    // Cuts: a cell that takes typing gives its text up, one without direct
    // input keeps it.
    {TKind::Integer, TKeys::ShiftDelete, u"clip", u""},
    {TKind::Integer, TKeys::CtrlX, u"clip", u""},
    {TKind::ChooseOnly, TKeys::ShiftDelete, u"clip", u"apple"},
    {TKind::ChooseOnly, TKeys::CtrlX, u"clip", u"apple"},
    {TKind::Memo, TKeys::ShiftDelete, u"clip", u"memo"},
    {TKind::Memo, TKeys::CtrlX, u"clip", u"memo"},
    {TKind::Rich, TKeys::ShiftDelete, u"clip", u"rich"},
    {TKind::Rich, TKeys::CtrlX, u"clip", u"rich"},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardPasteTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TPasteCase>& I) {
                           std::string N = std::string(KindName(I.param.Kind)) + "_" + KeysName(I.param.Keys);
                           for (char16_t C : std::u16string(I.param.Clipboard))
                             N += (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') ? static_cast<char>(C) : '_';
                           return N;
                         });


// A clipboard that lies: text with a 0 inside (the text ends there), text
// whose size leaves its last character half there and no end mark, and an
// empty block. Ctrl+V into an integer cell pastes what the clipboard truly
// holds, through the same checks.
class HostileClipboardTest : public EditFixture {};

TEST_F(HostileClipboardTest, PasteTakesOnlyTheTextTheClipboardTrulyHolds) {
  auto Block = [](const std::u16string& Units, std::size_t Bytes) {
    plat::HGLOBAL H = plat::GlobalAlloc(plat::GMEM_MOVEABLE, Bytes);
    std::memcpy(plat::GlobalLock(H), Units.data(), std::min(Bytes, Units.size() * 2));
    plat::GlobalUnlock(H);
    plat::Clipboard()->Open();
    plat::EmptyClipboard();
    plat::Clipboard()->SetAsHandle(plat::CF_UNICODETEXT, H);
    plat::Clipboard()->Close();
  };
  struct TCase {
    const char* What;
    std::u16string Units;
    std::size_t Bytes;
    const char16_t* Stored;
  };
  const TCase Cases[] = {
      {"a 0 inside", std::u16string(u"12\0" u"34x", 6), 12, u"12"},
      {"no end mark, half a character", u"4567", 7, u"456"},
      {"no end mark, a letter last", u"45a", 6, u"7"},
      {"an empty block", u"", 0, u""},
  };
  Option(vgoEditing, true);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TCellInfo* Cell = Grid->Cells(R0, C0);
    Cell->SetValueType(vtInteger);
    Cell->SetText(u"7");
    Focus(R0, C0);
    Key(plat::VK_F2);
    plat::TWinControl* Ed = Grid->EditSession().Active();
    ASSERT_TRUE(Ed && Ed->Visible());
    plat::SendMessage(Ed->GetHandle(), plat::EM_SETSEL, 0, -1);
    Block(C.Units, C.Bytes);
    plat::HeadlessHost::KeyPress('V', TShiftState{plat::ssCtrl});
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(plat::UnicodeToUtf8(Cell->GetText()), plat::UnicodeToUtf8(C.Stored));
  }
}

}  // namespace
}  // namespace velt::testing
