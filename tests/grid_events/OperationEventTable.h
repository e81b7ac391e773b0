// The grid's operations that call handlers while they hold cells, columns or
// positions (export, save, grouping, recalculation, the editor's set-up, the
// drop-down, auto width, automatic row height, the commit, typing and a
// combo pick, pasting text and cell blocks, a program's column move or
// hide, filtering, painting, the recalculation's repaint at the end of an
// update, workbook import, document load), each met by a hostile handler: one that
// deletes the current row or all rows, shrinks the columns, clears the
// grid, inserts a row above or a column, grows the grid and widens a merge
// across it, frees the grid,
// releases or closes the form, sorts, groups, raises or re-enters the same
// operation. Driven through real keys, clicks and files; every case checks
// what survived: the rows keep their own texts, the typed text is in the
// row and column it was typed in or nowhere, an exported workbook and a
// saved document equal the grid as it was when they began, and a failed
// save leaves the old file.
#pragma once
// The operations' event table (its rows are split by concern over
// OperationTable*Test.cpp so that each compiles in reasonable time): the
// fixture, the hostile actions, the checks of what survived, and RunCase,
// the one test every row runs.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls/VeltDialogs.h"
#include "support/HostileAction.h"
#include "grid/VeltColumn.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "grid_panels/PanelFixture.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"

namespace velt::testing {
// One counter for the temporary files of every table file of the program.
inline int& TempCount() {
  static int N = 0;
  return N;
}

namespace {

// The table's actions are the shared ones (support/HostileAction.h).
using TAction = THostile;
inline const char* ActionName(TAction A) { return HostileName(A); }

constexpr int Rows0 = 6, Cols0 = 4;
constexpr int R0 = 2, C0 = 1;  // the cell typed into
const std::u16string Typed = u"xy";

// The text of (r, c) at the start: a number whose tens name the row and
// whose units name the column, so that any cell tells where it came from.
inline std::u16string Id(int R, int C) {
  const std::string S = std::to_string((R + 1) * 10 + C);
  return std::u16string(S.begin(), S.end());
}

using TSheet = std::vector<std::vector<std::u16string>>;

inline std::string TempName(const char* Ext) {
  int& N = TempCount();
  return "/tmp/velt_events_" + std::to_string(getpid()) + "_" + std::to_string(++N) + Ext;
}

class OperationEventTableTest;

struct TOpCase {
  const char* Name;
  std::function<void(OperationEventTableTest&)> Prepare;
  // Drives the operation; installs the hostile handler (Hook) at the
  // moment the operation is the next thing to raise it.
  std::function<void(OperationEventTableTest&, const std::function<void()>& Hook)> Drive;
  std::function<void(OperationEventTableTest&)> ReEnter;
  std::function<void(OperationEventTableTest&)> Verify;  // what must hold afterwards (grid alive)
  bool TypesText = false;  // the case types Typed into (R0, C0) and commits it
};

class OperationEventTableTest : public PanelFixture,
                                public ::testing::WithParamInterface<std::tuple<int, TAction, TStrikeWhen>> {
 public:
  using PanelFixture::Advance;
  using PanelFixture::ChooseFilter;
  using PanelFixture::Form;
  using PanelFixture::Grid;
  using PanelFixture::Option;
  using PanelFixture::Press;
  using PanelFixture::Top;

  void SetUp() override {
    PanelFixture::SetUp();
    Resize(Rows0, Cols0);
    for (int R = 0; R < Rows0; ++R)
      for (int C = 0; C < Cols0; ++C) Grid->Cells(R, C)->SetText(Id(R, C));
    Option(vgoColSizing, true);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
  }
  void TearDown() override {
    plat::ClearMenuAnswers();
    plat::ClearModalAnswers();
    for (const auto& F : Files) std::remove(F.c_str());
    if (EndWhereGone(*FormGone, Form, Grid)) return;
    PanelFixture::TearDown();
  }

  bool Gone() const { return *FormGone || !Grid; }
  void ClickAt(int R, int C) {
    if (!Gone()) ClickCell(R, C);
  }
  void KeyIn(plat::WORD Vk) {
    if (!Gone()) PanelFixture::Key(Vk);
  }
  void TypeIn(const std::u16string& Text) {
    if (!Gone()) PanelFixture::Type(Text);
  }
  void F2At(int R, int C) {
    ClickAt(R, C);
    Advance(1000);
    KeyIn(plat::VK_F2);
  }
  std::string NewFile(const char* Ext) {
    Files.push_back(TempName(Ext));
    return Files.back();
  }
  TSheet Snapshot() const {
    TSheet S(static_cast<std::size_t>(Grid->GetRows()));
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C) {
        TCellInfo* Cell = Grid->PeekCell(R, C);
        S[static_cast<std::size_t>(R)].push_back(Cell ? Cell->GetText() : std::u16string());
      }
    return S;
  }

  // Runs row Cases[the parameter's index] against the parameter's action.
  void RunCase(const TOpCase* Cases);

  // The hostile action, once or on every call (the third parameter),
  // whatever event calls it. Every call stops at the eighth: a paint
  // handler that inserts a row on each paint would paint again for ever.
  void Strike() {
    if (!Grid || (Struck && std::get<2>(GetParam()) == TStrikeWhen::Once) || Strikes >= 8) return;
    Struck = true;
    ++Strikes;
    const TAction A = std::get<1>(GetParam());
    if (A == TAction::ReEnter) {
      if (Case->ReEnter) Case->ReEnter(*this);
      return;
    }
    StrikeHostile(A, Grid, Form, Grid->GetRow(), -1, R0, C0);
  }

  const TOpCase* Case = nullptr;
  std::shared_ptr<bool> FormGone;
  bool Struck = false;
  int Strikes = 0;
  bool Raised = false;
  TSheet Before;  // the grid when the operation began
  bool Answer = true;  // what the operation answered (export), or false when it raised
  std::vector<std::string> Files;
  std::string File;  // the file the operation writes
};

// A cell's number, as typed or as a workbook shows it (padded on the right
// by the number's display format).
inline std::u16string Trimmed(std::u16string Text) {
  while (!Text.empty() && Text.back() == u' ') Text.pop_back();
  return Text;
}

inline bool IsNumber(const std::u16string& Padded) {
  const std::u16string Text = Trimmed(Padded);
  if (Text.empty() || Text.size() > 6) return false;
  for (char16_t C : Text)
    if (C < u'0' || C > u'9') return false;
  return true;
}

// The rows keep their own texts: every number in a row names that row, each
// row is met once, and a cell typed into keeps the typed text only in the
// row and column it was typed in.
inline void CheckRows(OperationEventTableTest& T) {
  std::map<int, int> Seen;  // original row -> grid row
  for (int R = 0; R < T.Grid->GetRows(); ++R) {
    if (T.Grid->RowType(R) != 0) continue;  // a group's header or footer
    int Origin = -1;
    for (int C = 0; C < T.Grid->GetCols(); ++C) {
      TCellInfo* Cell = T.Grid->PeekCell(R, C);
      const std::u16string Text = Cell ? Cell->GetText() : std::u16string();
      if (!IsNumber(Text)) continue;
      const int N = std::stoi(plat::UnicodeToUtf8(Text));
      const int Row = N / 10 - 1;
      if (Origin == -1) Origin = Row;
      EXPECT_EQ(Origin, Row) << "row " << R << " holds texts of rows " << Origin << " and " << Row;
    }
    if (Origin < 0) continue;
    EXPECT_EQ(Seen.count(Origin), 0u) << "the texts of row " << Origin << " stand twice";
    Seen[Origin] = R;
  }
  // The typed text stands only where it was typed: in the typed row, in the
  // column whose cells end in the typed column's digit.
  for (int R = 0; R < T.Grid->GetRows(); ++R)
    for (int C = 0; C < T.Grid->GetCols(); ++C) {
      TCellInfo* Cell = T.Grid->PeekCell(R, C);
      if (!Cell || Cell->GetText() != Typed) continue;
      EXPECT_TRUE(Seen.count(R0) && Seen[R0] == R) << "typed text in row " << R;
      for (int Other = 0; Other < T.Grid->GetRows(); ++Other) {
        TCellInfo* O = T.Grid->PeekCell(Other, C);
        const std::u16string OT = O ? O->GetText() : std::u16string();
        if (Other != R && IsNumber(OT) && T.Grid->RowType(Other) == 0) {
          EXPECT_EQ(std::stoi(plat::UnicodeToUtf8(OT)) % 10, C0) << "typed text in the column of " << plat::UnicodeToUtf8(OT);
        }
      }
    }
  if (T.Case->TypesText && Seen.count(R0) && std::get<1>(T.GetParam()) != TAction::Raise) {
    // The typed row stands: the text is in it.
    bool Found = false;
    for (int C = 0; C < T.Grid->GetCols(); ++C)
      if (TCellInfo* Cell = T.Grid->PeekCell(Seen[R0], C); Cell && Cell->GetText() == Typed) Found = true;
    EXPECT_TRUE(Found || T.Grid->GetCols() < Cols0) << "the typed row stands without the typed text";
  }
}

inline std::u16string SheetText(const plat::TXlsWorkbook& B, int R, int C) {
  const plat::TXlsCell* Cell = B.Sheets.at(0)->Find(R, C);
  if (!Cell) return {};
  return plat::VarToStr(Cell->Value);
}

// An exported workbook holds the grid as it was when the export began, or
// the export answered false.
inline void ExportedAsBefore(OperationEventTableTest& T) {
  if (!T.Answer) return;
  auto Book = plat::LoadXlsx(plat::Utf8ToUnicode(T.File));
  ASSERT_TRUE(Book);
  for (std::size_t R = 0; R < T.Before.size(); ++R)
    for (std::size_t C = 0; C < T.Before[R].size(); ++C)
      EXPECT_EQ(SheetText(*Book, static_cast<int>(R), static_cast<int>(C)), T.Before[R][C])
          << "sheet cell " << R << ", " << C;
}

inline std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

const std::string OldFile = "the document saved before";

// A saved document holds the grid as it was when the save began; a save
// that raised left the old file.
inline void SavedAsBefore(OperationEventTableTest& T) {
  if (!T.Answer) {
    EXPECT_EQ(ReadFile(T.File), OldFile);
    return;
  }
  auto* Copy = new TVeltGrid(nullptr);
  Copy->LoadFromFile(plat::Utf8ToUnicode(T.File));
  ASSERT_EQ(Copy->GetRows(), static_cast<int>(T.Before.size()));
  for (std::size_t R = 0; R < T.Before.size(); ++R) {
    ASSERT_EQ(Copy->GetCols(), static_cast<int>(T.Before[R].size()));
    for (std::size_t C = 0; C < T.Before[R].size(); ++C) {
      TCellInfo* Cell = Copy->PeekCell(static_cast<int>(R), static_cast<int>(C));
      EXPECT_EQ(Cell ? Cell->GetText() : std::u16string(), T.Before[R][C]) << "saved cell " << R << ", " << C;
    }
  }
  delete Copy;
}

// A text an operation put into the grid: where it belongs, by the row whose
// numbers it joins (its origin) and the column it was put in.
struct TPlaced {
  std::u16string Text;
  int Row, Col;
  bool Prefix = false;  // typed text: what was typed so far may stand
};

inline bool Matches(const TPlaced& P, const std::u16string& Text) {
  return Text == P.Text || (P.Prefix && !Text.empty() && P.Text.compare(0, Text.size(), Text) == 0);
}

// Every placed text stands only where it was put, in the row it was put in
// (followed wherever that row went) and the column it was put in (followed
// when a column was inserted before it); with Whole, each one stands there
// whenever its row and column still stand and the handler did not raise.
inline void CheckPlaced(OperationEventTableTest& T, const std::vector<TPlaced>& Placed, bool Whole) {
  if (T.Gone()) return;
  for (int R = 0; R < T.Grid->GetRows(); ++R) {
    if (T.Grid->RowType(R) != 0) continue;
    // The row's origin and how far its columns moved, from its numbers.
    int Origin = -1, Shift = 0;
    for (int C = 0; C < T.Grid->GetCols() && Origin < 0; ++C) {
      TCellInfo* Cell = T.Grid->PeekCell(R, C);
      const std::u16string Text = Cell ? Cell->GetText() : std::u16string();
      if (!IsNumber(Text)) continue;
      const int N = std::stoi(plat::UnicodeToUtf8(Text));
      Origin = N / 10 - 1;
      Shift = C - N % 10;
    }
    for (int C = 0; C < T.Grid->GetCols(); ++C) {
      TCellInfo* Cell = T.Grid->PeekCell(R, C);
      const std::u16string Text = Cell ? Cell->GetText() : std::u16string();
      if (Text.empty() || IsNumber(Text)) continue;
      bool Known = false, Right = false;
      for (const TPlaced& P : Placed)
        if (Matches(P, Text)) {
          Known = true;
          Right = Right || (P.Row == Origin && P.Col + Shift == C);
        }
      if (Known) {
        EXPECT_TRUE(Right) << plat::UnicodeToUtf8(Text) << " at " << R << ", " << C << " in the row of " << Origin;
      }
    }
    if (!Whole || Origin < 0 || std::get<1>(T.GetParam()) == TAction::Raise) continue;
    for (const TPlaced& P : Placed) {
      const int C = P.Col + Shift;
      if (P.Row != Origin || C >= T.Grid->GetCols()) continue;
      TCellInfo* Cell = T.Grid->PeekCell(R, C);
      EXPECT_EQ(Cell ? Cell->GetText() : std::u16string(), P.Text) << "row of " << Origin << ", column " << P.Col;
    }
  }
}

// The texts of column 1 as several lines, measured for automatic height.
inline void PrepareTall(OperationEventTableTest& T) {
  for (int R = 0; R < Rows0; ++R) {
    TCellInfo* Cell = T.Grid->Cells(R, C0);
    Cell->SetAutoHeight(true);
    Cell->SetText(u"a\r\nb\r\nc\r\nd");
  }
}

// Every row that holds a tall text on its own (not merged) has the height
// the text needs, unless the handler raised and ended the pass.
inline void TallRowsFit(OperationEventTableTest& T) {
  if (T.Gone() || std::get<1>(T.GetParam()) == TAction::Raise) return;
  for (int R = 0; R < T.Grid->GetRows(); ++R) {
    if (T.Grid->RowType(R) != 0 || !T.Grid->GetRowVisible(R)) continue;
    for (int C = 0; C < T.Grid->GetCols(); ++C) {
      TCellInfo* Cell = T.Grid->PeekCell(R, C);
      if (!Cell || !Cell->GetNeedDraw() || Cell->GetRows() != 1 || Cell->GetText().find(u'\n') == std::u16string::npos)
        continue;
      EXPECT_GT(T.Grid->GetRowHeight(R), 2 * T.Grid->GetDefaultRowHeight()) << "row " << R;
    }
  }
}

// The clipboard holds tab-separated text of two lines of two fields.
const std::vector<TPlaced> TabbedTexts = {
    {u"pa", R0, C0}, {u"pb", R0, C0 + 1}, {u"pc", R0 + 1, C0}, {u"pd", R0 + 1, C0 + 1}};

inline void PrepareTabbed(OperationEventTableTest& T) {
  T.Option(vgoMultiSelect, true);
  plat::ResetClipboard();
  plat::Clipboard()->SetAsText(u"pa\tpb\r\npc\tpd\r\n");
}

// A block of cells on the clipboard: two rows of a text and a formula,
// copied from columns 2 and 3 of rows 0 and 1.
const std::vector<TPlaced> BlockTexts = {
    {u"pa", 0, 2}, {u"=TICK(1)", 0, 3}, {u"pc", 1, 2}, {u"=TICK(2)", 1, 3},
    {u"pa", R0, C0}, {u"=TICK(1)", R0, C0 + 1}, {u"pc", R0 + 1, C0}, {u"=TICK(2)", R0 + 1, C0 + 1}};

inline void QuietEvaluate(OperationEventTableTest& T) {
  T.Grid->OnEvaluate = [](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                          plat::Variant& Value, bool& Done) {
    Value = plat::Variant(0);
    Done = true;
  };
}

inline void HostileEvaluate(OperationEventTableTest& T, const std::function<void()>& H) {
  T.Grid->OnEvaluate = [H](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                           plat::Variant& Value, bool& Done) {
    H();
    Value = plat::Variant(0);
    Done = true;
  };
}

inline void PrepareBlock(OperationEventTableTest& T) {
  T.Option(vgoMultiSelect, true);
  T.Option(vgoAutoCalFormula, true);
  QuietEvaluate(T);
  T.Grid->Cells(0, 2)->SetText(u"pa");
  T.Grid->Cells(0, 3)->SetText(u"=TICK(1)");
  T.Grid->Cells(1, 2)->SetText(u"pc");
  T.Grid->Cells(1, 3)->SetText(u"=TICK(2)");
  plat::ResetClipboard();
  T.Grid->SelectCells(0, 2, 1, 3);
  T.Grid->CopyToClipBoard();
  T.Grid->ClearSelection();
}

// Cut texts pasted: they stand at the target only, the source emptied.
const std::vector<TPlaced> CutTexts = {{u"ca", 0, 2}, {u"cb", 0, 3}, {u"ca", R0, C0}, {u"cb", R0, C0 + 1}};

inline void PrepareCut(OperationEventTableTest& T) {
  T.Option(vgoMultiSelect, true);
  T.Grid->Cells(0, 2)->SetText(u"ca");
  T.Grid->Cells(0, 3)->SetText(u"cb");
  plat::ResetClipboard();
  T.Grid->SetRow(0);
  T.Grid->SetCol(2);
  T.Grid->SelectCells(0, 2, 0, 3);
  T.Grid->CutToClipBoard();
  T.Grid->ClearSelection();
}

inline void CutOnce(OperationEventTableTest& T) {
  CheckPlaced(T, CutTexts, false);
  if (T.Gone()) return;
  for (const char16_t* Text : {u"ca", u"cb"}) {
    int Seen = 0;
    for (int R = 0; R < T.Grid->GetRows(); ++R)
      for (int C = 0; C < T.Grid->GetCols(); ++C)
        if (TCellInfo* Cell = T.Grid->PeekCell(R, C); Cell && Cell->GetText() == Text) ++Seen;
    // A handler that raises refuses the clearing it was called for: that
    // text is then copied rather than moved, never lost.
    const bool Refused = std::get<1>(T.GetParam()) == TAction::Raise;
    EXPECT_LE(Seen, Refused ? 2 : 1) << "a cut text stands twice";
  }
}

// The current cell, with nothing selected: where a paste lands.
inline void At(OperationEventTableTest& T, int R, int C) {
  T.Grid->ClearSelection();
  T.Grid->SetRow(R);
  T.Grid->SetCol(C);
}

// A combo cell at (R0, C0) whose list offers two items.
inline void PrepareCombo(OperationEventTableTest& T) {
  TCellInfo* Cell = T.Grid->Cells(R0, C0);
  Cell->SetCellType(ctCombo);
  for (auto I : {u"one", u"two"}) Cell->GetItems()->Add(I);
}

const std::vector<TPlaced> Picked = {{u"one", R0, C0}, {u"two", R0, C0}};

// A formula at (R0, 3) reading (R0, C0): hiding column C0 (its width
// going to 0) works it out again.
inline void PrepareColumnFormula(OperationEventTableTest& T) {
  T.Option(vgoAutoCalFormula, true);
  QuietEvaluate(T);
  T.Grid->Cells(R0, 3)->SetText(u"=TICK(B3)");
  plat::HeadlessHost::RunUntilIdle();
}

using Hook = std::function<void()>;
using T_ = OperationEventTableTest;

inline void Export(T_& T) {
  T.File = T.NewFile(".xlsx");
  T.Before = T.Snapshot();
  T.Answer = T.Grid->ExportToExcel(plat::Utf8ToUnicode(T.File), nullptr);
}

inline void Save(T_& T) {
  T.File = T.NewFile(".vgd");
  std::ofstream(T.File, std::ios::binary) << OldFile;
  T.Before = T.Snapshot();
  T.Answer = false;
  T.Grid->SaveToFile(plat::Utf8ToUnicode(T.File), true);
  T.Answer = true;
}

inline void Nothing(T_&) {}

// The whole window painted through the paint message.
inline void Repaint(T_& T) {
  T.Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
}

// Typing into a cell replaces its text: the editor holds Typed alone.
inline void TypeAndHook(T_& T, const Hook& H) {
  T.ClickAt(R0, C0);
  T.Advance(1000);
  T.TypeIn(Typed);
  if (!T.Gone()) H();
}

// A formula cell in the typed row, worked out from its row's first cell.
inline void PrepareFormula(T_& T) {
  T.Option(vgoAutoCalFormula, true);
  T.Grid->Cells(R0, 3)->SetText(u"=A3+1");
  plat::HeadlessHost::RunUntilIdle();
}

// The grid's end of an update recalculates its formulas and repaints each
// formula cell at once, raising the paint's handlers there.
inline void EndUpdateAndHook(T_& T, const Hook& H, const std::function<void(const Hook&)>& Install) {
  T.Grid->BeginUpdate();
  Install(H);
  T.Grid->EndUpdate();
  // The handler came from the repaint inside EndUpdate, not from a later
  // paint message.
  EXPECT_TRUE(T.Struck);
}

// A workbook of the grid as it stands, then the grid blanked: an import
// that went through brings every text back.
inline void PrepareImport(T_& T) {
  T.File = T.NewFile(".xlsx");
  T.Before = T.Snapshot();
  ASSERT_TRUE(T.Grid->ExportToExcel(plat::Utf8ToUnicode(T.File), nullptr));
  for (int R = 0; R < Rows0; ++R)
    for (int C = 0; C < Cols0; ++C) T.Grid->Cells(R, C)->SetText(u"");
}

inline void Import(T_& T) {
  T.Answer = false;
  T.Answer = T.Grid->ImportFromExcel(plat::Utf8ToUnicode(T.File), nullptr);
}

// An import that answered true holds the workbook; the handler's structure
// edits ran before the import's content replaced the grid's.
inline void ImportedWhole(T_& T) {
  if (!T.Answer || T.Gone()) return;
  ASSERT_EQ(T.Grid->GetRows(), static_cast<int>(T.Before.size()));
  for (std::size_t R = 0; R < T.Before.size(); ++R) {
    ASSERT_EQ(T.Grid->GetCols(), static_cast<int>(T.Before[R].size()));
    for (std::size_t C = 0; C < T.Before[R].size(); ++C) {
      TCellInfo* Cell = T.Grid->PeekCell(static_cast<int>(R), static_cast<int>(C));
      EXPECT_EQ(Trimmed(Cell ? Cell->GetText() : std::u16string()), T.Before[R][C])
          << "imported cell " << R << ", " << C;
    }
  }
}

// A saved document with a formula: loading it recalculates and repaints
// the formula cell.
inline void PrepareLoad(T_& T) {
  PrepareFormula(T);
  T.File = T.NewFile(".vgd");
  T.Grid->SaveToFile(plat::Utf8ToUnicode(T.File), true);
  T.Before = T.Snapshot();
}

inline void OperationEventTableTest::RunCase(const TOpCase* Cases) {
  Case = &Cases[std::get<0>(GetParam())];
  const TAction Action = std::get<1>(GetParam());
  Case->Prepare(*this);
  plat::HeadlessHost::RunUntilIdle();
  try {
    Case->Drive(*this, [this] { Strike(); });
  } catch (const std::exception&) {
    Raised = true;
    Answer = false;
  }
  // The files the operation wrote, whatever became of the grid.
  Case->Verify(*this);
  try {
    if (!Gone()) plat::HeadlessHost::RunUntilIdle();
  } catch (const std::exception&) {
    Raised = true;
  }
  EXPECT_TRUE(Struck) << Case->Name << " never raised its event";
  if (Raised) {
    // A save whose grid went raises too: it kept the old file.
    EXPECT_TRUE(Action == TAction::Raise || (Action == TAction::DeleteGrid && File.size() && !Answer))
        << "only a raising handler ends the operation with an exception";
  }
  if (Action == TAction::DeleteGrid) {
    // The operation ended at once: nothing claims to be whole.
    EXPECT_EQ(Grid, nullptr);
    if (std::string(Case->Name).rfind("Export", 0) == 0 || std::string(Case->Name).rfind("Import", 0) == 0) {
      EXPECT_FALSE(Answer);
    }
    if (std::string(Case->Name) == "SaveProgress") {
      EXPECT_FALSE(Answer);
      EXPECT_EQ(ReadFile(File), OldFile);
    }
    return;
  }
  if (*FormGone) {
    EXPECT_TRUE(Action == TAction::ReleaseForm || Action == TAction::PostClose) << ActionName(Action);
    return;
  }
  ASSERT_NE(Grid, nullptr);
  Grid->OnExportCell = nullptr;
  Grid->OnGetText = nullptr;
  Grid->OnSaveProgress = nullptr;
  Grid->OnSortCompareFunc = nullptr;
  Grid->OnDrawCellColor = nullptr;
  Grid->OnGetCellData = nullptr;
  Grid->OnSetText = nullptr;
  Grid->OnFiltered = nullptr;
  Grid->OnBeforeFilter = nullptr;
  Grid->OnDrawCell = nullptr;
  Grid->OnImportCell = nullptr;
  Grid->OnImportExportProgress = nullptr;
  Grid->OnLeftTopChange = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnEvaluate = nullptr;
  Grid->OnUpdateData = nullptr;
  CheckRows(*this);
  // Whatever the handler did, the grid's update block is as it was before
  // the operation: a grid left counting never paints again.
  EXPECT_EQ(Grid->GetUpdateCount(), 0) << Case->Name << " / " << ActionName(Action);
  if (Grid->GetGrouped()) return;
  // The grid goes on: a click, typing and Enter store a text where clicked.
  if (Grid->GetEditorMode()) KeyIn(plat::VK_ESCAPE);
  if (!Form->GetVisible()) Form->Show();
  for (int C = 0; C < Grid->GetCols(); ++C) Grid->Columns(C)->FilterType = ftAll;
  Grid->DoFilter();
  if (Grid->GetRows() < 2 || Grid->GetCols() < 1) Resize(std::max(Grid->GetRows(), 2), std::max(Grid->GetCols(), 1));
  Grid->Cells(1, 0)->SetCellType(ctEdit);
  Grid->Columns(0)->SetVisible(true);
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(1, 0);
  Advance(1000);
  Type(u"ok");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->Cells(1, 0)->GetText(), u"ok") << Case->Name << " / " << ActionName(Action);
}

inline auto AllActions() {
  return ::testing::Values(TAction::DeleteCurrentRow, TAction::DeleteAllRows, TAction::ShrinkColumns, TAction::ClearGrid,
                           TAction::InsertRowAbove, TAction::InsertColumn, TAction::GrowAndMerge, TAction::DeleteGrid,
                           TAction::ReleaseForm, TAction::PostClose, TAction::Sort, TAction::Group,
                           TAction::PumpMessages, TAction::Raise, TAction::ReEnter);
}

// The actions struck on every call of the handler, not once: a handler that
// deletes the current row, inserts a row above it or pumps messages each
// time the operation calls it.
inline auto EveryCallActions() {
  return ::testing::Values(TAction::DeleteCurrentRow, TAction::InsertRowAbove, TAction::PumpMessages);
}

inline std::string WhenName(TStrikeWhen W) { return W == TStrikeWhen::EveryCall ? "_EveryCall" : ""; }

}  // namespace
}  // namespace velt::testing

// One table of operations: its rows, each against every action once, and
// against the actions struck on every call.
#define VELT_OPERATION_TABLE(Suite, Table)                                                                      \
  class Suite : public OperationEventTableTest {};                                                             \
  TEST_P(Suite, AHostileHandlerLeavesTheDataWhole) { RunCase(Table); }                                         \
  inline std::string Suite##Name(const ::testing::TestParamInfo<std::tuple<int, TAction, TStrikeWhen>>& Info) { \
    return std::string(Table[std::get<0>(Info.param)].Name) + "_" + ActionName(std::get<1>(Info.param)) +     \
           WhenName(std::get<2>(Info.param));                                                                  \
  }                                                                                                            \
  INSTANTIATE_TEST_SUITE_P(Operations, Suite,                                                                  \
                           ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Table))),         \
                                              AllActions(), ::testing::Values(TStrikeWhen::Once)),             \
                           Suite##Name);                                                                       \
  INSTANTIATE_TEST_SUITE_P(EveryCall, Suite,                                                                   \
                           ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Table))),         \
                                              EveryCallActions(), ::testing::Values(TStrikeWhen::EveryCall)),  \
                           Suite##Name)
