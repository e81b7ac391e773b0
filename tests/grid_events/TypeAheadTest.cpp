// Keys typed ahead while a handler lets messages run: a whole word typed at
// once (every key queued before the first is handled), with a handler that
// pumps messages (Application->ProcessMessages, as a status line or a
// progress update does) in OnGetReadOnly, OnShowEditor, OnKeyPress,
// OnKeyDown, OnChange or OnEditText, once or on every call; into a plain
// cell and into a cell bound to an SQLite record, with the editor closed
// (the first key opens it) or already open. The cell, and the record read
// through a second connection, hold the typed text whole and in order;
// every other cell keeps its text. Then: pastes typed ahead apply in the
// order typed, never one inside another.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "TypeAheadSheet.h"
#include "grid/GridEvents.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace type_ahead {

enum class THandler { GetReadOnly, ShowEditor, KeyPress, KeyDown, Change, EditText };

const char* HandlerName(THandler H) {
  switch (H) {
    case THandler::GetReadOnly: return "GetReadOnly";
    case THandler::ShowEditor: return "ShowEditor";
    case THandler::KeyPress: return "KeyPress";
    case THandler::KeyDown: return "KeyDown";
    case THandler::Change: return "Change";
    case THandler::EditText: return "EditText";
  }
  return "?";
}

struct TTypeAhead {
  THandler Handler;
  bool EveryCall;
  bool EditorOpen;  // F2 opened the editor before the word was typed
  bool Bound;
};

void PrintTo(const TTypeAhead& C, std::ostream* Os) {
  *Os << HandlerName(C.Handler) << (C.EveryCall ? " every call" : " once") << (C.EditorOpen ? ", editor open" : "")
      << (C.Bound ? ", bound" : "");
}

class TypeAheadTest : public TypeAheadSheet, public ::testing::WithParamInterface<TTypeAhead> {
 protected:
  // The plain grid: 5 x 3 with texts; the bound one: the fixture's table,
  // record 2 ("b") in row 1.
  void SetUp() override {
    SQLiteGridFixture::SetUp();
    if (GetParam().Bound) File.Exec("UPDATE items SET name = 'b' WHERE id = 2;");
    SetUpSheet(GetParam().Bound, 5);
  }
  // The handler under test: pumps the messages waiting, once or every time.
  void Pump() {
    ++Calls;
    if (!GetParam().EveryCall && Calls > 1) return;
    plat::Application->ProcessMessages();
  }
  void Hook() {
    switch (GetParam().Handler) {
      case THandler::GetReadOnly: Grid->OnGetReadOnly = [this](plat::TObject*, int, int, bool&) { Pump(); }; break;
      case THandler::ShowEditor: Grid->OnShowEditor = [this](plat::TObject*, int, int) { Pump(); }; break;
      case THandler::KeyPress: Grid->OnKeyPress = [this](plat::TObject*, plat::WideChar&) { Pump(); }; break;
      case THandler::KeyDown:
        Grid->OnKeyDown = [this](plat::TObject*, plat::WORD&, plat::TShiftState) { Pump(); };
        break;
      case THandler::Change: Grid->OnChange = [this](plat::TObject*, int, int) { Pump(); }; break;
      case THandler::EditText:
        Grid->OnEditText = [this](plat::TObject*, int, int, plat::UnicodeString&) { Pump(); };
        break;
    }
  }
  void Unhook() {
    Grid->OnGetReadOnly = nullptr;
    Grid->OnShowEditor = nullptr;
    Grid->OnKeyPress = nullptr;
    Grid->OnKeyDown = nullptr;
    Grid->OnChange = nullptr;
    Grid->OnEditText = nullptr;
  }
};

TEST_P(TypeAheadTest, TheTypedTextLandsWholeAndInOrder) {
  const TTypeAhead& Case = GetParam();
  ClickCell(Row, Col);
  Advance(1000);
  const std::u16string Before = Text(Row, Col);
  if (Case.EditorOpen) {
    // F2 opens the editor with the caret after the text: the word goes on
    // from there.
    Key(plat::VK_F2);
    ASSERT_TRUE(Grid->GetEditorMode());
  }
  Hook();
  // All five keys, then Enter, are queued before the first is handled.
  plat::HeadlessHost::TypeText(u"hello");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Unhook();
  const std::u16string Want = Case.EditorOpen ? Before + u"hello" : u"hello";
  if (Case.Handler != THandler::EditText && Case.Handler != THandler::ShowEditor) {
    EXPECT_GT(Calls, 0) << HandlerName(Case.Handler) << " never ran";
  }
  // The record holds it once the grid leaves the row.
  ExpectTypedAlone(Want);
}

std::vector<TTypeAhead> Cases() {
  std::vector<TTypeAhead> Out;
  for (THandler H : {THandler::GetReadOnly, THandler::ShowEditor, THandler::KeyPress, THandler::KeyDown,
                     THandler::Change, THandler::EditText})
    for (bool Every : {false, true})
      for (bool Open : {false, true})
        for (bool Bound : {false, true}) Out.push_back({H, Every, Open, Bound});
  return Out;
}

INSTANTIATE_TEST_SUITE_P(Handlers, TypeAheadTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TTypeAhead>& I) {
                           return std::string(HandlerName(I.param.Handler)) +
                                  (I.param.EveryCall ? "_EveryCall" : "_Once") +
                                  (I.param.EditorOpen ? "_EditorOpen" : "_EditorClosed") +
                                  (I.param.Bound ? "_Bound" : "_Plain");
                         });

// Ctrl+V, Down, Ctrl+V typed at once while OnChange pumps messages, the
// clipboard holding a block of two rows: the second paste applies after the
// first, at the row Down moved to, so the block lands twice, one row under
// the other, and the row below it keeps its texts.
class TypeAheadPasteTest : public GridFixture {};

TEST_F(TypeAheadPasteTest, PastesTypedAheadApplyInOrder) {
  plat::ResetClipboard();
  Resize(4, 2);
  Grid->Cells(3, 0)->SetText(u"e");
  Grid->Cells(3, 1)->SetText(u"f");
  Option(vgoEditing, true);
  Show();
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(0, 0);
  Advance(1000);
  plat::Clipboard()->SetAsText(u"a\tb\r\nc\td");
  int Calls = 0;
  Grid->OnChange = [&Calls](plat::TObject*, int, int) {
    ++Calls;
    plat::Application->ProcessMessages();
  };
  // The three keys queued before the first is handled.
  plat::InjectKey(plat::VK_CONTROL, true);
  plat::InjectKey('V', true, u"\x16");
  plat::InjectKey('V', false);
  plat::InjectKey(plat::VK_CONTROL, false);
  plat::InjectKey(plat::VK_DOWN, true);
  plat::InjectKey(plat::VK_DOWN, false);
  plat::InjectKey(plat::VK_CONTROL, true);
  plat::InjectKey('V', true, u"\x16");
  plat::InjectKey('V', false);
  plat::InjectKey(plat::VK_CONTROL, false);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnChange = nullptr;
  EXPECT_GT(Calls, 0);
  const std::vector<std::u16string> Want = {u"a", u"b", u"a", u"b", u"c", u"d", u"e", u"f"};
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 2; ++C) {
      TCellInfo* Cell = Grid->PeekCell(R, C);
      EXPECT_EQ(Cell ? Cell->GetText() : std::u16string(), Want[static_cast<std::size_t>(R * 2 + C)]) << R << ", " << C;
    }
}

}  // namespace type_ahead
}  // namespace velt::testing
