// The design round trip through the designer window: scripted sessions
// drive the real window, its pages, buttons and questions; the calling
// grid's document is compared byte for byte.
#include "designgrid/DesignCellsFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt::testing {
namespace {

// Drives the designer from inside its own modal call: each scripted test queues steps on a
// session, then calls DesignCells, which runs them and returns once the designer closes.
// FindDesigner comes before the steps, since they reach the window through D. Results are judged
// afterwards from the return value, the caller's document bytes, the recorded message boxes and
// the temporary files. Two tests need no session: one calls DesignCells with no designer installed
// and expects a raise, the other builds the window directly.
TEST(DesignCellsHook, WithoutADesignerInstalledRaises) {
  TVeltGrid G(nullptr);
  EXPECT_THROW(G.DesignCells(true, u""), plat::EInvalidOperation);
}

TEST_F(DesignCellsTest, EditsInTheDesignerReachTheCallerOnlyOnOk) {
  auto* P = new TVeltPrint(Form);
  P->SetVeltGrid(Grid);
  TScriptedSession S;
  FindDesigner(S);
  std::string Designed;
  long long CallerColour = -1;
  S.Do([&] {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"BackColor", u"clRed");
  });
  // Clicking (4, 3) moves the current cell off (1, 1), and the idle run lets pending painting
  // finish, so the pixel sampled at the centre of (1, 1) is the cell's own fill.
  S.Do([&] {
    ClickDesignerCell(4, 3);
    HeadlessHost::RunUntilIdle();
    plat::TRect R = D->VeltGrid1->CellRect(1, 1);
    EXPECT_EQ(HeadlessHost::PixelAt(D->VeltGrid1, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), plat::clRed);
    CallerColour = CellCentreColour(1, 1);
    // Taken before OK, while the designer is still open; the comparison after the call then shows
    // that the whole document crossed, not just the edited cell.
    Designed = Bytes(D->VeltGrid1);
    EXPECT_TRUE(D->GetModified());
    ClickButton(D->btnOK);
  });
  const std::string Before = Bytes(Grid);
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_NE(CallerColour, plat::clRed);  // the caller showed nothing while the designer was open
  EXPECT_EQ(Grid->Cells(1, 1)->GetBackColor(), plat::clRed);
  // The fixture's texts name a zero-based cell in sheet style: column 1 gives B and row 1 gives 2,
  // so (1, 1) holds B2 and (3, 2) holds C4. Both must survive the write-back.
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"B2");
  EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
  EXPECT_NE(Bytes(Grid), Before);
  EXPECT_EQ(Bytes(Grid), Designed);
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(TempFiles(), Temps);
}

TEST_F(DesignCellsTest, CancelWithoutChangeClosesAtOnce) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] { ClickButton(D->btnCancel); });
  const std::string Before = Bytes(Grid);
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(Bytes(Grid), Before);
}

// Walks all three answers in two sessions. The first cancels the question and then answers No,
// which leaves the caller untouched, so the second starts from the same document and can test Yes
// alone.
TEST_F(DesignCellsTest, CancelAfterAChangeAsksCancelStaysNoLeavesTheCallerYesWrites) {
  const std::string Before = Bytes(Grid);
  {
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(3, 2);
      EditRow(D->Context().CellInspector, u"Text", u"changed");
      // The answer is queued before the click because the click itself raises the question.
      plat::PushMessageBoxAnswer(plat::IDCANCEL);
      ClickButton(D->btnCancel);
    });
    S.Do([&] {
      EXPECT_EQ(D->GetModalResult(), plat::mrNone);  // still open
      plat::PushMessageBoxAnswer(plat::IDNO);
      ClickButton(D->btnCancel);
    });
    EXPECT_FALSE(Grid->DesignCells(true, u""));
    // Two questions, one for each Cancel click. This has to be an ASSERT, since the next line
    // indexes the list.
    ASSERT_EQ(plat::MessageBoxCalls().size(), 2u);
    EXPECT_EQ(plat::MessageBoxCalls()[0].text, SApplyWarning());
    EXPECT_EQ(Bytes(Grid), Before);
  }
  {
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(3, 2);
      EditRow(D->Context().CellInspector, u"Text", u"changed");
      plat::PushMessageBoxAnswer(plat::IDYES);
      ClickButton(D->btnCancel);
    });
    EXPECT_TRUE(Grid->DesignCells(true, u""));
    EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"changed");
  }
}

// WM_CLOSE takes the same path as the Cancel button: a cancelled question keeps the designer and
// its inspector open, while Yes writes the edit back and makes DesignCells return true.
TEST_F(DesignCellsTest, TheCloseBoxAsksTheSameQuestion) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", u"x");
    plat::PushMessageBoxAnswer(plat::IDCANCEL);
    plat::SendMessage(D->GetHandle(), plat::WM_CLOSE, 0, 0);
  });
  S.Do([&] {
    EXPECT_TRUE(D->GetInspForm()->GetVisible());
    plat::PushMessageBoxAnswer(plat::IDYES);
    plat::SendMessage(D->GetHandle(), plat::WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_EQ(plat::MessageBoxCalls().size(), 2u);
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"x");
}

// Digits does not accept "abc", so the edit leaves Modified false, and that is why Cancel closes
// without a question.
TEST_F(DesignCellsTest, AnUnparsableValueChangesNothingAndAsksNothing) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Digits", u"abc");
  });
  S.Do([&] {
    EXPECT_FALSE(D->GetModified());
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// The editor must still be open when DesignCells starts. The designer is left by Cancel, so
// "typed" can reach the caller's cell only through the commit of its own editor, not through a
// write-back.
TEST_F(DesignCellsTest, AnOpenEditorIsCommittedBeforeTheCopy) {
  Option(vgoEditing, true);
  ClickCell(2, 2);
  Type(u"typed");
  ASSERT_TRUE(Grid->GetEditorMode());
  TScriptedSession S;
  FindDesigner(S);
  UnicodeString Seen;
  S.Do([&] {
    Seen = D->VeltGrid1->Cells(2, 2)->GetText();
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  EXPECT_EQ(Seen, u"typed");
  EXPECT_EQ(Grid->Cells(2, 2)->GetText(), u"typed");
}

TEST_F(DesignCellsTest, TheWindowIsBuiltWithItsTextsAndPlaces) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    EXPECT_EQ(D->GetCaption(), u"表格设计器");
    EXPECT_EQ(D->GetFont()->GetCharset(), 134);
    EXPECT_EQ(D->GetWindowState(), plat::wsMaximized);
    EXPECT_EQ(D->btnCellStyle->GetHint(), u"设置单元格格式");
    EXPECT_EQ(D->menCellStyle->GetCaption(), SCellStyleMenu());
    EXPECT_TRUE(D->btnOK->GetVisible());
    EXPECT_TRUE(D->menInspector->GetChecked());
    EXPECT_EQ(D->GetInspForm()->GetCaption(), u"属性编辑器");
    EXPECT_EQ(D->VeltGrid1->GetRealRow(), 0);
    EXPECT_EQ(D->VeltGrid1->GetRealCol(), 0);
    EXPECT_EQ(D->Context().CellInspector->GetCount(), 67);
    // F11 hides the inspector, as its menu item does.
    D->VeltGrid1->SetFocus();
    HeadlessHost::KeyPress(plat::VK_F11);
    EXPECT_FALSE(D->GetInspForm()->GetVisible());
    EXPECT_FALSE(D->menInspector->GetChecked());
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
}

// With false as first argument the design belongs to the file: OK is hidden, Yes on closing saves
// to disk, and DesignCells returns true although the calling grid keeps its bytes.
TEST_F(DesignCellsTest, FileDesignLoadsThePresentFileAndWritesNothingBack) {
  const UnicodeString File = plat::GetTempPath() + u"design-file-test.vld";
  {
    // Scoped so that this grid is gone before the designer opens; the file is then the only source
    // of "from file".
    TVeltGrid Other(Form);
    Other.SetParent(Form);
    Other.SetRows(3);
    Other.SetCols(3);
    Other.Cells(0, 0)->SetText(u"from file");
    Other.SaveToFile(File, true);
  }
  const std::string Before = Bytes(Grid);
  TScriptedSession S;
  FindDesigner(S);
  UnicodeString Seen;
  S.Do([&] {
    Seen = D->VeltGrid1->Cells(0, 0)->GetText();
    EXPECT_FALSE(D->btnOK->GetVisible());
    // No click is needed first, because the designer opens with (0, 0) as its current cell.
    EditRow(D->Context().CellInspector, u"Text", u"saved");
    plat::PushMessageBoxAnswer(plat::IDYES);
    ClickButton(D->btnCancel);
  });
  EXPECT_TRUE(Grid->DesignCells(false, File));
  EXPECT_EQ(Seen, u"from file");
  EXPECT_EQ(Bytes(Grid), Before);
  // A fresh grid reads the file again, which proves the edit reached the disk.
  TVeltGrid Check(Form);
  Check.SetParent(Form);
  Check.LoadFromFile(File);
  EXPECT_EQ(Check.Cells(0, 0)->GetText(), u"saved");
  velt::DeleteFile(File);
}

TEST_F(DesignCellsTest, AMissingFileStartsFromTheCallerAndADamagedOneRaises) {
  const UnicodeString Missing = plat::GetTempPath() + u"design-no-such-file.vld";
  TScriptedSession S;
  FindDesigner(S);
  UnicodeString Seen;
  S.Do([&] {
    Seen = D->VeltGrid1->Cells(1, 1)->GetText();
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(false, Missing));
  EXPECT_EQ(Seen, u"B2");

  const UnicodeString Damaged = plat::GetTempPath() + u"design-damaged.vld";
  {
    plat::TFileStream F(Damaged, plat::fmCreate);
    // An array with sizeof, because the embedded zeros would end a C string after its first byte.
    // The count includes the closing zero.
    const char Junk[] = "\x0e\0\0\0VGRDxxxxxxxxxxxxxxxxxxxxxxxx";
    F.Write(Junk, sizeof Junk);
  }
  const std::string Before = Bytes(Grid);
  // The session has no steps left here, so the load must raise without waiting for any input in a
  // designer.
  EXPECT_ANY_THROW(Grid->DesignCells(false, Damaged));
  EXPECT_EQ(Bytes(Grid), Before);
  EXPECT_EQ(TempFiles(), Temps);
  velt::DeleteFile(Damaged);
}

// Only a report row is edited, so the name can arrive only through the printer that SetVeltGrid
// tied to the calling grid.
TEST_F(DesignCellsTest, AReportEditReachesTheCallersPrinter) {
  auto* P = new TVeltPrint(Form);
  P->SetVeltGrid(Grid);
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    EditRow(D->Context().ReportInspector, u"DocumentName", u"Quarterly");
    ClickButton(D->btnOK);
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_EQ(P->GetDocumentName(), u"Quarterly");
}

// Releasing the form in mid-session overrides the usual question: the design is changed, yet no
// box appears and DesignCells returns false.
TEST_F(DesignCellsTest, ReleasingTheCallersFormEndsTheDesignerWithoutAWrite) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", u"lost");
    Form->Release();
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  // Lets the pending release finish before the pointers are cleared.
  HeadlessHost::RunUntilIdle();
  Form = nullptr;  // gone with its grid
  Grid = nullptr;
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(TempFiles(), Temps);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(DesignCellsTest, ADataBoundGridIsCopiedWithoutItsRecordsAndBoundAgain) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Name", plat::ftString, 20);
  Data->Open();
  for (int I = 0; I < 1000; ++I) Data->AppendRecord({plat::Variant(u"N" + plat::IntToStr(I))});
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  Grid->SetTitleRows(1);
  Grid->Cells(0, 0)->SetText(u"Title");
  Grid->Columns(0)->SetFieldName(u"Name");
  Grid->SetDataSource(Source);
  HeadlessHost::RunUntilIdle();
  const int Rows = Grid->GetRows();
  ASSERT_GE(Rows, 1001);
  TScriptedSession S;
  FindDesigner(S);
  int DesignRows = -1;
  UnicodeString FirstRecord;
  S.Do([&] {
    DesignRows = D->VeltGrid1->GetRows();
    FirstRecord = D->VeltGrid1->Cells(1, 0)->GetText();
    // The designer's grid is bound to the same source, which is how it shows N0 without the
    // records being copied.
    EXPECT_EQ(D->VeltGrid1->GetDataSource(), Source);
    ClickDesignerCell(0, 0);
    EditRow(D->Context().CellInspector, u"Text", u"Title!");
    ClickButton(D->btnOK);
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_EQ(DesignRows, Rows);
  EXPECT_EQ(FirstRecord, u"N0");
  EXPECT_EQ(Grid->GetRows(), Rows);
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"Title!");
  EXPECT_EQ(Grid->Cells(1, 0)->GetText(), u"N0");
  EXPECT_EQ(Grid->Cells(1000, 0)->GetText(), u"N999");
  EXPECT_EQ(Grid->GetDataSource(), Source);
  // Writing the design back must neither add records nor alter them. First moves the cursor to the
  // first record before its field is read.
  EXPECT_EQ(Data->GetRecordCount(), 1000);
  Data->First();
  EXPECT_EQ(Data->FieldByName(u"Name")->GetAsString(), u"N0");
}

TEST_F(DesignCellsTest, OkWritesBackIntoAGridWithoutAWindow) {
  TVeltGrid Hidden(nullptr);
  Hidden.SetRows(3);
  Hidden.SetCols(3);
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(2, 2);
    EditRow(D->Context().CellInspector, u"Text", u"kept");
    ClickButton(D->btnOK);
  });
  // Checked just before the call, because the case counts only while the grid has no window
  // handle.
  ASSERT_FALSE(Hidden.HandleAllocated());
  EXPECT_TRUE(Hidden.DesignCells(true, u""));
  EXPECT_EQ(Hidden.Cells(2, 2)->GetText(), u"kept");
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(DesignCellsTest, ConstructionPlacesTheToolWindowAndHidesOkInFileDesign) {
  TfrmDesign W(nullptr);
  // The tool window starts 285 pixels from the right edge and is 235 wide, leaving a gap of 50:
  // with a client width of 1000 it spans 715 to 950.
  EXPECT_EQ(W.GetInspForm()->GetLeft(), W.GetClientWidth() - 285);
  EXPECT_EQ(W.GetInspForm()->GetTop(), W.CoolBar1->GetHeight() + 50);
  EXPECT_EQ(W.GetInspForm()->GetWidth(), 235);
  EXPECT_FALSE(W.GetModified());
  EXPECT_EQ(W.VeltGrid1->GetRows(), TVeltGrid(nullptr).GetRows());
  EXPECT_EQ(W.Context().ReportInspector->GetCount(), 27);
  EXPECT_EQ(W.lblColWidth->GetCaption(), u"列宽：");
  // The edit is placed by the label's real width, so a longer caption or another font pushes it
  // right: a label at 10 that is 40 wide puts it at 53.
  EXPECT_EQ(W.edtColWidth->GetLeft(), W.lblColWidth->GetLeft() + W.lblColWidth->GetWidth() + 3);
  W.SetInternalDesign(false);
  EXPECT_FALSE(W.menOK->GetVisible());
  EXPECT_FALSE(W.menLineOK->GetVisible());
  EXPECT_FALSE(W.btnLineOK->GetVisible());
  W.SetInternalDesign(true);
  EXPECT_TRUE(W.btnOK->GetVisible());
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The folder does not exist, so the save fails after Yes. The designer must then stay open with
// the edit, and only a later No lets it go.
TEST_F(DesignCellsTest, AYesWhoseSaveFailedKeepsTheFileDesignOpen) {
  const UnicodeString File = u"/nonexistent-folder-of-the-design-test/doc.vld";
  const std::string Before = Bytes(Grid);
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", u"unsaved");
    plat::PushMessageBoxAnswer(plat::IDYES);  // save?
    plat::PushMessageBoxAnswer(plat::IDOK);   // the write failed
    ClickButton(D->btnCancel);
  });
  S.Do([&] {
    EXPECT_EQ(D->GetModalResult(), plat::mrNone);
    EXPECT_TRUE(D->GetVisible());
    plat::PushMessageBoxAnswer(plat::IDNO);
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(false, File));
  // Three boxes: the save question, the failure message, and the question again on the second
  // Cancel. A file design asks with SSaveWarning, where a design of the calling grid asks with
  // SApplyWarning.
  EXPECT_EQ(plat::MessageBoxCalls().size(), 3u);
  EXPECT_EQ(plat::MessageBoxCalls()[0].text, SSaveWarning());
  EXPECT_EQ(Bytes(Grid), Before);
}

}  // namespace
}  // namespace velt::testing
