// The designer's commands through their menu items and tool buttons on a
// shown designer window: files with their names and questions, the count
// dialogs with bad texts, deleting, frames, page lines, fitting, and the
// format tool bar.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "designgrid/FileDesigner.h"
#include "designgrid/DesignDialogs.h"
#include "designgrid/DocumentBytes.h"

#include "controls/ColorForm.h"
#include "controls/DropDownButton.h"
#include "platform/graphics/Bitmap.h"
#include "platform/stdctrls/ControlMessages.h"
#include "controls/RichEdit.h"
#include "controls/VeltDialogs.h"
#include "controls/VeltFlatCombo.h"
#include "designer/DesignGrid.h"
#include "designer/GraphiEdit.h"
#include "designer/InsertCountForm.h"
#include "designer/InspForm.h"
#include "designer/TableRCForm.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/printers/Printers.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"
#include "print/VeltPrint.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

class DesignCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearDialogAnswers();
    plat::ClearMessageBoxCalls();
    char Template[] = "/tmp/velt-commands-XXXXXX";
    Folder = mkdtemp(Template);
    D = ShowFileDesigner(10, 6);
    G = D->VeltGrid1;
  }
  void TearDown() override {
    delete D;
    HeadlessHost::RunUntilIdle();
    plat::ClearDialogAnswers();
    plat::ResetWindowSystem();
    std::filesystem::remove_all(Folder);
  }
  UnicodeString Path(const std::string& Name) { return plat::Utf8ToUnicode(Folder + "/" + Name); }
  static void AnswerFile(plat::DialogKind Kind, const UnicodeString& File) {
    plat::DialogAnswer A;
    A.Kind = Kind;
    A.Files = {File};
    plat::PushDialogAnswer(A);
  }
  void Go(int Row, int Col) {
    G->SetRow(Row);
    G->SetCol(Col);
  }
  void Block(int Row1, int Col1, int Row2, int Col2) {
    TVeltGridOptions O = G->GetOptions();
    O.Include(vgoMultiSelect);
    G->SetOptions(O);
    Go(Row1, Col1);
    G->SelectCells(Row1, Col1, Row2, Col2);
    HeadlessHost::RunUntilIdle();
  }
  // The 2 x 2 block the copy tests copy from (2, 1) to (6, 3): four texts,
  // the second cell yellow.
  const UnicodeString BlockTexts[2][2] = {{u"甲", u"乙"}, {u"丙", u"丁"}};
  void FillBlock() {
    for (int R = 0; R < 2; ++R)
      for (int C = 0; C < 2; ++C) G->Cells(2 + R, 1 + C)->SetText(BlockTexts[R][C]);
    G->Cells(2, 2)->SetBackColor(plat::clYellow);
  }
  // The copy holds the block's texts and colour, the source keeps its texts.
  void ExpectBlockPasted() {
    for (int R = 0; R < 2; ++R)
      for (int C = 0; C < 2; ++C) {
        SCOPED_TRACE(std::to_string(R) + "," + std::to_string(C));
        ASSERT_NE(G->PeekCell(6 + R, 3 + C), nullptr);
        EXPECT_EQ(G->PeekCell(6 + R, 3 + C)->GetText(), BlockTexts[R][C]) << "the copy";
        EXPECT_EQ(G->PeekCell(2 + R, 1 + C)->GetText(), BlockTexts[R][C]) << "the source kept";
      }
    EXPECT_EQ(G->PeekCell(6, 4)->GetBackColor(), plat::clYellow);
  }
  // Runs a command whose count dialog is answered with Text.
  void WithCount(plat::TMenuItem* Item, const UnicodeString& Text) {
    RunWithCount(Item, Text);
  }
  static void ClickSpeed(plat::TSpeedButton* B) {
    HeadlessHost::Click(static_cast<plat::TWinControl*>(B->GetParent()), B->GetLeft() + 5, B->GetTop() + 5);
  }
  std::vector<UnicodeString> Column0() {
    std::vector<UnicodeString> Out;
    for (int R = 0; R < G->GetRows(); ++R) Out.push_back(G->PeekCell(R, 0) ? G->PeekCell(R, 0)->GetText() : u"");
    return Out;
  }
  std::string Folder;
  TfrmDesign* D = nullptr;
  TVeltGrid* G = nullptr;
};

TEST_F(DesignCommandsTest, SaveAsNamesAndTheOverwriteQuestion) {
  struct {
    const char* Typed;
    const char* Stored;
  } Names[] = {{"report", "report.vld"}, {"report.", "report..vld"}, {"report.dat", "report.dat"}};
  for (const auto& N : Names) {
    SCOPED_TRACE(N.Typed);
    AnswerFile(plat::DialogKind::Save, Path(N.Typed));
    D->menSaveAS->Click();
    ASSERT_TRUE(plat::FileExists(Path(N.Stored)));
    EXPECT_EQ(D->GetFileName(), Path(N.Stored));
    TVeltGrid Copy(nullptr), Direct(nullptr);
    Copy.LoadFromFile(Path(N.Stored));
    plat::TMemoryStream M;
    G->SaveToStream(&M, true, true);
    M.SetPosition(0);
    Direct.LoadFromStream(&M);
    EXPECT_TRUE(SameDoc(Bytes(&Copy), Bytes(&Direct)));
  }
  // An existing file: No writes nothing, Yes replaces it.
  const auto Size = std::filesystem::file_size(Folder + "/report.vld");
  G->Cells(5, 5)->SetText(u"new text");
  AnswerFile(plat::DialogKind::Save, Path("report"));
  plat::PushMessageBoxAnswer(plat::IDNO);
  D->menSaveAS->Click();
  EXPECT_EQ(std::filesystem::file_size(Folder + "/report.vld"), Size);
  ASSERT_FALSE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(plat::MessageBoxCalls().back().text, plat::Format(u"文件 “%s”已经存在，是否要覆盖它？", {Path("report.vld")}));
  AnswerFile(plat::DialogKind::Save, Path("report"));
  plat::PushMessageBoxAnswer(plat::IDYES);
  D->menSaveAS->Click();
  TVeltGrid Copy(nullptr);
  Copy.LoadFromFile(Path("report.vld"));
  EXPECT_EQ(Copy.Cells(5, 5)->GetText(), u"new text");
  EXPECT_FALSE(D->GetModified());
}

TEST_F(DesignCommandsTest, NewChecksBothCountsFirstAndClosesTheUpdateBlock) {
  struct {
    const char16_t* Rows;
    const char16_t* Cols;
    bool Taken;
  } Cases[] = {{u"abc", u"4", false}, {u"4", u"abc", false}, {u"0", u"4", false},
               {u"99999999999", u"4", false}, {u"100000", u"100000", false}, {u"33", u"3", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(C.Rows) + " x " + plat::UnicodeToUtf8(C.Cols));
    const std::string Before = Bytes(G);
    const int Rows = G->GetRows();
    TScriptedSession S;
    S.Answer([&](plat::TCustomForm* F) {
      auto* Dlg = dynamic_cast<TfrmTableRC*>(F);
      ASSERT_NE(Dlg, nullptr);
      Dlg->edtRows->SetText(C.Rows);
      Dlg->edtCols->SetText(C.Cols);
      Dlg->btnOK->Click();
    });
    D->menFileNew->Click();
    EXPECT_EQ(G->GetUpdateCount(), 0);
    if (C.Taken) {
      EXPECT_EQ(G->GetRows(), 33);
      EXPECT_EQ(G->GetCols(), 3);
    } else {
      EXPECT_EQ(G->GetRows(), Rows);
      EXPECT_TRUE(SameDoc(Bytes(G), Before));
    }
  }
}

TEST_F(DesignCommandsTest, NewAsksToSaveAndAYesWhoseSaveFailedStops) {
  D->Context().Modified = true;
  // Yes, then the save dialog is cancelled: New stops before its dialog.
  plat::PushMessageBoxAnswer(plat::IDYES);
  plat::DialogAnswer Cancel;
  Cancel.Kind = plat::DialogKind::Save;
  Cancel.Ok = false;
  plat::PushDialogAnswer(Cancel);
  D->menFileNew->Click();  // no TfrmTableRC: a session would be needed to leave it
  EXPECT_EQ(G->GetRows(), 10);
  EXPECT_TRUE(D->GetModified());
  // Open and Import ask the same question; Cancel stops them.
  plat::ClearMessageBoxCalls();
  plat::PushMessageBoxAnswer(plat::IDCANCEL);
  D->menOpen->Click();
  plat::PushMessageBoxAnswer(plat::IDCANCEL);
  D->menImport->Click();
  EXPECT_EQ(plat::MessageBoxCalls().size(), 2u);
  EXPECT_EQ(plat::PendingDialogAnswers(), 0);
}

TEST_F(DesignCommandsTest, SeveralRowsTakeDefinedCounts) {
  Go(2, 1);
  struct {
    const char16_t* Text;
    int Added;
  } Cases[] = {{u"", 1}, {u"x", 1}, {u"-3", 0}, {u"3", 3}, {u"2000000000", 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(C.Text));
    const int Rows = G->GetRows();
    WithCount(D->menInsertMoreRow, C.Text);
    EXPECT_EQ(G->GetRows(), Rows + C.Added);
    EXPECT_EQ(G->GetUpdateCount(), 0);
  }
  // The inserted rows stand above the old row 2; the others keep their texts.
  const auto Texts = Column0();
  EXPECT_EQ(Texts[0], u"0");
  EXPECT_EQ(Texts[1], u"1");
  EXPECT_EQ(Texts.back(), u"9");
  const int Cols = G->GetCols();
  WithCount(D->menAddMoreCol, u"2");
  EXPECT_EQ(G->GetCols(), Cols + 2);
}

TEST_F(DesignCommandsTest, DeletingABlockRemovesItsRowsOrColumnsOnly) {
  Block(3, 0, 5, 1);
  D->btnDelRow->Click();
  EXPECT_EQ(Column0(), (std::vector<UnicodeString>{u"0", u"1", u"2", u"6", u"7", u"8", u"9"}));
  EXPECT_TRUE(D->GetModified());
  for (int C = 0; C < 6; ++C) G->Cells(0, C)->SetText(plat::IntToStr(C));
  Block(0, 2, 1, 4);
  D->menDeleteCol->Click();
  ASSERT_EQ(G->GetCols(), 3);
  EXPECT_EQ(G->Cells(0, 0)->GetText(), u"0");
  EXPECT_EQ(G->Cells(0, 1)->GetText(), u"1");
  EXPECT_EQ(G->Cells(0, 2)->GetText(), u"5");
  EXPECT_EQ(G->GetUpdateCount(), 0);
}

TEST_F(DesignCommandsTest, FramesOnOneCellAndOnABlock) {
  Go(1, 1);
  D->btnFrame->Click();
  TCellInfo* C = G->PeekCell(1, 1);
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(C->GetLeftFrame() && C->GetTopFrame() && C->GetRightFrame() && C->GetBottomFrame());
  Block(3, 1, 5, 3);
  D->menOutFrame->Click();
  // Outer sides only: the middle cell gets none, a corner two.
  TCellInfo* Mid = G->PeekCell(4, 2);
  EXPECT_TRUE(!Mid || (!Mid->GetLeftFrame() && !Mid->GetTopFrame() && !Mid->GetRightFrame() && !Mid->GetBottomFrame()));
  TCellInfo* Corner = G->PeekCell(5, 3);
  ASSERT_NE(Corner, nullptr);
  EXPECT_TRUE(Corner->GetBottomFrame() && Corner->GetRightFrame());
  EXPECT_FALSE(Corner->GetTopFrame() || Corner->GetLeftFrame());
  D->btnNoFrame->Click();
  for (int R = 3; R <= 5; ++R)
    for (int K = 1; K <= 3; ++K) {
      TCellInfo* X = G->PeekCell(R, K);
      ASSERT_NE(X, nullptr);
      EXPECT_FALSE(X->GetLeftFrame() || X->GetTopFrame() || X->GetRightFrame() || X->GetBottomFrame());
    }
}

TEST_F(DesignCommandsTest, PageLinesAreEqualInThreePlaces) {
  D->btnPageLine->Click();
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(D->menPageLine->GetChecked());
  EXPECT_TRUE(D->btnPageLine->GetDown());
  EXPECT_TRUE(G->GetShowPagesLine());
  D->menPageLine->Click();
  EXPECT_FALSE(D->menPageLine->GetChecked());
  EXPECT_FALSE(D->btnPageLine->GetDown());
  EXPECT_FALSE(G->GetShowPagesLine());
  EXPECT_FALSE(D->GetModified());
}

TEST_F(DesignCommandsTest, CutAndDeleteOleMarkModified) {
  Block(1, 0, 1, 0);
  D->menCut->Click();
  EXPECT_TRUE(D->GetModified());
  D->Context().Modified = false;
  Go(2, 0);
  D->btnCopy->Click();
  EXPECT_FALSE(D->GetModified());
  Go(4, 2);
  D->btnPaste->Click();
  EXPECT_EQ(G->Cells(4, 2)->GetText(), u"2");
  EXPECT_TRUE(D->GetModified());
}

TEST_F(DesignCommandsTest, FittingTakesThePixelsOffTheLastColumn) {
  G->SetGridType(gtGrid);
  D->menGetSizeFromPrinter->Click();
  ASSERT_FALSE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(plat::MessageBoxCalls().back().text, u"The GridType property must be gtInvoice.");
  G->SetGridType(gtInvoice);
  TVeltPrint* P = D->GetPrint();
  const int L = TCustomVeltGrid::XmmToPixel(P->GetPageMargins()->GetLeft()), R = TCustomVeltGrid::XmmToPixel(P->GetPageMargins()->GetRight());
  const int W = P->GetPageScreenWidth();
  // Columns: the last one 20 pixels too many.
  const int Room = W - L - R;
  std::vector<int> Widths(std::size_t(G->GetCols()), 0);
  int Sum = 0;
  for (int K = 0; K + 1 < G->GetCols(); ++K) Sum += G->GetColWidth(K);
  G->SetColWidth(G->GetCols() - 1, Room - Sum + 20);
  for (int K = 0; K < G->GetCols(); ++K) Widths[std::size_t(K)] = G->GetColWidth(K);
  ASSERT_EQ(G->GetInnerWidth(), Room + 20);
  D->menGetSizeFromPrinter->Click();
  for (int K = 0; K + 1 < G->GetCols(); ++K) EXPECT_EQ(G->GetColWidth(K), Widths[std::size_t(K)]);
  EXPECT_EQ(G->GetColWidth(G->GetCols() - 1), Widths.back() - 20);
  EXPECT_EQ(G->GetUpdateCount(), 0);
  // Too many columns to fit even at one pixel: the message, nothing changes.
  G->SetCols(Room + 5);
  const std::string Before = Bytes(G);
  plat::ClearMessageBoxCalls();
  D->menGetSizeFromPrinter->Click();
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(plat::MessageBoxCalls().back().text, u"可打印区域太小");
  EXPECT_TRUE(SameDoc(Bytes(G), Before));
}

TEST_F(DesignCommandsTest, FormatBarBoldKeepsItalicOverABlock) {
  for (int K = 1; K <= 3; ++K) G->Cells(2, K)->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic});
  Block(2, 1, 2, 3);
  ClickSpeed(D->btnBold);
  for (int K = 1; K <= 3; ++K) {
    const auto St = G->PeekCell(2, K)->GetFont()->GetStyle();
    EXPECT_TRUE(St.Contains(plat::fsBold) && St.Contains(plat::fsItalic)) << K;
  }
  EXPECT_TRUE(D->GetModified());
  // Alignment buttons: the tag is the alignment.
  ClickSpeed(D->btnRightJustify);
  for (int K = 1; K <= 3; ++K) EXPECT_EQ(G->PeekCell(2, K)->GetHorAlignment(), plat::taRightJustify);
}

TEST_F(DesignCommandsTest, SizeEditsFilterKeysAndKeepEmptyText) {
  Go(1, 1);
  const int Width = G->GetColWidth(1);
  // Pixels: "." and "-" are refused.
  D->edtColWidth->SetFocus();
  D->edtColWidth->SetText(u"");
  HeadlessHost::TypeText(u"4.-5");
  EXPECT_EQ(D->edtColWidth->GetText(), u"45");
  HeadlessHost::KeyPress(plat::VK_RETURN);
  EXPECT_EQ(G->GetColWidth(1), 45);
  // Clearing the edit and leaving it changes nothing.
  D->edtColWidth->SetText(u"");
  D->edtColWidthChange(D->edtColWidth);
  EXPECT_EQ(G->GetColWidth(1), 45);
  (void)Width;
  // Millimetres: the fourth decimal is refused.
  G->SetUnitType(utMillimeter);
  D->edtColWidth->SetText(u"");
  HeadlessHost::TypeText(u"12.3456");
  EXPECT_EQ(D->edtColWidth->GetText(), u"12.345");
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(DesignCommandsTest, PageSetupRoundsMarginsHalfToEven) {
  if (plat::Printer()->GetPrinters()->GetCount() == 0) GTEST_SKIP() << "no printer installed";
  struct {
    plat::LONG In[4];
    int Out[4];
  } Cases[] = {{{1049, 1051, 1050, 1150}, {10, 11, 10, 12}}, {{1000, 1500, 1000, 1500}, {10, 15, 10, 15}}};
  for (const auto& C : Cases) {
    plat::DialogAnswer A;
    A.Kind = plat::DialogKind::PageSetup;
    A.Margins = plat::RECT(C.In[0], C.In[1], C.In[2], C.In[3]);
    plat::PushDialogAnswer(A);
    D->Context().Modified = false;
    D->menPrintSetting->Click();
    TPageMargins* M = D->GetPrint()->GetPageMargins();
    EXPECT_EQ(M->GetLeft(), C.Out[0]);
    EXPECT_EQ(M->GetTop(), C.Out[1]);
    EXPECT_EQ(M->GetRight(), C.Out[2]);
    EXPECT_EQ(M->GetBottom(), C.Out[3]);
    EXPECT_TRUE(D->GetModified());
  }
  // A cancelled dialog changes nothing.
  plat::DialogAnswer Cancel;
  Cancel.Kind = plat::DialogKind::PageSetup;
  Cancel.Ok = false;
  plat::PushDialogAnswer(Cancel);
  D->Context().Modified = false;
  D->menPrintSetting->Click();
  EXPECT_EQ(D->GetPrint()->GetPageMargins()->GetLeft(), 10);
  EXPECT_FALSE(D->GetModified());
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The rich-text editor open on a cell of type ctRichEdit, "abcdef" typed
// and "cde" selected.
TVeltRichEdit* OpenRichEditor(TVeltGrid* G, int Row, int Col) {
  G->Cells(Row, Col)->SetCellType(ctRichEdit);
  G->SetRow(Row);
  G->SetCol(Col);
  G->SetFocus();
  G->ShowEditor();
  HeadlessHost::RunUntilIdle();
  TVeltRichEdit* R = G->GetRichEdit();
  if (!R) return nullptr;
  R->SetFocus();
  HeadlessHost::TypeText(u"abcdef");
  R->SetSelStart(2);
  R->SetSelLength(3);
  return R;
}

TEST_F(DesignCommandsTest, FillColourGoesIntoTheRichTextSelectionNotTheCells) {
  G->SetOptions([&] {
    TVeltGridOptions O = G->GetOptions();
    O.Include(vgoMultiSelect);
    O.Include(vgoEditing);
    return O;
  }());
  for (int C = 1; C <= 2; ++C) G->Cells(3, C)->SetBackColor(plat::clWhite);
  TVeltRichEdit* R = OpenRichEditor(G, 3, 1);
  if (!R) GTEST_SKIP() << "no rich-text editor opened";
  D->btnBackColor->SetSelected(plat::clLime);
  ASSERT_EQ(G->GetRichEdit(), R);
  EXPECT_EQ(R->GetSelAttributes()->GetBackColor(), plat::clLime);
  EXPECT_EQ(G->PeekCell(3, 1)->GetBackColor(), plat::clWhite);
  EXPECT_EQ(G->PeekCell(3, 2)->GetBackColor(), plat::clWhite);
  // A mixed face of the selection ("?" first) leaves the font box as it was.
  R->GetSelAttributes()->SetName(u"DejaVu Sans");
  R->SetSelStart(0);
  R->SetSelLength(6);
  const UnicodeString Before = D->edtFont->GetText();
  const UnicodeString Shown = R->GetSelAttributes()->GetName();
  ASSERT_FALSE(Shown.empty());
  EXPECT_EQ(Shown[0], u'?');
  D->UpdateToolBarControl(G->PeekCell(3, 1));
  EXPECT_EQ(D->edtFont->GetText(), Before);
  EXPECT_NE(Before, u"");
  // Once the editor closed, the colour goes to the cells again.
  G->HideEditor();
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(G->GetRichEdit(), nullptr);
  D->btnBackColor->SetSelected(plat::clRed);
  EXPECT_EQ(G->PeekCell(3, 1)->GetBackColor(), plat::clRed);
}

TEST_F(DesignCommandsTest, FormatBarWritesIntoTheBlockOnlyAndFollowsTheCurrentCell) {
  G->Cells(4, 1)->SetHorAlignment(plat::taLeftJustify);  // a cell outside the block
  G->Cells(4, 1)->SetBackColor(plat::clWhite);
  Block(2, 1, 3, 2);
  auto EachInBlock = [&](const std::function<void(TCellInfo*)>& Check) {
    for (int R = 2; R <= 3; ++R)
      for (int C = 1; C <= 2; ++C) {
        SCOPED_TRACE(std::to_string(R) + "," + std::to_string(C));
        ASSERT_NE(G->PeekCell(R, C), nullptr);
        Check(G->PeekCell(R, C));
      }
  };
  struct Case {
    plat::TSpeedButton* Button;
    plat::TAlignment Align;
  } Cases[] = {{D->btnCenter, plat::taCenter}, {D->btnRightJustify, plat::taRightJustify},
               {D->btnLeftJustify, plat::taLeftJustify}, {D->btnCenter, plat::taCenter}};
  for (const Case& K : Cases) {
    ClickSpeed(K.Button);
    EachInBlock([&](TCellInfo* C) { EXPECT_EQ(C->GetHorAlignment(), K.Align); });
    EXPECT_EQ(G->PeekCell(4, 1)->GetHorAlignment(), plat::taLeftJustify);
  }
  D->edtFont->SetText(u"DejaVu Sans Mono");
  D->edtFont->OnChange(D->edtFont);
  D->btnFontColor->SetSelected(plat::clMaroon);
  D->btnBackColor->SetSelected(plat::clLime);
  EachInBlock([&](TCellInfo* C) {
    EXPECT_EQ(C->GetFont()->GetName(), u"DejaVu Sans Mono");
    EXPECT_EQ(C->GetFont()->GetColor(), plat::clMaroon);
    EXPECT_EQ(C->GetBackColor(), plat::clLime);
  });
  EXPECT_EQ(G->PeekCell(4, 1)->GetBackColor(), plat::clWhite);
  EXPECT_EQ(G->PeekCell(4, 1)->PeekFont(), nullptr) << "no font made outside the block";
  EXPECT_TRUE(D->GetModified());
  // The bar shows the current cell: clicked into the plain cell, then back.
  const plat::TRect Plain = G->CellRect(4, 1), InBlock = G->CellRect(2, 2);
  HeadlessHost::Click(G, (Plain.Left + Plain.Right) / 2, (Plain.Top + Plain.Bottom) / 2);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(D->edtFont->GetText(), G->GetFont()->GetName());
  EXPECT_TRUE(D->btnLeftJustify->GetDown());
  HeadlessHost::Click(G, (InBlock.Left + InBlock.Right) / 2, (InBlock.Top + InBlock.Bottom) / 2);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(D->edtFont->GetText(), u"DejaVu Sans Mono");
  EXPECT_TRUE(D->btnCenter->GetDown());
  EXPECT_FALSE(D->btnLeftJustify->GetDown());
}

TEST_F(DesignCommandsTest, MergeAndCopyPasteThroughTheEditMenu) {
  FillBlock();
  Block(2, 1, 3, 2);
  D->menCopy->Click();
  Go(6, 3);
  D->menPaste->Click();
  ExpectBlockPasted();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(D->GetModified());
  // Ctrl+M on the block: its first cell spans it.
  Block(2, 1, 3, 2);
  G->SetFocus();
  HeadlessHost::KeyPress('M', {plat::ssCtrl});
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(G->PeekCell(2, 1)->GetRows(), 2);
  EXPECT_EQ(G->PeekCell(2, 1)->GetCols(), 2);
  EXPECT_EQ(G->PeekCell(6, 3)->GetRows(), 1) << "the copy stays apart";
}

TEST_F(DesignCommandsTest, ExportAsksBeforeReplacingAndImportBringsTheWorkbookBack) {
  G->Cells(1, 1)->SetText(u"导出");
  G->Cells(2, 3)->SetText(u"42");
  AnswerFile(plat::DialogKind::Save, Path("book"));
  D->menExport->Click();
  const std::string Book = Folder + "/book.xls";
  ASSERT_TRUE(std::filesystem::exists(Book)) << ".xls is added to the name";
  const auto Size = std::filesystem::file_size(Book);
  ASSERT_GT(Size, 0u);
  // An existing file: No writes nothing, Yes writes it again.
  G->Cells(3, 1)->SetText(u"一段更长的文字，让文件变大一些");
  AnswerFile(plat::DialogKind::Save, Path("book.xls"));
  plat::PushMessageBoxAnswer(plat::IDNO);
  D->menExport->Click();
  EXPECT_EQ(std::filesystem::file_size(Book), Size);
  ASSERT_FALSE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(plat::MessageBoxCalls().back().flags, plat::UINT(plat::MB_YESNO | plat::MB_ICONEXCLAMATION));
  AnswerFile(plat::DialogKind::Save, Path("book.xls"));
  plat::PushMessageBoxAnswer(plat::IDYES);
  D->menExport->Click();
  EXPECT_NE(std::filesystem::file_size(Book), Size);
  // Imported into a cleared designer: the texts come back and the design is changed.
  ASSERT_FALSE(D->GetModified()) << "an export changes nothing";
  for (int R = 0; R < G->GetRows(); ++R)
    for (int C = 0; C < G->GetCols(); ++C)
      if (G->PeekCell(R, C)) G->PeekCell(R, C)->SetText(u"");
  AnswerFile(plat::DialogKind::Open, Path("book.xls"));
  D->menImport->Click();
  EXPECT_EQ(G->GetCellText(1, 1), u"导出");
  // The number went out in the workbook's number format "0_ ", whose
  // padding comes back as a space.
  EXPECT_EQ(plat::Trim(G->GetCellText(2, 3)), u"42");
  EXPECT_EQ(G->GetCellText(3, 1), u"一段更长的文字，让文件变大一些");
  EXPECT_TRUE(D->GetModified());
}

TEST_F(DesignCommandsTest, InsertPictureGivesTheBlockThePictureAndACancelChangesNothing) {
  plat::TBitmap Pic;
  Pic.SetSize(6, 4);
  Pic.GetCanvas()->GetBrush()->SetColor(plat::clRed);
  Pic.GetCanvas()->FillRect(plat::TRect(0, 0, 6, 4));
  Block(1, 1, 2, 2);
  auto Answer = [&](bool Ok) {
    TScriptedSession S;
    S.Answer([&Pic, Ok](plat::TCustomForm* F) {
      auto* Dlg = dynamic_cast<TPictureEditorDlg*>(F);
      ASSERT_NE(Dlg, nullptr);
      Dlg->Pic->Assign(&Pic);
      (Ok ? Dlg->OKButton : Dlg->CancelButton)->Click();
    });
    D->menInsertGraphic->Click();
  };
  Answer(false);
  EXPECT_FALSE(D->GetModified());
  for (int R = 1; R <= 2; ++R)
    for (int C = 1; C <= 2; ++C)
      EXPECT_FALSE(G->PeekCell(R, C) && G->PeekCell(R, C)->PeekGraphic() &&
                   G->PeekCell(R, C)->PeekGraphic()->GetWidth() > 0)
          << R << "," << C;
  Answer(true);
  EXPECT_TRUE(D->GetModified());
  for (int R = 1; R <= 2; ++R)
    for (int C = 1; C <= 2; ++C) {
      SCOPED_TRACE(std::to_string(R) + "," + std::to_string(C));
      ASSERT_NE(G->PeekCell(R, C), nullptr);
      ASSERT_NE(G->PeekCell(R, C)->PeekGraphic(), nullptr);
      EXPECT_EQ(G->PeekCell(R, C)->PeekGraphic()->GetWidth(), 6);
      EXPECT_EQ(G->PeekCell(R, C)->PeekGraphic()->GetHeight(), 4);
    }
  EXPECT_TRUE(G->PeekCell(3, 1) == nullptr || G->PeekCell(3, 1)->PeekGraphic() == nullptr);
}

TEST_F(DesignCommandsTest, TheCaretInARichTextEditorSetsTheFormatBar) {
  G->SetOptions([&] {
    TVeltGridOptions O = G->GetOptions();
    O.Include(vgoEditing);
    return O;
  }());
  TVeltRichEdit* R = OpenRichEditor(G, 3, 1);
  if (!R) GTEST_SKIP() << "no rich-text editor opened";
  R->SetSelStart(0);
  R->SetSelLength(3);
  R->GetSelAttributes()->SetStyle(plat::TFontStyles{plat::fsBold});
  R->GetSelAttributes()->SetSize(20);
  struct Case {
    int Home;   // the caret after Home and this many Right presses
    bool Bold;
    const char16_t* Size;
  } Cases[] = {{1, true, u"20"}, {5, false, nullptr}, {2, true, u"20"}};
  const UnicodeString PlainSize = plat::IntToStr(R->GetDefAttributes()->GetSize());
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Home);
    HeadlessHost::KeyPress(plat::VK_HOME);
    for (int I = 0; I < K.Home; ++I) HeadlessHost::KeyPress(plat::VK_RIGHT);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(D->btnBold->GetDown(), K.Bold);
    EXPECT_EQ(D->cbbFontSize->GetText(), K.Size ? UnicodeString(K.Size) : PlainSize);
  }
}

TEST_F(DesignCommandsTest, ContextMenuCopiesTheEditMenu) {
  plat::TPopupMenu* P = D->GridPopupMenu;
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->GetItems()->GetCount(), D->menEdit->GetCount());
  for (int K = 0; K < P->GetItems()->GetCount(); ++K) {
    EXPECT_EQ(P->GetItems()->GetItem(K)->GetCaption(), D->menEdit->GetItem(K)->GetCaption());
    EXPECT_EQ(P->GetItems()->GetItem(K)->GetCount(), D->menEdit->GetItem(K)->GetCount());
  }
  // The copy of "append one row" runs the command.
  const int Rows = G->GetRows();
  const int Index = D->menEdit->IndexOf(D->menAppendRow);
  P->GetItems()->GetItem(Index)->GetItem(0)->Click();
  EXPECT_EQ(G->GetRows(), Rows + 1);
  EXPECT_TRUE(D->GetModified());
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(DesignCommandsTest, RowButtonsDropDownTheirOneAndSeveralItems) {
  ASSERT_NE(D->btnAppendRow->GetDropdownMenu(), nullptr);
  plat::TMenuItem* Items = D->btnAppendRow->GetDropdownMenu()->GetItems();
  ASSERT_EQ(Items->GetCount(), 2);
  EXPECT_EQ(Items->GetItem(0)->GetCaption(), u"添加一行(&O)");
  const int Rows = G->GetRows();
  WithCount(Items->GetItem(1), u"4");
  EXPECT_EQ(G->GetRows(), Rows + 4);
  // Inserting with no current cell does nothing; appending still marks.
  G->SetRow(-1);
  D->Context().Modified = false;
  D->btnInsertRow->Click();
  EXPECT_EQ(G->GetRows(), Rows + 4);
  D->btnAppendRow->Click();
  EXPECT_EQ(G->GetRows(), Rows + 5);
  EXPECT_TRUE(D->GetModified());
  // The tool window hiding itself unchecks the menu item.
  D->btnShowPro->Click();
  EXPECT_TRUE(D->menInspector->GetChecked());
  D->GetInspForm()->Hide();
  EXPECT_FALSE(D->menInspector->GetChecked());
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Open with a file that holds no grid document (a picture, text, nothing):
// the refusal is shown, the grid and its file name stay, and a later Save
// writes to the file the design came from, never over the foreign file.
TEST_F(DesignCommandsTest, OpenRefusingAForeignFileKeepsTheFileNameAndSaveSparesIt) {
  using namespace std::string_literals;
  const struct {
    const char* Name;
    std::string Content;
  } Files[] = {
      {"a JPEG", "\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"s + std::string(200, '\x55')},
      {"text", "Name,Value\nA,1\n"},
      {"empty", ""},
  };
  const UnicodeString Own = Path("own.vld");
  G->Cells(2, 2)->SetText(u"designed");
  G->SaveToFile(Own, true);
  AnswerFile(plat::DialogKind::Save, Own);
  D->menSaveAS->Click();
  ASSERT_EQ(D->GetFileName(), Own);
  for (const auto& F : Files) {
    SCOPED_TRACE(F.Name);
    const UnicodeString Foreign = Path("foreign.dat");
    {
      plat::TFileStream Out(Foreign, plat::fmCreate);
      if (!F.Content.empty()) Out.WriteBuffer(F.Content.data(), F.Content.size());
    }
    const std::string Before = Bytes(G);
    plat::ClearMessageBoxCalls();
    AnswerFile(plat::DialogKind::Open, Foreign);
    D->btnOpen->Click();
    EXPECT_FALSE(plat::MessageBoxCalls().empty());
    EXPECT_TRUE(SameDoc(Bytes(G), Before));
    EXPECT_EQ(D->GetFileName(), Own);
    G->Cells(3, 3)->SetText(u"after the open");
    D->menSave->Click();
    EXPECT_EQ(FileBytes(Foreign), F.Content);
    TVeltGrid Saved(nullptr);
    Saved.LoadFromFile(Own);
    EXPECT_EQ(Saved.Cells(3, 3)->GetText(), u"after the open");
    G->Cells(3, 3)->SetText(u"");
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The format bar over a merged area whose owner has a bold font: clicking a
// covered cell shows the owner's font and creates nothing; the bold button
// there changes the owner only, and covered cells gain no font.
TEST_F(DesignCommandsTest, FormatBarOverACoveredCellShowsAndChangesTheOwner) {
  G->Cells(1, 1)->SetText(u"owner");
  G->Cells(1, 1)->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
  G->Cells(1, 1)->GetFont()->SetSize(15);
  G->MergeCells(1, 1, 2, 2);
  HeadlessHost::RunUntilIdle();
  const std::string Before = Bytes(G);
  const plat::TRect R = G->CellRect(2, 2);
  HeadlessHost::Click(G, R.Right - 3, R.Bottom - 3);
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(D->btnBold->GetDown());
  EXPECT_EQ(D->cbbFontSize->GetText(), u"15");
  EXPECT_TRUE(SameDoc(Bytes(G), Before));
  ClickSpeed(D->btnBold);
  EXPECT_FALSE(G->PeekCell(1, 1)->GetFont()->GetStyle().Contains(plat::fsBold));
  EXPECT_EQ(G->PeekCell(1, 1)->GetFont()->GetSize(), 15);
  for (const auto& [Row, Col] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{2, 2}}) {
    const TCellInfo* C = G->PeekCell(Row, Col);
    EXPECT_TRUE(!C || C == G->PeekCell(1, 1) || !C->PeekFont()) << Row << "," << Col;
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Save As onto a FIFO, or a link to one: refused with a message, the FIFO
// stays a FIFO and the design keeps its file name.
TEST_F(DesignCommandsTest, SaveAsOntoAFifoIsRefused) {
  const std::string Fifo = Folder + "/pipe.vld", Link = Folder + "/link.vld";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(Fifo, Link);
  for (const std::string& Target : {Fifo, Link}) {
    SCOPED_TRACE(Target);
    plat::ClearMessageBoxCalls();
    AnswerFile(plat::DialogKind::Save, plat::Utf8ToUnicode(Target));
    plat::PushMessageBoxAnswer(plat::IDYES);  // the overwrite question, if asked
    D->menSaveAS->Click();
    EXPECT_FALSE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(D->GetFileName(), u"");
    struct stat St {};
    ASSERT_EQ(::lstat(Fifo.c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The format bar's two palettes, clicked at screen points as a user does:
// the arrow part drops the palette down, a click on the wide default bar or
// on a swatch picks that colour for every cell of the block.
// The same copy and paste the way a user gives them: the block chosen with
// the mouse (a click on its first cell, a Shift+click on its last), Ctrl+C,
// a click on the target cell, Ctrl+V, each key through the message queue
// to the designer's menu. The copy holds the
// block's texts and colour, the source keeps them, the cells around the
// copy stay empty, and the design counts as changed.
TEST_F(DesignCommandsTest, CopyAndPasteByTheirKeysOverABlockChosenWithTheMouse) {
  FillBlock();
  TVeltGridOptions O = G->GetOptions();
  O.Include(vgoMultiSelect);
  G->SetOptions(O);
  G->SetFocus();
  HeadlessHost::RunUntilIdle();
  auto Middle = [this](int Row, int Col) {
    const plat::TRect R = G->CellRect(Row, Col);
    return plat::TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  };
  const plat::TPoint From = Middle(2, 1), To = Middle(3, 2);
  HeadlessHost::Click(G, From.X, From.Y);
  HeadlessHost::Click(G, To.X, To.Y, plat::mbLeft, {plat::ssShift});
  HeadlessHost::RunUntilIdle();
  HeadlessHost::KeyPress('C', {plat::ssCtrl});
  HeadlessHost::RunUntilIdle();
  const plat::TPoint Target = Middle(6, 3);
  HeadlessHost::Click(G, Target.X, Target.Y);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(G->GetRow(), 6);
  ASSERT_EQ(G->GetCol(), 3);
  HeadlessHost::KeyPress('V', {plat::ssCtrl});
  HeadlessHost::RunUntilIdle();
  ExpectBlockPasted();
  if (HasFatalFailure()) return;
  for (const auto& [R, C] : std::vector<std::pair<int, int>>{{5, 3}, {6, 2}, {8, 3}, {6, 5}})
    EXPECT_TRUE(!G->PeekCell(R, C) || G->PeekCell(R, C)->GetText().empty()) << R << "," << C;
  EXPECT_TRUE(D->GetModified());
}

TEST_F(DesignCommandsTest, ThePalettesGiveTheCellsTheColourClicked) {
  Block(2, 1, 3, 2);
  struct TButtonCase {
    const char* Name;
    TColorButton* Button;
    plat::TColor Default;
    std::function<plat::TColor(TCellInfo*)> Of;
  };
  const TButtonCase Buttons[] = {
      {"fill", D->btnBackColor, plat::clWhite, [](TCellInfo* C) { return C->GetBackColor(); }},
      {"font", D->btnFontColor, plat::clBlack, [](TCellInfo* C) { return C->GetFont()->GetColor(); }},
  };
  // Opens the palette by its arrow and clicks the palette's point (X, Y).
  auto Pick = [](TColorButton* B, int X, int Y) {
    HeadlessHost::Click(B, B->GetWidth() - 4, B->GetHeight() / 2);
    ASSERT_TRUE(B->GetListVisible());
    TfrmColor* Palette = B->GetColorForm();
    plat::TPoint P = Palette->ClientToScreen(plat::TPoint(X, Y));
    plat::InjectMouse(plat::MouseAction::Move, P);
    plat::InjectMouse(plat::MouseAction::Down, P, 1);
    plat::InjectMouse(plat::MouseAction::Up, P, 1);
    HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(B->GetListVisible());
  };
  for (const TButtonCase& Bc : Buttons) {
    SCOPED_TRACE(Bc.Name);
    for (int N = 0; N <= 40; ++N) {
      SCOPED_TRACE(N == 0 ? std::string("default bar") : "swatch " + std::to_string(N));
      // A colour none of the palette has, so that every pick changes it.
      for (int R = 2; R <= 3; ++R)
        for (int C = 1; C <= 2; ++C) {
          G->Cells(R, C)->SetBackColor(plat::TColor(plat::RGB(1, 2, 3)));
          G->Cells(R, C)->GetFont()->SetColor(plat::TColor(plat::RGB(1, 2, 3)));
        }
      if (N == 0) {
        Pick(Bc.Button, 8 + 72, 11 + 11);
      } else {
        Pick(Bc.Button, 8 + 18 * ((N - 1) % 8) + 9, 36 + 18 * ((N - 1) / 8) + 9);
      }
      const plat::TColor Want = N == 0 ? Bc.Default : PaletteColors[static_cast<size_t>(N - 1)];
      for (int R = 2; R <= 3; ++R)
        for (int C = 1; C <= 2; ++C)
          EXPECT_EQ(plat::ColorToRGB(Bc.Of(G->PeekCell(R, C))), plat::ColorToRGB(Want)) << R << "," << C;
      // The cell outside the block is untouched.
      EXPECT_EQ(G->PeekCell(4, 1), nullptr);
    }
  }
  // A white fill leaves the text shown: the cell paints its text in black.
  G->Cells(2, 1)->SetText(u"seen");
  G->Cells(2, 1)->GetFont()->SetColor(plat::clBlack);
  Pick(D->btnBackColor, 8 + 72, 11 + 11);
  EXPECT_EQ(plat::ColorToRGB(G->PeekCell(2, 1)->GetBackColor()), 0xFFFFFFu);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// After a click on the sheet the font name and size boxes show the cell's
// font plainly (nothing of them highlighted while they lack the focus), and
// the names' drop-down is wide enough for the longest name.
TEST_F(DesignCommandsTest, TheFontBoxesShowTheirTextPlainAndTheNamesWhole) {
  const plat::TRect R = G->CellRect(2, 1);
  HeadlessHost::Click(G, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  ASSERT_EQ(plat::GetFocus(), G->GetHandle());
  const auto Highlight = plat::ColorToRGB(plat::clHighlight);
  for (plat::TCustomComboBox* Box : {static_cast<plat::TCustomComboBox*>(D->edtFont),
                                     static_cast<plat::TCustomComboBox*>(D->cbbFontSize)}) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Box->GetText()));
    EXPECT_FALSE(Box->GetText().empty());
    EXPECT_EQ(Box->GetSelLength(), 0);
    int Lit = 0;
    for (int Y = 2; Y < Box->GetHeight() - 2; ++Y)
      for (int X = 2; X < Box->GetWidth() - 2; ++X) Lit += HeadlessHost::PixelAt(Box, X, Y) == Highlight;
    EXPECT_EQ(Lit, 0);
  }
  plat::TBitmap Measure;
  Measure.GetCanvas()->GetFont()->Assign(D->edtFont->GetFont());
  int Widest = 0;
  for (int K = 0; K < D->edtFont->GetItems()->GetCount(); ++K)
    Widest = std::max(Widest, Measure.GetCanvas()->TextWidth(D->edtFont->GetItems()->Get(K)));
  ASSERT_GT(Widest, 0);
  // The item's picture (15 pixels and 2 more), the name and a scroll bar.
  const int Dropped = int(plat::SendMessage(D->edtFont->GetHandle(), plat::CB_GETDROPPEDWIDTH, 0, 0));
  EXPECT_GE(Dropped, 17 + Widest + plat::GetSystemMetrics(plat::SM_CXVSCROLL));
}

}  // namespace
}  // namespace velt::testing
