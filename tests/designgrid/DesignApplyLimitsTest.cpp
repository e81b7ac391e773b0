// OK never loses a design. A size the document reader would refuse is
// refused where it is typed (the Grid page, New, the count commands), and a
// design grown beyond it some other way is neither applied nor saved; a
// design that cannot be written (a full temporary folder, a document larger
// than the reader takes) keeps the window open with a message, and the next
// OK applies it whole. The reader's limits are lowered for the test, so that
// both sides of each are grids of a few hundred cells.
#include "designgrid/DesignCellsFixture.h"
#include "designgrid/DesignDialogs.h"
#include "support/FileSizeLimit.h"
#include "designer/InsertCountForm.h"
#include "designer/TableRCForm.h"
#include "grid/data/GridDocument.h"
#include "platform/windows/Forms.h"

namespace velt::testing {
namespace {

constexpr int kMaxRows = 60, kMaxCols = 12, kMaxCells = 400;

class DesignApplyLimitsTest : public DesignCellsTest {
 protected:
  void SetUp() override {
    DesignCellsTest::SetUp();
    Saved = TGridDocumentReader::Limits();
    TGridDocumentReader::Limits().MaxRows = kMaxRows;
    TGridDocumentReader::Limits().MaxCols = kMaxCols;
    TGridDocumentReader::Limits().MaxCellSlots = kMaxCells;
    plat::ClearMessageBoxCalls();
  }
  void TearDown() override {
    TGridDocumentReader::Limits() = Saved;
    DesignCellsTest::TearDown();
  }
  // The last message shown, and how many were.
  static UnicodeString LastMessage() {
    const auto& Calls = plat::MessageBoxCalls();
    return Calls.empty() ? UnicodeString() : Calls.back().text;
  }
  static bool SaysTheLimits(const UnicodeString& Text) {
    return Text.find(plat::IntToStr(kMaxRows)) != UnicodeString::npos &&
           Text.find(plat::IntToStr(kMaxCols)) != UnicodeString::npos &&
           Text.find(plat::IntToStr(kMaxCells)) != UnicodeString::npos;
  }
  void NewGrid(const UnicodeString& Rows, const UnicodeString& Cols) {
    NewSheetByDialog(D, Rows, Cols);
  }
  // The same as a user does it: the tool button clicked, the sizes typed
  // over the dialog's boxes and its OK button clicked.
  void NewGridByHand(const UnicodeString& Rows, const UnicodeString& Cols) {
    plat::TScriptedSession S;
    S.Answer([&](plat::TCustomForm* F) {
      auto* Dlg = dynamic_cast<TfrmTableRC*>(F);
      ASSERT_NE(Dlg, nullptr);
      for (auto [Box, Text] : {std::pair{Dlg->edtRows, Rows}, std::pair{Dlg->edtCols, Cols}}) {
        HeadlessHost::Click(Box, 3, 3);
        HeadlessHost::KeyPress(plat::VK_HOME);
        HeadlessHost::KeyPress(plat::VK_END, plat::TShiftState{plat::ssShift});
        HeadlessHost::TypeText(Text);
        HeadlessHost::RunUntilIdle();
        EXPECT_EQ(Box->GetText(), Text);
      }
      HeadlessHost::Click(Dlg->btnOK, Dlg->btnOK->GetWidth() / 2, Dlg->btnOK->GetHeight() / 2);
    });
    ClickButton(D->btnFileNew);
    HeadlessHost::RunUntilIdle();
  }
  void WithCount(plat::TMenuItem* Item, const UnicodeString& Text) {
    RunWithCount(Item, Text);
  }
  TGridDocumentLimits Saved;
};

TEST_F(DesignApplyLimitsTest, SizesTheReaderRefusesAreRefusedWhereTheyAreTyped) {
  struct TCase {
    const char* Name;
    std::function<void(TfrmDesign*)> Do;
    int Rows, Cols;  // the size asked for
  };
  auto Page = [this](const UnicodeString& Row, int Value) {
    return [this, Row, Value](TfrmDesign*) { EditRow(D->Context().GridInspector, Row, plat::IntToStr(Value)); };
  };
  const TCase Cases[] = {
      {"page rows at the limit", Page(u"Rows", kMaxRows), kMaxRows, 4},
      {"page rows beyond", Page(u"Rows", kMaxRows + 1), kMaxRows + 1, 4},
      {"page cols at the limit", Page(u"Cols", kMaxCols), 6, kMaxCols},
      {"page cols beyond", Page(u"Cols", kMaxCols + 1), 6, kMaxCols + 1},
      {"new at the cell limit", [this](TfrmDesign*) { NewGrid(u"40", u"10"); }, 40, 10},
      {"new beyond the cell limit", [this](TfrmDesign*) { NewGrid(u"41", u"10"); }, 41, 10},
      {"new beyond the row limit", [this](TfrmDesign*) { NewGrid(u"61", u"2"); }, 61, 2},
      {"new at the cell limit, typed", [this](TfrmDesign*) { NewGridByHand(u"40", u"10"); }, 40, 10},
      {"new beyond the cell limit, typed", [this](TfrmDesign*) { NewGridByHand(u"41", u"10"); }, 41, 10},
      {"append rows to the limit", [this](TfrmDesign*) { WithCount(D->menAddMoreRow, u"54"); }, kMaxRows, 4},
      {"append rows beyond", [this](TfrmDesign*) { WithCount(D->menAddMoreRow, u"55"); }, kMaxRows + 1, 4},
      {"insert columns beyond", [this](TfrmDesign*) { WithCount(D->menInsertMoreCol, u"9"); }, 6, kMaxCols + 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    plat::ClearMessageBoxCalls();
    const bool Fits = C.Rows <= kMaxRows && C.Cols <= kMaxCols && C.Rows * C.Cols <= kMaxCells;
    TScriptedSession S;
    FindDesigner(S);
    int RowsAfter = 0, ColsAfter = 0;
    UnicodeString Said;
    S.Do([&] {
      ClickDesignerCell(1, 1);
      C.Do(D);
      RowsAfter = D->VeltGrid1->GetRows();
      ColsAfter = D->VeltGrid1->GetCols();
      Said = LastMessage();
      ClickButton(D->btnOK);
    });
    EXPECT_TRUE(Grid->DesignCells(true, u""));
    if (Fits) {
      EXPECT_EQ(RowsAfter, C.Rows);
      EXPECT_EQ(ColsAfter, C.Cols);
      EXPECT_EQ(Grid->GetRows(), C.Rows);
      EXPECT_EQ(Grid->GetCols(), C.Cols);
    } else {
      // Refused with the limits said; the design keeps its size and OK
      // applies it.
      EXPECT_TRUE(SaysTheLimits(Said)) << plat::UnicodeToUtf8(Said);
      EXPECT_EQ(RowsAfter, 6);
      EXPECT_EQ(ColsAfter, 4);
      EXPECT_EQ(Grid->GetRows(), 6);
      EXPECT_EQ(Grid->GetCols(), 4);
      EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
    }
    TearDown(), SetUp();
  }
}

TEST_F(DesignApplyLimitsTest, ADesignGrownBeyondTheLimitsIsNeitherAppliedNorSaved) {
  const UnicodeString File = plat::Utf8ToUnicode(OwnTmp) + u"/kept.vld";
  Grid->SaveToFile(File, true);
  const std::string FileBefore = FileBytes(File);
  TScriptedSession S;
  FindDesigner(S);
  bool OpenAfterOk = false, OpenAfterSave = false;
  UnicodeString SaidOnOk, SaidOnSave;
  S.Do([&] {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", u"grown");
    // Grown as an import or a paste may grow it.
    D->VeltGrid1->AppendRow(kMaxRows + 1 - D->VeltGrid1->GetRows(), true);
    ClickButton(D->btnOK);
  });
  S.Do([&] {
    OpenAfterOk = D->GetVisible();
    SaidOnOk = LastMessage();
    D->SetFileName(File);
    ClickButton(D->btnSave);
  });
  S.Do([&] {
    OpenAfterSave = D->GetVisible();
    SaidOnSave = LastMessage();
    D->VeltGrid1->DeleteRows(kMaxRows, 1);
    ClickButton(D->btnOK);
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_TRUE(OpenAfterOk);
  EXPECT_TRUE(OpenAfterSave);
  EXPECT_TRUE(SaysTheLimits(SaidOnOk)) << plat::UnicodeToUtf8(SaidOnOk);
  EXPECT_TRUE(SaysTheLimits(SaidOnSave)) << plat::UnicodeToUtf8(SaidOnSave);
  EXPECT_EQ(FileBytes(File), FileBefore);
  // The second OK applied the design whole.
  EXPECT_EQ(Grid->GetRows(), kMaxRows);
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"grown");
  EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
}

TEST_F(DesignApplyLimitsTest, ADesignThatCannotBeWrittenKeepsTheWindowOpen) {
  struct TCase {
    const char* Name;
    rlim_t FileLimit;           // RLIM_INFINITY: none
    std::int64_t DocumentLimit;  // the largest document the reader takes
  };
  const TCase Cases[] = {
      {"temporary folder full", 0, std::int64_t{1} << 31},
      {"temporary folder full after a part", 20000, std::int64_t{1} << 31},
      {"document larger than the reader takes", RLIM_INFINITY, 30000},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGridDocumentReader::Limits().MaxRows = 100000;
    TGridDocumentReader::Limits().MaxCellSlots = 1000000;
    Grid->SetRows(50);
    for (int R = 0; R < 50; ++R)
      for (int Col = 0; Col < 4; ++Col) Grid->Cells(R, Col)->SetText(u"caller " + plat::IntToStr(R * 4 + Col));
    const std::string Before = Bytes(Grid);
    const int Forms = plat::Screen->GetFormCount();
    plat::ClearMessageBoxCalls();
    TFileSizeLimit Limit;
    TScriptedSession S;
    FindDesigner(S);
    bool StayedOpen = false;
    int Messages = 0;
    std::string CallerMeanwhile;
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      // A design of some hundred kilobytes.
      D->VeltGrid1->AppendRow(3000 - D->VeltGrid1->GetRows(), true);
      for (int R = 0; R < 3000; ++R) D->VeltGrid1->Cells(R, 3)->SetText(u"row " + plat::IntToStr(R));
      if (C.FileLimit != RLIM_INFINITY) Limit.Set(C.FileLimit);
      TGridDocumentReader::Limits().MaxDocumentSize = C.DocumentLimit;
      ClickButton(D->btnOK);
    });
    S.Do([&] {
      StayedOpen = D->GetVisible();
      Messages = int(plat::MessageBoxCalls().size());
      CallerMeanwhile = Bytes(Grid);
      Limit.Set(RLIM_INFINITY);
      TGridDocumentReader::Limits().MaxDocumentSize = std::int64_t{1} << 31;
      ClickButton(D->btnOK);
    });
    EXPECT_TRUE(Grid->DesignCells(true, u""));
    EXPECT_TRUE(StayedOpen);
    EXPECT_EQ(Messages, 1);
    EXPECT_TRUE(SameDoc(CallerMeanwhile, Before));
    // The second OK wrote the whole design back.
    EXPECT_EQ(Grid->GetRows(), 3000);
    EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"designed");
    EXPECT_EQ(Grid->Cells(2999, 3)->GetText(), u"row 2999");
    EXPECT_EQ(Grid->Cells(49, 2)->GetText(), u"caller 198");
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(plat::Screen->GetFormCount(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
    TearDown(), SetUp();
  }
}

// A full temporary folder, whatever the way the user
// confirms (OK twice, the close box answered Yes), keeps the window open each
// time; Cancel then leaves the caller's grid exactly as it was and nothing
// behind: no window, no temporary file.
TEST_F(DesignApplyLimitsTest, RefusedConfirmationsThenCancelLeaveTheGridAsItWas) {
  for (rlim_t Room : {rlim_t{0}, rlim_t{20000}}) {
    SCOPED_TRACE(Room);
    TGridDocumentReader::Limits().MaxRows = 100000;
    TGridDocumentReader::Limits().MaxCellSlots = 1000000;
    for (int R = 0; R < Grid->GetRows(); ++R) Grid->Cells(R, 3)->SetText(u"caller " + plat::IntToStr(R));
    const std::string Before = Bytes(Grid);
    const int Forms = plat::Screen->GetFormCount();
    TFileSizeLimit Limit;
    TScriptedSession S;
    FindDesigner(S);
    bool OpenAfter[3] = {};
    int Messages = 0;
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      D->VeltGrid1->AppendRow(500 - D->VeltGrid1->GetRows(), true);
      plat::ClearMessageBoxCalls();
      Limit.Set(Room);
      ClickButton(D->btnOK);
    });
    S.Do([&] {
      OpenAfter[0] = D->GetVisible();
      ClickButton(D->btnOK);
    });
    S.Do([&] {
      OpenAfter[1] = D->GetVisible();
      plat::PushMessageBoxAnswer(plat::IDYES);  // apply the changes?
      plat::SendMessage(D->GetHandle(), plat::WM_CLOSE, 0, 0);
    });
    S.Do([&] {
      OpenAfter[2] = D->GetVisible();
      // One question and three refusals said.
      Messages = int(plat::MessageBoxCalls().size());
      Limit.Set(RLIM_INFINITY);
      plat::PushMessageBoxAnswer(plat::IDNO);
      ClickButton(D->btnCancel);
    });
    EXPECT_FALSE(Grid->DesignCells(true, u""));
    EXPECT_TRUE(OpenAfter[0]);
    EXPECT_TRUE(OpenAfter[1]);
    EXPECT_TRUE(OpenAfter[2]);
    EXPECT_EQ(Messages, 4);
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    EXPECT_EQ(Grid->GetRows(), 6);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(plat::Screen->GetFormCount(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
    TearDown(), SetUp();
  }
}

}  // namespace
}  // namespace velt::testing
