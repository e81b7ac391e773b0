// What the cell-format dialog's OK writes: only what the user changed. A
// setting the pages cannot show exactly (a charset the face does not list,
// digits above the spinner's range, a margin above the page's limit) goes
// back as it was when untouched, and on a block of differing cells a change
// on one page reaches only that attribute of each cell.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "designer/EntityStyleForm.h"
#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace entity_style_changes {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;
using TAttrs = std::map<std::string, std::string>;

// The lambda copies the pointer, not the control, so the dialog must outlive the session's use of
// it. RunOnCell sees to that by keeping the form alive until ShowModal has returned.
TScriptedSession::TTarget Control(plat::TWinControl* C) {
  return [C] { return C; };
}

std::string S8(const UnicodeString& S) { return plat::UnicodeToUtf8(S); }
// Taking long long lets bools, enums, colours and sizes share one conversion. A true flag becomes
// "1" and a false one "0", the strings the expected values below are written in.
std::string N(long long V) { return std::to_string(V); }

// Every attribute the dialog's pages show, as the cell holds it.
TAttrs Attrs(TCellInfo* C) {
  TAttrs A;
  // Kept apart from the font's values, so that a cell which gains a font of its own with the same
  // name, size and charset as the grid's still compares as changed.
  A["ownfont"] = C->PeekFont() ? "yes" : "no";
  // The fallback is the grid's font, the one such a cell shows. PeekFont is used here because
  // GetFont is how the tests give a cell a font of its own, and taking a snapshot must not do
  // that.
  const plat::TFont* F = C->PeekFont() ? C->PeekFont() : C->GetOwner()->GetFont();
  A["font.name"] = S8(F->GetName());
  A["font.size"] = N(F->GetSize());
  A["font.charset"] = N(F->GetCharset());
  A["font.color"] = N(F->GetColor());
  const plat::TFontStyles St = F->GetStyle();
  // One entry for each style flag, so a test can expect bold to change while italic stays as it
  // was.
  A["font.bold"] = N(St.Contains(plat::fsBold));
  A["font.italic"] = N(St.Contains(plat::fsItalic));
  A["font.underline"] = N(St.Contains(plat::fsUnderline));
  A["text"] = S8(C->GetText());
  A["valuetype"] = N(C->GetValueType());
  A["digits"] = N(C->GetDigits());
  A["trimzero"] = N(C->GetTrimZero());
  A["thousands"] = N(C->GetThousandSeparators());
  A["horalign"] = N(C->GetHorAlignment());
  A["veralign"] = N(C->GetVerAlignment());
  // Of the margins, the map holds the two that the tests below set: the left text margin and the
  // bottom graphic margin.
  A["margin.l"] = N(C->GetTextLMargin());
  A["margin.gb"] = N(C->GetGraphicBMargin());
  A["wordwrap"] = N(C->GetWordWrap());
  A["back"] = N(C->GetBackColor());
  A["brush"] = N(C->GetBrushStyle());
  A["celltype"] = N(C->GetCellType());
  // Goes to std::to_string directly, because N would convert the value to long long and drop any
  // fraction.
  A["increment"] = std::to_string(C->GetIncrement());
  A["readonly"] = N(C->GetReadOnly());
  A["fixcell"] = N(C->GetFixCell());
  A["printable"] = N(C->GetPrintable());
  A["frame.l"] = N(C->GetLeftFrame());
  A["frame.l.width"] = N(C->GetLeftFrameWidth());
  A["frame.l.color"] = N(C->GetLeftFrameColor());
  A["frame.b"] = N(C->GetBottomFrame());
  A["line.t"] = N(C->GetTopLine());
  return A;
}

// Shows a grid of 8 rows by 6 columns and runs the dialog on it. A test snapshots cells with
// Attrs, plays its steps through RunOnCell, then compares new snapshots with the old ones plus the
// changes it expects.
class EntityStyleChanges : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(8, 6);
    Show();
    // The only place the recorded calls are cleared, so a test that runs the dialog several times
    // sees the message boxes of all its runs added up.
    plat::ClearMessageBoxCalls();
  }
  // Loads the cell into a new dialog, then lets Steps line up its actions before ShowModal starts
  // the modal loop that plays them. The steps have to end by closing the dialog, through OK or
  // Cancel, or the call does not return. The result is the dialog's modal result.
  int RunOnCell(int Row, int Col, const std::function<void(TfrmEntityStyle&, TScriptedSession&)>& Steps) {
    TfrmEntityStyle D(nullptr);
    D.SetCell(Row, Col, Grid);
    TScriptedSession S;
    Steps(D, S);
    return D.ShowModal();
  }
  // The item's rectangle is read inside the step, so it reflects the list as laid out at that
  // moment. List and Index are captured by value because these parameters are gone by the time the
  // step plays.
  static void ClickItem(TScriptedSession& S, plat::TListBox* List, int Index) {
    S.Do([List, Index] {
      const plat::TRect R = List->ItemRect(Index);
      HeadlessHost::Click(List, R.Left + 3, R.Top + 2);
    });
  }
  static void Ok(TfrmEntityStyle& D, TScriptedSession& S) { S.Click(Control(D.btnOK), 5, 5); }
};

// OK with nothing touched, over fonts whose charset the face's list may
// lack: every attribute stays, and a cell that showed the grid's font still
// has none of its own.
TEST_F(EntityStyleChanges, OkWithoutEditsKeepsEveryFontAttribute) {
  // CellCharset counts only where OwnFont is true; the 0 in the first two rows is never applied.
  // The rows with a cell font include both ways for it to differ from the grid's charset, and one
  // where they match.
  struct {
    const char* Name;
    plat::TFontCharset GridCharset;
    bool OwnFont;
    plat::TFontCharset CellCharset;
  } Cases[] = {
      {"grid font charset 1, no cell font", 1, false, 0},
      {"grid font charset 0, no cell font", 0, false, 0},
      {"cell font charset 1", 0, true, 1},
      {"cell font charset 0", 1, true, 0},
      {"both charset 1", 1, true, 1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Going down to one cell and back keeps the text and font of the previous case out of this
    // one. The grid's own font is not part of that, so its name and charset are set again for each
    // case.
    Resize(1, 1);
    Resize(8, 6);
    Grid->GetFont()->SetName(u"DejaVu Sans");
    Grid->GetFont()->SetCharset(Case.GridCharset);
    TCellInfo* C = Grid->Cells(2, 2);
    C->SetText(u"x");
    if (Case.OwnFont) {
      C->GetFont()->SetName(u"DejaVu Sans");
      C->GetFont()->SetCharset(Case.CellCharset);
    }
    // Checks the starting state before the dialog runs: GetFont must have been called on the cell
    // only in the cases that want a font of its own, or the comparison afterwards would prove
    // nothing.
    ASSERT_EQ(C->PeekFont() != nullptr, Case.OwnFont);
    const TAttrs Before = Attrs(C);
    EXPECT_EQ(RunOnCell(2, 2, [](TfrmEntityStyle& D, TScriptedSession& S) { Ok(D, S); }), plat::mrOk);
    // Looked up again without creating it, so a cell that OK removed is noticed. The assertion has
    // to come before Attrs, which dereferences the pointer.
    C = Grid->PeekCell(2, 2);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(Attrs(C), Before);
    EXPECT_EQ(C->PeekFont() != nullptr, Case.OwnFont);
    // For a cell with its own font, Attrs reads nothing from the grid's font, so a charset written
    // there by mistake would show only here.
    EXPECT_EQ(Grid->GetFont()->GetCharset(), Case.GridCharset);
  }
}

// Stored values beyond what the pages can show: untouched, OK succeeds and
// writes them back as they were; a change elsewhere leaves them too.
TEST_F(EntityStyleChanges, UntouchedValuesBeyondThePagesGoBackAsTheyWere) {
  TCellInfo* C = Grid->Cells(3, 1);
  C->SetValueType(vtFloat);
  C->SetDigits(150);
  C->SetTextLMargin(20000);
  C->SetGraphicBMargin(65535);
  C->SetText(u"1.5");
  // Read back from the cell rather than spelled out, so the later comparisons are against what the
  // cell really stored.
  const TAttrs Before = Attrs(C);
  EXPECT_EQ(RunOnCell(3, 1, [](TfrmEntityStyle& D, TScriptedSession& S) { Ok(D, S); }), plat::mrOk);
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(Attrs(Grid->PeekCell(3, 1)), Before);

  // Read-only set on its page: that alone changes.
  EXPECT_EQ(RunOnCell(3, 1,
                      [](TfrmEntityStyle& D, TScriptedSession& S) {
                        S.Do([&] { D.PageControl1->SetActivePage(D.tsProtect); });
                        S.Click(Control(D.chkReadOnly), 3, 3);
                        Ok(D, S);
                      }),
            plat::mrOk);
  // Starts from the first snapshot and changes a single entry, so the digits and both margins must
  // have survived this second OK as well.
  TAttrs Expected = Before;
  Expected["readonly"] = "1";
  EXPECT_EQ(Attrs(Grid->PeekCell(3, 1)), Expected);

  // A margin the user types is still checked.
  EXPECT_EQ(RunOnCell(3, 1,
                      [](TfrmEntityStyle& D, TScriptedSession& S) {
                        // One above the 20000 the cell already holds. The stored value passed
                        // through OK twice because it was untouched; this one counts as an edit
                        // and is refused.
                        S.Do([&] { D.edtMargin[0]->SetText(u"20001"); });
                        Ok(D, S);
                        // The refused OK leaves the dialog open, so Cancel is needed to end
                        // ShowModal, and mrCancel as the result shows that OK did not close it.
                        S.Click(Control(D.btnCancel), 5, 5);
                      }),
            plat::mrCancel);
  // Exactly one box over all three runs: the first two added none.
  EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
  // Compared with Expected, not Before, since the read-only flag set by the second run remains
  // after this Cancel.
  EXPECT_EQ(Attrs(Grid->PeekCell(3, 1)), Expected);
}

// A block of differing cells (a check box, a float with digits and a frame,
// a plain cell) and one control changed on one page: each cell changes in
// that attribute only.
TEST_F(EntityStyleChanges, OnABlockOnlyTheChangedAttributeReachesEachCell) {
  struct {
    const char* Name;
    // The steps receive the dialog and session as arguments because the table is built before any
    // dialog exists; RunOnCell makes a new one for each case.
    std::function<void(EntityStyleChanges&, TfrmEntityStyle&, TScriptedSession&)> Steps;
    std::string Attr, Value;
  } Cases[] = {
      {"bold on the font page",
       [](EntityStyleChanges&, TfrmEntityStyle& D, TScriptedSession& S) {
         S.Do([&] { D.PageControl1->SetActivePage(D.tsFont); });
         // Item 2 is the bold entry. The third cell is italic and must stay so, which the
         // comparison checks through "font.italic".
         ClickItem(S, D.lstFontStyle, 2);
       },
       "font.bold", "1"},
      {"read-only on the protection page",
       [](EntityStyleChanges&, TfrmEntityStyle& D, TScriptedSession& S) {
         S.Do([&] { D.PageControl1->SetActivePage(D.tsProtect); });
         S.Click(Control(D.chkReadOnly), 3, 3);
       },
       "readonly", "1"},
      {"word wrap on the alignment page",
       [](EntityStyleChanges&, TfrmEntityStyle& D, TScriptedSession& S) {
         S.Do([&] { D.PageControl1->SetActivePage(D.tsAlign); });
         S.Click(Control(D.chkWordWrap), 3, 3);
       },
       "wordwrap", "1"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Resize(1, 1);
    Resize(8, 6);
    Option(vgoMultiSelect, true);
    TCellInfo* Check = Grid->Cells(1, 1);
    Check->SetCellType(ctCheckBox);
    Check->SetText(u"1");
    TCellInfo* Float = Grid->Cells(1, 2);
    Float->SetValueType(vtFloat);
    Float->SetDigits(3);
    Float->SetHorAlignment(plat::taRightJustify);
    Float->SetLeftFrame(true);
    Float->SetLeftFrameWidth(2);
    Float->SetLeftFrameColor(plat::clRed);
    Float->SetText(u"12.5");
    TCellInfo* Plain = Grid->Cells(1, 3);
    Plain->SetText(u"plain");
    Plain->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic});
    const TAttrs Before[3] = {Attrs(Check), Attrs(Float), Attrs(Plain)};
    // The current cell is put at (1, 1), the cell the dialog is loaded with, and the block (1, 1)
    // to (1, 3) is then selected from it.
    Grid->SetRow(1);
    Grid->SetCol(1);
    Grid->SelectCells(1, 1, 1, 3);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(RunOnCell(1, 1,
                        [&](TfrmEntityStyle& D, TScriptedSession& S) {
                          Case.Steps(*this, D, S);
                          Ok(D, S);
                        }),
              plat::mrOk);
    for (int K = 0; K < 3; ++K) {
      // Each cell starts from its own snapshot. In the bold case the float cell must read
      // "font.bold" as "1" and still have 3 digits and a red left frame 2 wide.
      TAttrs Expected = Before[K];
      Expected[Case.Attr] = Case.Value;
      TAttrs After = Attrs(Grid->PeekCell(1, 1 + K));
      // A font change may give a cell its own font where it showed the grid's, so that entry is
      // left out of both maps. The rfind call at position 0 is a prefix test, and the comma keeps
      // both erasures under the if.
      if (Case.Attr.rfind("font.", 0) == 0) After.erase("ownfont"), Expected.erase("ownfont");
      EXPECT_EQ(After, Expected) << "cell " << K;
    }
  }
}

// The block of the tests below: a check box cell (current), a read-only
// right-aligned float with word wrap, an italic plain cell.
class EntityStyleMixed : public EntityStyleChanges {
 protected:
  void SetUp() override {
    EntityStyleChanges::SetUp();
    MakeBlock();
  }
  // Rebuilds the cells, the selection and the snapshots together. A test that runs several cases
  // calls it before each one, so no case sees the edits of the last.
  void MakeBlock() {
    Resize(1, 1);
    Resize(8, 6);
    Option(vgoMultiSelect, true);
    TCellInfo* Check = Grid->Cells(1, 1);
    Check->SetCellType(ctCheckBox);
    Check->SetText(u"1");
    TCellInfo* Float = Grid->Cells(1, 2);
    Float->SetValueType(vtFloat);
    Float->SetDigits(3);
    Float->SetHorAlignment(plat::taRightJustify);
    // Only this cell gets read-only, word wrap and the margin of 7, which is what makes those
    // three settings mixed across the block.
    Float->SetReadOnly(true);
    Float->SetWordWrap(true);
    Float->SetTextLMargin(7);
    Float->SetText(u"12.5");
    TCellInfo* Plain = Grid->Cells(1, 3);
    Plain->SetText(u"plain");
    Plain->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic});
    Plain->GetFont()->SetSize(14);
    Plain->SetBackColor(plat::clYellow);
    Grid->SetRow(1);
    Grid->SetCol(1);
    Grid->SelectCells(1, 1, 1, 3);
    HeadlessHost::RunUntilIdle();
    // Taken last, when the cells are complete and pending messages have been handled. The cells
    // all exist by now, as Attrs requires.
    for (int K = 0; K < 3; ++K) Before[K] = Attrs(Grid->PeekCell(1, 1 + K));
  }
  // Index K belongs to the cell at row 1, column 1 + K, as of the latest MakeBlock.
  TAttrs Before[3];
};

// What the pages show of the block: a setting the cells differ in shows
// mixed, one they share shows its value; OK untouched changes nothing.
TEST_F(EntityStyleMixed, DifferingSettingsShowMixedAndOkLeavesThem) {
  // Copies of what the controls show, filled in by a step while the dialog is open. The form is
  // destroyed when RunOnCell returns, so the checks cannot read it afterwards.
  struct {
    plat::TCheckBoxState ReadOnly, WordWrap, Printable, Underline;
    int Class, HorAlign, VerAlign, CellType, FontStyle;
    UnicodeString Margin, FontSize, FontName;
    bool ColourDown;
  } Shown{};
  EXPECT_EQ(RunOnCell(1, 1,
                      [&](TfrmEntityStyle& D, TScriptedSession& S) {
                        S.Do([&] {
                          Shown = {D.chkReadOnly->GetState(),   D.chkWordWrap->GetState(),
                                   D.chkPrintable->GetState(),  D.chkUnderline->GetState(),
                                   D.lstClass->GetItemIndex(),  D.cbbHorAlign->GetItemIndex(),
                                   D.cbbVerAlign->GetItemIndex(), D.lstCellType->GetItemIndex(),
                                   D.lstFontStyle->GetItemIndex(), D.edtMargin[0]->GetText(),
                                   D.edtFontSize->GetText(),    D.edtFontName->GetText(),
                                   false};
                          // Collects over all the buttons, so one pressed colour is enough to make
                          // it true. The third cell is yellow and the others are not, so none may
                          // be pressed.
                          for (plat::TSpeedButton* B : D.btnColors) Shown.ColourDown |= B->GetDown();
                          Shown.ColourDown |= D.btnCustom->GetDown();
                        });
                        // Every page drawn with its mixed controls.
                        for (plat::TTabSheet* P : {D.tsNumber, D.tsAlign, D.tsFont, D.tsFrame, D.tsPattern,
                                                   D.tsCellType, D.tsProtect})
                          S.Do([&D, P] {
                            // P is captured by value because the loop has moved on by the time
                            // this step plays.
                            D.PageControl1->SetActivePage(P);
                            HeadlessHost::RunUntilIdle();
                          });
                        Ok(D, S);
                      }),
            plat::mrOk);
  // Only the float cell is read-only and word-wrapped, so both boxes are gray. For lists and
  // combos, mixed is item index -1; for edits it is empty text.
  EXPECT_EQ(Shown.ReadOnly, plat::cbGrayed);
  EXPECT_EQ(Shown.WordWrap, plat::cbGrayed);
  EXPECT_EQ(Shown.Printable, plat::cbChecked);  // shared
  EXPECT_EQ(Shown.Underline, plat::cbUnchecked);  // shared
  EXPECT_EQ(Shown.Class, -1);
  EXPECT_EQ(Shown.HorAlign, -1);
  // The expected index comes from the snapshot: the combo's items follow the order of the
  // alignment values.
  EXPECT_EQ(Shown.VerAlign, std::stoi(Before[0]["veralign"]));  // shared
  EXPECT_EQ(Shown.CellType, -1);
  EXPECT_EQ(Shown.FontStyle, -1);
  EXPECT_EQ(Shown.Margin, u"");
  EXPECT_EQ(Shown.FontSize, u"");
  EXPECT_NE(Shown.FontName, u"");  // shared
  EXPECT_FALSE(Shown.ColourDown);
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  for (int K = 0; K < 3; ++K) EXPECT_EQ(Attrs(Grid->PeekCell(1, 1 + K)), Before[K]) << "cell " << K;
}

// A mixed setting given a value, even the current cell's own: every cell of
// the block takes it and nothing else changes.
TEST_F(EntityStyleMixed, AMixedSettingGivenAValueReachesEveryCellAlone) {
  using TSteps = std::function<void(TfrmEntityStyle&, TScriptedSession&)>;
  auto Page = [](TScriptedSession& S, TfrmEntityStyle& D, plat::TTabSheet* P) {
    S.Do([&D, P] { D.PageControl1->SetActivePage(P); });
  };
  auto Key = [](TScriptedSession& S, plat::TWinControl* C, plat::WORD Vk) {
    // The control and key are captured by value, as they are parameters of a call that ends before
    // the step plays. Focus comes first so that the key reaches this control.
    S.Do([C, Vk] {
      C->SetFocus();
      HeadlessHost::KeyPress(Vk);
    });
  };
  struct {
    const char* Name;
    TSteps Steps;
    // An empty map means that every cell must stay as it was.
    std::map<std::string, std::string> Set;  // for all three cells
  } Cases[] = {
      {"read-only checked", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsProtect);
         S.Click(Control(D.chkReadOnly), 3, 3);
       }, {{"readonly", "1"}}},
      {"read-only checked and cleared", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsProtect);
         S.Click(Control(D.chkReadOnly), 3, 3);
         // The box goes from grayed to checked to cleared, so the float cell loses its read-only
         // flag.
         S.Click(Control(D.chkReadOnly), 3, 3);
       }, {{"readonly", "0"}}},
      {"read-only clicked round to grayed", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsProtect);
         // The third click completes the round to grayed, which again means no change: the float
         // cell stays read-only and the other two stay writable.
         for (int K = 0; K < 3; ++K) S.Click(Control(D.chkReadOnly), 3, 3);
       }, {}},
      {"left alignment, the current cell's", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsAlign);
         // Home moves the combo from no item to the first. That is the value the current cell
         // already has, yet it must still be written, turning the float cell from right to left.
         Key(S, D.cbbHorAlign, plat::VK_HOME);
       }, {{"horalign", "0"}}},
      {"word wrap cleared", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsAlign);
         S.Click(Control(D.chkWordWrap), 3, 3);  // grayed to checked
         S.Click(Control(D.chkWordWrap), 3, 3);
       }, {{"wordwrap", "0"}}},
      {"a left margin typed", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsAlign);
         S.Do([&D] {
           D.edtMargin[0]->SetFocus();
           // The box is empty because the margins differ, so the typed text is the whole value,
           // and the float cell's 7 becomes 4.
           HeadlessHost::TypeText(u"4");
         });
       }, {{"margin.l", "4"}}},
      {"the check box type, the current cell's", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsCellType);
         // The enum value serves as the list index, so the list has to keep the order of the cell
         // types.
         ClickItem(S, D.lstCellType, int(ctCheckBox));
       }, {{"celltype", N(ctCheckBox)}}},
      {"regular on the font page", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsFont);
         // Item 0 is the regular entry. It takes italic off the third cell, whose size of 14 must
         // remain.
         ClickItem(S, D.lstFontStyle, 0);
       }, {{"font.italic", "0"}}},
      {"bold adds bold only", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsFont);
         // Applied to each cell's own style, so the third cell ends up bold and italic.
         ClickItem(S, D.lstFontStyle, 2);
       }, {{"font.bold", "1"}}},
      {"a size typed", [&](TfrmEntityStyle& D, TScriptedSession& S) {
         Page(S, D, D.tsFont);
         S.Do([&D] {
           D.edtFontSize->SetFocus();
           HeadlessHost::TypeText(u"11");
         });
       }, {{"font.size", "11"}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    MakeBlock();
    EXPECT_EQ(RunOnCell(1, 1,
                        [&](TfrmEntityStyle& D, TScriptedSession& S) {
                          Case.Steps(D, S);
                          Ok(D, S);
                        }),
              plat::mrOk);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    for (int K = 0; K < 3; ++K) {
      TAttrs Expected = Before[K];
      for (const auto& [Attr, Value] : Case.Set) Expected[Attr] = Value;
      TAttrs After = Attrs(Grid->PeekCell(1, 1 + K));
      // The emptiness test must come first, since an empty map has no first entry to look at.
      // Checking one key is enough because no case sets more than one.
      if (!Case.Set.empty() && Case.Set.begin()->first.rfind("font.", 0) == 0)
        After.erase("ownfont"), Expected.erase("ownfont");
      EXPECT_EQ(After, Expected) << "cell " << K;
    }
  }
}

}  // namespace entity_style_changes
}  // namespace velt::testing
