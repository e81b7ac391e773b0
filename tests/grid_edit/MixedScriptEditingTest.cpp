// Cells of Arabic, Hebrew (with and without points), mixed Latin, Hebrew and
// digits, CJK and emoji, edited in place through the message queue: the
// caret stops only between whole characters (never inside a surrogate pair
// or a base and its marks), what is typed lands where the caret was, and
// Enter stores exactly what the keystrokes made while the other cells keep
// theirs. Clicks inside the text place the caret the same way. Such texts
// at 10 and 100 times their length wrap and size their rows. Keys typed
// ahead go through handlers that pump, free the grid, release the form or
// load a document, and through the cell's limits and key filters, and no
// half of a pair is ever stored alone; the editor's edges are found past
// 65,535 characters.
#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "grid/VeltColumn.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/windows/Messages.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

// A text as its characters as a user sees them: each piece is one step of
// the caret (a letter with its points, an emoji with its modifiers).
struct ScriptCase {
  const char* Name;
  std::vector<UnicodeString> Chars;
  bool LeftToRight;  // every character runs left to right
};

UnicodeString Join(const std::vector<UnicodeString>& Chars, std::size_t From = 0, std::size_t To = SIZE_MAX) {
  UnicodeString s;
  for (std::size_t i = From; i < std::min(To, Chars.size()); ++i) s += Chars[i];
  return s;
}

// The places between characters (0 and the length included).
std::vector<int> Boundaries(const std::vector<UnicodeString>& Chars) {
  std::vector<int> b{0};
  for (const auto& c : Chars) b.push_back(b.back() + static_cast<int>(c.size()));
  return b;
}

void PrintTo(const ScriptCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Texts whose every character is one code point (or one surrogate pair).
const ScriptCase kScripts[] = {
    {"arabic", {u"م", u"ر", u"ح", u"ب", u"ا"}, false},
    {"hebrew", {u"ש", u"ל", u"ו", u"ם"}, false},
    {"mixed", {u"a", u"b", u" ", u"ש", u"ל", u"ו", u"ם", u" ", u"1", u"2", u"3", u" ", u"d"}, false},
    {"cjk", {u"漢", u"字", u"か", u"な", u"\U0002000B", u"。"}, true},
};
// Texts of characters made of several code points: letters with points or
// accents, emoji with a skin tone, joined by ZWJ, flags.
const ScriptCase kJoinedScripts[] = {
    {"arabic_harakat", {u"م\u064E", u"ر\u0652", u"ح\u064E", u"ب\u064B", u"ا"}, false},
    {"hebrew_points", {u"ש\u05C1\u05B8", u"ל", u"ו\u05B9", u"ם"}, false},
    {"latin_marks", {u"e\u0301", u"t", u"e\u0301", u"!"}, true},
    {"emoji", {u"a", u"\U0001F44D\U0001F3FD", u"b", u"\U0001F469\u200D\U0001F4BB", u"c", u"\U0001F1EF\U0001F1F5", u"d"},
     true},
};

class MixedScriptEditingTest : public EditFixture, public ::testing::WithParamInterface<ScriptCase> {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    TVeltGridOptions O = Grid->GetOptions();
    O.Include(vgoEditing);
    O.Exclude(vgoAlwaysShowEditor);
    Grid->SetOptions(O);
    Grid->SetBounds(0, 0, 620, 400);
    Grid->SetColWidth(1, 300);
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c) Grid->Cells(r, c)->SetText(Keep(r, c));
  }
  static UnicodeString Keep(int R, int C) { return u"k" + plat::IntToStr(R) + u"." + plat::IntToStr(C); }
  // Puts Text in cell (2, 1), enters it by a click and opens its editor
  // with F2, the caret at the end.
  void OpenOn(const UnicodeString& Text) {
    Grid->Cells(2, 1)->SetText(Text);
    Advance(1000);  // a click of its own, not the second of a double click
    ClickCell(2, 1);
    Key(plat::VK_F2);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(EditorShown());
    ASSERT_EQ(Editor()->GetText(), Text);
  }
  int Caret() { return Editor()->GetSelStart(); }
  int SelEnd() { return Editor()->GetSelStart() + Editor()->GetSelLength(); }
  static bool OnBoundary(const std::vector<int>& B, int At) { return std::find(B.begin(), B.end(), At) != B.end(); }
  // Every cell but (2, 1) still holds what the fixture gave it.
  void ExpectOthersKept() {
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c)
        if (r != 2 || c != 1) {
          EXPECT_EQ(Text(r, c), Keep(r, c)) << r << "," << c;
        }
  }
  void Press(plat::WORD Vk, int Times = 1, plat::TShiftState Shift = {}) {
    for (int i = 0; i < Times; ++i) plat::HeadlessHost::KeyPress(Vk, Shift);
  }
};

TEST_P(MixedScriptEditingTest, ArrowsHomeEndAndShiftArrowsStopBetweenWholeCharacters) {
  const ScriptCase& k = GetParam();
  const std::vector<int> B = Boundaries(k.Chars);
  OpenOn(Join(k.Chars));
  Press(plat::VK_HOME);
  EXPECT_EQ(Caret(), 0);
  std::vector<int> Seen{Caret()};
  for (std::size_t i = 0; i < k.Chars.size(); ++i) {
    Press(plat::VK_RIGHT);
    Seen.push_back(Caret());
  }
  for (int at : Seen) EXPECT_TRUE(OnBoundary(B, at)) << "caret at " << at;
  // One step a character, in the order the characters are stored.
  EXPECT_EQ(Seen, B);
  Press(plat::VK_END);
  EXPECT_EQ(Caret(), B.back());
  std::vector<int> Back;
  for (std::size_t i = 0; i < k.Chars.size(); ++i) {
    Press(plat::VK_LEFT);
    Back.push_back(Caret());
  }
  std::vector<int> Want(B.rbegin() + 1, B.rend());
  EXPECT_EQ(Back, Want);
  // A selection grown and shrunk by Shift+arrows ends between characters.
  for (std::size_t i = 0; i < k.Chars.size(); ++i) {
    Press(plat::VK_RIGHT, 1, plat::TShiftState{plat::ssShift});
    EXPECT_TRUE(OnBoundary(B, Caret()) && OnBoundary(B, SelEnd())) << Caret() << ".." << SelEnd();
  }
  EXPECT_EQ(Editor()->GetSelLength(), B.back());
  Press(plat::VK_LEFT, 2, plat::TShiftState{plat::ssShift});
  EXPECT_EQ(SelEnd(), B[B.size() - 3]);
}

TEST_P(MixedScriptEditingTest, TextTypedAfterEachCharacterLandsThereAndEnterStoresExactlyThat) {
  const ScriptCase& k = GetParam();
  for (std::size_t at = 0; at <= k.Chars.size(); ++at) {
    SCOPED_TRACE("after character " + std::to_string(at));
    OpenOn(Join(k.Chars));
    Press(plat::VK_HOME);
    Press(plat::VK_RIGHT, static_cast<int>(at));
    Type(u"Xש1");
    Key(plat::VK_RETURN);
    ASSERT_FALSE(Grid->GetEditorMode());
    EXPECT_EQ(Text(2, 1), Join(k.Chars, 0, at) + u"Xש1" + Join(k.Chars, at));
  }
  ExpectOthersKept();
}

TEST_P(MixedScriptEditingTest, DeleteTakesAWholeCharacterAndBackspaceAWholeEmoji) {
  const ScriptCase& k = GetParam();
  for (std::size_t at = 0; at < k.Chars.size(); ++at) {
    SCOPED_TRACE("character " + std::to_string(at));
    OpenOn(Join(k.Chars));
    Press(plat::VK_HOME);
    Press(plat::VK_RIGHT, static_cast<int>(at));
    Press(plat::VK_DELETE);
    std::vector<UnicodeString> Left = k.Chars;
    Left.erase(Left.begin() + static_cast<long>(at));
    EXPECT_EQ(Caret(), Boundaries(Left)[at]);
    Key(plat::VK_RETURN);
    EXPECT_EQ(Text(2, 1), Join(Left));
  }
  // Backspace after a character beyond the first plane (alone or with
  // modifiers joined to it) takes it whole.
  for (std::size_t at = 0; at < k.Chars.size(); ++at) {
    const UnicodeString& c = k.Chars[at];
    if (!std::any_of(c.begin(), c.end(), [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; })) continue;
    SCOPED_TRACE("backspace after character " + std::to_string(at));
    OpenOn(Join(k.Chars));
    Press(plat::VK_HOME);
    Press(plat::VK_RIGHT, static_cast<int>(at) + 1);
    Press(plat::VK_BACK);
    EXPECT_EQ(Caret(), Boundaries(k.Chars)[at]);
    Key(plat::VK_RETURN);
    EXPECT_EQ(Text(2, 1), Join(k.Chars, 0, at) + Join(k.Chars, at + 1));
  }
  ExpectOthersKept();
}

TEST_P(MixedScriptEditingTest, AClickAnywhereOnTheTextPutsTheCaretBetweenCharacters) {
  const ScriptCase& k = GetParam();
  const std::vector<int> B = Boundaries(k.Chars);
  OpenOn(Join(k.Chars));
  TInplaceEditor* E = Editor();
  const int W = E->GetClientWidth(), Y = E->GetClientHeight() / 2;
  for (int x = 0; x < W; x += 1) {
    plat::HeadlessHost::Click(E, x, Y);
    ASSERT_EQ(Editor(), E);
    ASSERT_TRUE(OnBoundary(B, Caret())) << "click at x " << x << " put the caret at " << Caret();
    plat::HeadlessHost::AdvanceTime(1000);  // no double clicks
  }
}

// Where the caret sits at a click, in a text that runs right to left: in
// the right half of the first letter (shown rightmost) the caret goes
// before it, in the left half of the last letter (shown leftmost) after it.
// The click falls a quarter of the letter's width in from the text's edge
// (a final alef is three pixels wide: two pixels in is its right half).
TEST_P(MixedScriptEditingTest, AClickAtEitherEndOfARightToLeftTextTypesAtThatEnd) {
  const ScriptCase& k = GetParam();
  if (k.LeftToRight || k.Name == std::string("mixed")) GTEST_SKIP() << "one direction, right to left";
  const UnicodeString Whole = Join(k.Chars);
  const std::vector<int> B = Boundaries(k.Chars);
  for (bool RightEnd : {true, false}) {
    SCOPED_TRACE(RightEnd ? "right end" : "left end");
    OpenOn(Whole);
    TInplaceEditor* E = Editor();
    auto PosOf = [E](int At) {
      return plat::SendMessage(E->GetHandle(), plat::EM_POSFROMCHAR, static_cast<plat::WPARAM>(At), 0);
    };
    // The caret before the first letter shows at the text's right end,
    // after the last at its left end.
    const plat::LRESULT First = PosOf(0);
    const int X1 = plat::LOWORD(First), X0 = plat::LOWORD(PosOf(B.back())), Y = plat::HIWORD(First) + 4;
    ASSERT_GT(X1, X0 + 4);
    // The advances of the first and the last letter.
    const int FirstWidth = X1 - plat::LOWORD(PosOf(B[1]));
    const int LastWidth = plat::LOWORD(PosOf(B[B.size() - 2])) - X0;
    ASSERT_GT(FirstWidth, 1);
    ASSERT_GT(LastWidth, 1);
    Advance(1000);
    plat::HeadlessHost::Click(E, RightEnd ? X1 - 1 - FirstWidth / 4 : X0 + LastWidth / 4, Y);
    Type(u"X");
    Key(plat::VK_RETURN);
    EXPECT_EQ(Text(2, 1), RightEnd ? u"X" + Whole : Whole + u"X");
  }
  ExpectOthersKept();
}

auto CaseName = [](const auto& Info) { return std::string(Info.param.Name); };
INSTANTIATE_TEST_SUITE_P(Scripts, MixedScriptEditingTest, ::testing::ValuesIn(kScripts), CaseName);
// The edit control steps, deletes and hit-tests by code point: a letter's
// points, an accent, a skin tone, a ZWJ sequence or a flag's second half
// is a caret stop of its own (PrevPos, NextPos and CharFromPoint of
// platform/stdctrls/EditControl.cpp know surrogate pairs only).
INSTANTIATE_TEST_SUITE_P(JoinedCharacters, MixedScriptEditingTest, ::testing::ValuesIn(kJoinedScripts),
                         CaseName);

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// No half of a surrogate pair stands alone in Text.
bool WholePairs(const plat::UnicodeString& Text) {
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t u = Text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= Text.size() || Text[i + 1] < 0xDC00 || Text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Typed ahead into a cell whose editor is not open: the first character
// opens it. Emoji come as two character messages each.
const plat::UnicodeString kTyped = u"a\U0001F44D\U0001F3FDש\u05C1\u05B8\U0002000Bم\u064E1\U0001F1EF\U0001F1F5z";

// Which handler strikes, and how.
enum class TStrike { Pump, FreeGrid, ReleaseForm, Load };
// Where the handler hangs.
enum class THook { KeyPress, Change, ShowEditor, EditText, SetText };

struct HandlerCase {
  const char* Name;
  THook Hook;
  TStrike Strike;
};
void PrintTo(const HandlerCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TypedAheadHandlersTest : public EditFixture, public ::testing::WithParamInterface<HandlerCase> {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    Option(vgoEditing, true);
    Option(vgoAlwaysShowEditor, false);
    Grid->SetBounds(0, 0, 620, 400);
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c) Grid->Cells(r, c)->SetText(u"k" + plat::IntToStr(r * 10 + c));
    // The document a loading handler loads: every cell "d<r><c>".
    plat::TMemoryStream Doc;
    {
      plat::TForm* F = new plat::TForm(nullptr);
      auto* G = new TVeltGrid(F);
      G->SetParent(F);
      G->SetRows(6);
      G->SetCols(4);
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) G->Cells(r, c)->SetText(u"d" + plat::IntToStr(r * 10 + c));
      G->SaveToStream(&Doc, true, true);
      delete F;
    }
    DocBytes.assign(static_cast<const char*>(Doc.Memory()), static_cast<std::size_t>(Doc.GetSize()));
  }
  // A fresh form and grid after a strike took them.
  void Rebuild() {
    delete Form;
    Form = nullptr;
    Grid = nullptr;
    plat::HeadlessHost::RunUntilIdle();
    Events.clear();
    SetUp();
  }
  // Hangs the strike on the case's handler: it strikes once, at its
  // At-th call, and counts the calls.
  void Arm(const HandlerCase& K, int At) {
    auto Strike = [this, K, At]() {
      if (Calls++ != At) return;
      ++Strikes;
      switch (K.Strike) {
        case TStrike::Pump: plat::Application->ProcessMessages(); break;
        case TStrike::FreeGrid: {
          TVeltGrid* G = Grid;
          Grid = nullptr;
          delete G;
          break;
        }
        case TStrike::ReleaseForm: Form->Release(), Released = true; break;
        case TStrike::Load: {
          plat::TMemoryStream S;
          S.WriteBuffer(DocBytes.data(), static_cast<int>(DocBytes.size()));
          S.SetPosition(0);
          Grid->LoadFromStream(&S);
          break;
        }
      }
    };
    switch (K.Hook) {
      case THook::KeyPress: Grid->OnKeyPress = [Strike](plat::TObject*, plat::WideChar&) { Strike(); }; break;
      case THook::Change: Grid->OnChange = [Strike](plat::TObject*, int, int) { Strike(); }; break;
      case THook::ShowEditor: Grid->OnShowEditor = [Strike](plat::TObject*, int, int) { Strike(); }; break;
      case THook::SetText:
        Grid->OnSetText = [Strike](plat::TObject*, int, int, plat::UnicodeString&) { Strike(); };
        break;
      case THook::EditText:
        Grid->OnEditText = [Strike](plat::TObject*, int, int, plat::UnicodeString&) { Strike(); };
        break;
    }
  }
  std::string DocBytes;
  int Calls = 0;
  int Strikes = 0;
  bool Released = false;
};

TEST_P(TypedAheadHandlersTest, EveryStrikeLeavesWholeCharactersAndTheOtherCellsTheirValues) {
  const HandlerCase& K = GetParam();
  for (int At = 0; At < static_cast<int>(kTyped.size()) + 2; ++At) {
    SCOPED_TRACE("strike at call " + std::to_string(At));
    if (!Form || !Grid) Rebuild();
    Calls = 0;
    Released = false;
    Focus(2, 1);
    Arm(K, At);
    Type(kTyped);
    if (Released) {
      // The form went at the first message after the handler.
      Form = nullptr;
      Grid = nullptr;
      continue;
    }
    if (Grid) Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    if (!Grid || Released) {
      if (Released) Form = nullptr, Grid = nullptr;
      continue;
    }
    Grid->OnKeyPress = nullptr;
    Grid->OnChange = nullptr;
    Grid->OnShowEditor = nullptr;
    Grid->OnSetText = nullptr;
    Grid->OnEditText = nullptr;
    const bool Loaded = K.Strike == TStrike::Load && Calls > At;
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c) {
        const plat::UnicodeString T = Text(r, c);
        EXPECT_TRUE(WholePairs(T)) << r << "," << c;
        if (r == 2 && c == 1) continue;
        EXPECT_EQ(T, (Loaded ? u"d" : u"k") + plat::IntToStr(r * 10 + c)) << r << "," << c;
      }
    // Without a strike that takes the grid, its document or the keys away,
    // the cell holds exactly what was typed.
    if (K.Strike == TStrike::Pump || Calls <= At) {
      EXPECT_EQ(Text(2, 1), kTyped);
    }
    // Back to the fixture's values for the next strike.
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c) Grid->Cells(r, c)->SetText(u"k" + plat::IntToStr(r * 10 + c));
  }
  EXPECT_GE(Strikes, K.Hook == THook::KeyPress || K.Hook == THook::Change ? 10 : 1);
}

const HandlerCase kHandlerCases[] = {
    {"KeyPressPumps", THook::KeyPress, TStrike::Pump},
    {"ChangePumps", THook::Change, TStrike::Pump},
    {"ShowEditorPumps", THook::ShowEditor, TStrike::Pump},
    {"SetTextPumps", THook::SetText, TStrike::Pump},
    {"KeyPressFreesTheGrid", THook::KeyPress, TStrike::FreeGrid},
    {"ChangeFreesTheGrid", THook::Change, TStrike::FreeGrid},
    {"ShowEditorFreesTheGrid", THook::ShowEditor, TStrike::FreeGrid},
    {"SetTextFreesTheGrid", THook::SetText, TStrike::FreeGrid},
    {"KeyPressReleasesTheForm", THook::KeyPress, TStrike::ReleaseForm},
    {"ChangeReleasesTheForm", THook::Change, TStrike::ReleaseForm},
    {"SetTextReleasesTheForm", THook::SetText, TStrike::ReleaseForm},
    {"KeyPressLoads", THook::KeyPress, TStrike::Load},
    {"ChangeLoads", THook::Change, TStrike::Load},
    {"ShowEditorLoads", THook::ShowEditor, TStrike::Load},
    {"SetTextLoads", THook::SetText, TStrike::Load},
    {"EditTextPumps", THook::EditText, TStrike::Pump},
    {"EditTextFreesTheGrid", THook::EditText, TStrike::FreeGrid},
    {"EditTextReleasesTheForm", THook::EditText, TStrike::ReleaseForm},
    {"EditTextLoads", THook::EditText, TStrike::Load},
};
INSTANTIATE_TEST_SUITE_P(Handlers, TypedAheadHandlersTest, ::testing::ValuesIn(kHandlerCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A text of each script as words: its characters, a space after every
// word, repeated.
plat::UnicodeString Words(const std::vector<plat::UnicodeString>& Chars, int Times) {
  plat::UnicodeString Word;
  for (const auto& c : Chars) Word += c;
  plat::UnicodeString s;
  for (int i = 0; i < Times; ++i) s += Word + (i % 3 == 2 ? u" " : u"");
  return s;
}

class WrappedScriptsTest : public EditFixture, public ::testing::WithParamInterface<ScriptCase> {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    Option(vgoEditing, true);
    Grid->SetBounds(0, 0, 620, 400);
    Grid->SetColWidth(1, 120);
    Grid->Columns(1)->SetAutoHeight(true);
    Grid->Columns(1)->SetWordWrap(true);
    for (int r = 0; r < Grid->GetRows(); ++r) Grid->Cells(r, 0)->SetText(u"k" + plat::IntToStr(r));
  }
  // Pastes Text into the empty cell (2, 1) by its keys and commits with
  // Enter; the row's height after.
  int PasteAndCommit(const plat::UnicodeString& Text) {
    Grid->Cells(2, 1)->SetText(u"");
    Advance(1000);
    ClickCell(2, 1);
    Key(plat::VK_F2);
    plat::Clipboard()->SetAsText(Text);
    plat::HeadlessHost::KeyPress('V', plat::TShiftState{plat::ssCtrl});
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Grid->Cells(2, 1)->GetText(), Text);
    return Grid->GetRowHeight(2);
  }
};

TEST_P(WrappedScriptsTest, TenAndAHundredTimesTheTextWrapIntoRowsTenTimesAsTall) {
  const ScriptCase& k = GetParam();
  const int H1 = PasteAndCommit(Words(k.Chars, 1));
  const int H10 = PasteAndCommit(Words(k.Chars, 10));
  const int H100 = PasteAndCommit(Words(k.Chars, 100));
  EXPECT_LE(H1, H10);
  EXPECT_GT(H10, H1) << "ten times the text takes lines of its own";
  const double Ratio = double(H100) / H10;
  EXPECT_GT(Ratio, 5.0) << H10 << " then " << H100;
  EXPECT_LT(Ratio, 15.0) << H10 << " then " << H100;
  // The rows around keep theirs; the painted row shows its last line.
  EXPECT_EQ(Grid->GetRowHeight(1), Grid->GetRowHeight(3));
  for (int r = 0; r < Grid->GetRows(); ++r) EXPECT_EQ(Text(r, 0), u"k" + plat::IntToStr(r));
  Grid->SetTopRow(2);
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  Grid->SetTopRow(0);
  // Shorter again, the row shrinks back.
  EXPECT_EQ(PasteAndCommit(Words(k.Chars, 1)), H1);
}

// The texts of each paragraph direction.
std::vector<ScriptCase> Direction(bool RightToLeft) {
  std::vector<ScriptCase> Out;
  for (const auto* Table : {&kScripts, &kJoinedScripts})
    for (const ScriptCase& k : *Table)
      if ((!k.LeftToRight && k.Name != std::string("mixed")) == RightToLeft) Out.push_back(k);
  return Out;
}
INSTANTIATE_TEST_SUITE_P(LeftToRight, WrappedScriptsTest, ::testing::ValuesIn(Direction(false)),
                         [](const auto& Info) { return std::string(Info.param.Name); });
// Text wrapped at word breaks (DrawText with DT_WORDBREAK, which measures
// automatic heights and paints the cells) gives a paragraph that runs
// right to left two lines at most, however long: the prefix widths it
// breaks by (PrefixWidths in platform/gdi/GdiText.cpp) take each cluster's
// right edge on the screen, so in a right-to-left run every prefix after
// the first is as wide as the whole run.
INSTANTIATE_TEST_SUITE_P(RightToLeft, WrappedScriptsTest, ::testing::ValuesIn(Direction(true)),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Typed ahead into a cell whose editor is closed, under the cell's limits:
// the key that opens the editor may be the first half of an emoji, a
// length limit takes characters whole or not at all, a number cell refuses
// what is not a number, forced case leaves other scripts as typed.
struct LimitCase {
  const char* Name;
  std::function<void(TCellInfo*)> Setup;
  plat::UnicodeString Typed, Stored;
};
void PrintTo(const LimitCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TypedUnderLimitsTest : public EditFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TypedUnderLimitsTest, TheCellStoresWholeCharactersAsTheLimitsLetThem) {
  const LimitCase& K = GetParam();
  Option(vgoEditing, true);
  Grid->Cells(3, 1)->SetText(u"below");
  if (K.Setup) K.Setup(Grid->Cells(2, 1));
  Focus(2, 1);
  Type(K.Typed);
  Key(plat::VK_RETURN);
  EXPECT_EQ(Text(2, 1), K.Stored);
  EXPECT_TRUE(WholePairs(Text(2, 1)));
  EXPECT_EQ(Text(3, 1), u"below");
}

const LimitCase kLimitCases[] = {
    {"emoji_first", nullptr, u"\U0001F44D\U0001F3FDx", u"\U0001F44D\U0001F3FDx"},
    {"flag_first", nullptr, u"\U0001F1EF\U0001F1F5ש", u"\U0001F1EF\U0001F1F5ש"},
    {"supplementary_cjk_first", nullptr, u"\U0002000B\U0002A6A5", u"\U0002000B\U0002A6A5"},
    {"limit_before_a_pair", [](TCellInfo* C) { C->SetMaxLength(3); }, u"ab\U0001F44Dc", u"abc"},
    {"limit_after_a_pair", [](TCellInfo* C) { C->SetMaxLength(3); }, u"a\U0001F44Dbc", u"a\U0001F44D"},
    {"integer_refuses_emoji", [](TCellInfo* C) { C->SetValueType(vtInteger); }, u"1\U0001F44D2", u"12"},
    {"integer_refuses_hebrew", [](TCellInfo* C) { C->SetValueType(vtInteger); }, u"4שָׁ5", u"45"},
    {"float_first_emoji", [](TCellInfo* C) { C->SetValueType(vtFloat); }, u"\U0001F44D3.5", u"3.5"},
    {"upper_case_other_scripts", [](TCellInfo* C) { C->SetCharCase(ecUpperCase); }, u"aשָׁ\U0001F44Db",
     u"Aשָׁ\U0001F44DB"},
};
INSTANTIATE_TEST_SUITE_P(Limits, TypedUnderLimitsTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// With the editor always shown, Left at the text's start and Right at its
// end leave the cell, whatever the text's length and script.
// Long texts are plain words: a key in a mixed text of 65,536 characters
// lays out the whole line again, seconds a key.
struct EdgeCase {
  int Length;
  const char16_t* Word;
};
void PrintTo(const EdgeCase& Case, std::ostream* Out) { *Out << Case.Length << " characters"; }
class EditorEdgesTest : public EditFixture, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EditorEdgesTest, RightAtTheEndAndLeftAtTheStartLeaveTheCell) {
  const int Length = GetParam().Length;
  Option(vgoEditing, true);
  Option(vgoAlwaysShowEditor, true);
  Grid->SetBounds(0, 0, 620, 400);
  plat::UnicodeString Long;
  const plat::UnicodeString Word = GetParam().Word;
  while (static_cast<int>(Long.size()) < Length) Long += Word;
  Long.resize(static_cast<std::size_t>(Length));
  if (!WholePairs(Long)) Long.back() = u'x';
  Grid->Cells(2, 1)->SetText(Long);
  Focus(2, 1);
  ASSERT_TRUE(EditorShown());
  Key(plat::VK_END);
  ASSERT_EQ(Editor()->GetSelStart(), Length);
  Key(plat::VK_RIGHT);
  EXPECT_EQ(Grid->ViewState().Col(), 2) << "Right at the end goes on to the next cell";
  Focus(2, 1);
  Key(plat::VK_HOME);
  ASSERT_EQ(Editor()->GetSelStart(), 0);
  Key(plat::VK_LEFT);
  EXPECT_EQ(Grid->ViewState().Col(), 0) << "Left at the start goes back to the cell before";
  // In the middle both keys stay in the text.
  Focus(2, 1);
  Key(plat::VK_END);
  Key(plat::VK_LEFT);
  Key(plat::VK_RIGHT);
  Key(plat::VK_LEFT);
  EXPECT_EQ(Grid->ViewState().Col(), 1);
  EXPECT_EQ(Text(2, 1), Long);
}

INSTANTIATE_TEST_SUITE_P(Lengths, EditorEdgesTest,
                         ::testing::Values(EdgeCase{40, u"שָׁלוֹם \U0001F44D abc "}, EdgeCase{65535, u"abc de "},
                                           EdgeCase{65537, u"abc de "}, EdgeCase{131072 + 5, u"abc de "}));

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A key handler that refuses one half of a character beyond the first
// plane refuses the character: the other half never stands alone in the
// cell.
class HalfRefusedTest : public EditFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(HalfRefusedTest, TheOtherHalfIsDroppedToo) {
  const bool High = GetParam();
  Option(vgoEditing, true);
  Grid->Cells(3, 1)->SetText(u"below");
  Grid->OnKeyPress = [High](plat::TObject*, plat::WideChar& Key) {
    if (High ? (Key >= 0xD800 && Key <= 0xDBFF) : (Key >= 0xDC00 && Key <= 0xDFFF)) Key = 0;
  };
  Focus(2, 1);
  Type(u"a\U0001F44Db\U0002000B\U0001F1EF\U0001F1F5c");
  Key(plat::VK_RETURN);
  EXPECT_EQ(Text(2, 1), u"abc");
  EXPECT_TRUE(WholePairs(Text(2, 1)));
  EXPECT_EQ(Text(3, 1), u"below");
  // The refused character may be the key that opens the editor.
  Focus(4, 1);
  Type(u"\U0001F44D\U0001F44Dxy");
  Key(plat::VK_RETURN);
  EXPECT_EQ(Text(4, 1), u"xy");
  EXPECT_TRUE(WholePairs(Text(4, 1)));
}

INSTANTIATE_TEST_SUITE_P(Halves, HalfRefusedTest, ::testing::Values(true, false),
                         [](const auto& Info) { return std::string(Info.param ? "High" : "Low"); });

}  // namespace
}  // namespace velt::testing
