// OLE objects and charts in cells: creating them at a cell or a point, the
// name rules, finding by name without case from the end, moving, fixing,
// deleting, clearing, and what a press on them does to the grid.

#include "controls/VeltChart.h"
#include "grid/GridFixture.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/ole/OleDlg.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

// Checks the OLE containers and charts that the grid creates itself and keeps in two lists apart
// from its user controls. An OLE container carries its own anchor fields, whereas a chart is a
// wrapper whose window is reached through GetChart and whose anchor through GetChartAnchor. The
// tests insert by cell or by point, then move, fix, delete or clear, and compare the window's
// place with the cell's corner. Dialog answers are queued before the action that opens the dialog,
// and message boxes are read back from a record.
class CellObjectsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 420, 320);
    Resize(30, 6);
    Show();
  }
  // Reads the cell's place at the time of the call, so a corner taken before a scroll or a height
  // change is out of date afterwards.
  plat::TPoint Corner(int Row, int Col, int DX = 0, int DY = 0) {
    plat::TRect R = CellRect(Row, Col);
    return plat::TPoint(R.Left + DX, R.Top + DY);
  }
  // Left and top are relative to the parent. For a child of the grid they can be compared directly
  // with Corner.
  plat::TPoint At(plat::TWinControl* C) { return plat::TPoint(C->GetLeft(), C->GetTop()); }
  // A cancelled answer carries the same ProgID as an accepted one, so Ok alone makes the
  // difference between the two.
  static plat::OleUIAnswer InsertAnswer(bool Ok) {
    plat::OleUIAnswer A;
    A.Kind = plat::DialogKind::InsertObject;
    A.Ok = Ok;
    A.ProgID = u"VeltOle.Note";
    return A;
  }
};

TEST_F(CellObjectsTest, AnOleObjectIsCreatedAtItsCellAndFollowsIt) {
  // With false as the last argument no insert dialog is needed, and the container starts out
  // empty.
  TVeltOleContainer* Ole = Grid->InsertOleObject(3, 2, u"Sheet1", false);
  ASSERT_NE(Ole, nullptr);
  EXPECT_EQ(Grid->GetOleObjectCount(), 1);
  EXPECT_EQ(Ole->GetOwner(), Grid);
  EXPECT_EQ(Ole->GetParent(), Grid);
  EXPECT_EQ(Ole->GetName(), u"Sheet1");
  EXPECT_TRUE(Ole->GetVisible());
  EXPECT_FALSE(Ole->GetCtl3D());
  EXPECT_FALSE(Ole->GetAllowInPlace());
  EXPECT_FALSE(Ole->GetAllowActiveDoc());
  EXPECT_EQ(Ole->FGrid, Grid);
  EXPECT_EQ(At(Ole), Corner(3, 2));
  plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
  Grid->SetRowHeight(0, 45);
  // The corner is worked out again after the scroll and the taller row, so equality means the
  // object moved along with its cell.
  EXPECT_EQ(At(Ole), Corner(3, 2));
  // Automatic anchoring left it alone: it is no user control.
  EXPECT_EQ(Grid->GetUserControlCount(), 0);
}

TEST_F(CellObjectsTest, ByPositionTheObjectsKeepThePointsOffset) {
  plat::TPoint P = Corner(4, 1, 7, 5);
  TVeltOleContainer* Ole = Grid->InsertOleObjectByPos(P.X, P.Y, u"", false);
  ASSERT_NE(Ole, nullptr);
  EXPECT_EQ(Ole->GetName(), u"");
  EXPECT_EQ(Ole->FRow, 4);
  EXPECT_EQ(Ole->FCol, 1);
  EXPECT_EQ(Ole->X, 7);
  EXPECT_EQ(Ole->Y, 5);
  EXPECT_EQ(At(Ole), P);
  // The point is 3 and 2 further on than the container's 7 and 5, so the chart's offset in the
  // same cell must be 10 and 7. Two objects may share a cell.
  TVeltChart* Chart = Grid->InsertChartByPos(u"", P.X + 3, P.Y + 2, false);
  ASSERT_NE(Chart, nullptr);
  TInnerControl* A = Grid->GetChartAnchor(0);
  EXPECT_EQ(A->FRow, 4);
  EXPECT_EQ(A->X, 10);
  EXPECT_EQ(A->Y, 7);
  EXPECT_EQ(At(Chart->GetChart()), Corner(4, 1, 10, 7));
  // Over the margin: no cell.
  TVeltOleContainer* Loose = Grid->InsertOleObjectByPos(2, 2, u"", false);
  EXPECT_EQ(Loose->FRow, -1);
  EXPECT_EQ(Loose->FCol, -1);
}

TEST_F(CellObjectsTest, ASecondObjectOfTheSameNameInOtherCaseIsRefused) {
  ASSERT_NE(Grid->InsertOleObject(1, 1, u"Budget", false), nullptr);
  ASSERT_NE(Grid->InsertChart(u"Sales", 2, 1, false), nullptr);
  // The four cases cross both kinds: a name held by a container also blocks a chart, and the other
  // way round, whatever the case of the letters.
  struct Case {
    bool Chart;
    const char16_t* Name;
  } Cases[] = {{false, u"BUDGET"}, {true, u"budget"}, {false, u"sALES"}, {true, u"SALES"}};
  for (const Case& C : Cases) {
    // The record is emptied on each pass, so the size of 1 below counts this refusal's message and
    // not earlier ones.
    plat::ClearMessageBoxCalls();
    // The two calls return different pointer types, so each is turned into a bool before the
    // conditional joins them.
    bool Made = C.Chart ? Grid->InsertChart(C.Name, 3, 1, false) != nullptr
                        : Grid->InsertOleObject(3, 1, C.Name, false) != nullptr;
    EXPECT_FALSE(Made) << static_cast<int>(C.Chart);
    ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
    // The message repeats the name as it was asked for, not in the spelling of the object that
    // holds it.
    EXPECT_EQ(plat::MessageBoxCalls()[0].text, u"名为 " + plat::UnicodeString(C.Name) + u" 的组件已经存在");
    EXPECT_EQ(plat::MessageBoxCalls()[0].caption, u"提示");
    EXPECT_EQ(plat::MessageBoxCalls()[0].flags, plat::MB_ICONINFORMATION);
  }
  EXPECT_EQ(Grid->GetOleObjectCount(), 1);
  EXPECT_EQ(Grid->GetVeltChartCount(), 1);
  // A component of the form (up the owner chain) counts too.
  auto* Named = new plat::TPanel(Form);
  Named->SetName(u"Legend");
  EXPECT_EQ(Grid->InsertChart(u"LEGEND", 1, 1, false), nullptr);
}

TEST_F(CellObjectsTest, AnInvalidNameRaisesAndLeavesNothingBehind) {
  // The grid may have components and children of its own, so the totals are noted here and
  // compared, not expected to be zero.
  int Components = Grid->GetComponentCount();
  int Children = Grid->GetControlCount();
  // A component name must be a valid identifier: this one begins with a digit and contains a
  // blank, the chart's contains a blank. The exception must leave no half-made object among the
  // grid's components or children.
  EXPECT_THROW(Grid->InsertOleObject(1, 1, u"1 bad", false), plat::EComponentError);
  EXPECT_THROW(Grid->InsertChart(u"bad name", 1, 1, false), plat::EComponentError);
  EXPECT_EQ(Grid->GetComponentCount(), Components);
  EXPECT_EQ(Grid->GetControlCount(), Children);
  EXPECT_EQ(Grid->GetOleObjectCount(), 0);
  EXPECT_EQ(Grid->GetVeltChartCount(), 0);
  EXPECT_NE(Grid->InsertOleObject(1, 1, u"Good", false), nullptr);
}

TEST_F(CellObjectsTest, TheInsertDialogCancelledLeavesNothing) {
  int Components = Grid->GetComponentCount();
  // The answer has to be waiting before the insertion, which asks for it during the call.
  // Cancelling gives null and leaves the component count as it was.
  plat::PushOleUIAnswer(InsertAnswer(false));
  EXPECT_EQ(Grid->InsertOleObject(1, 1, u"Doc", true), nullptr);
  EXPECT_EQ(Grid->GetComponentCount(), Components);
  EXPECT_EQ(Grid->GetOleObjectCount(), 0);
  plat::PushOleUIAnswer(InsertAnswer(true));
  TVeltOleContainer* Ole = Grid->InsertOleObject(1, 1, u"Doc", true);
  ASSERT_NE(Ole, nullptr);
  EXPECT_NE(Ole->GetState(), osEmpty);
}

TEST_F(CellObjectsTest, LookupsFindTheLastMatchWithoutCase) {
  TVeltOleContainer* A = Grid->InsertOleObject(1, 1, u"", false);
  // A second object with an empty name is accepted: the rule against duplicates concerns real
  // names.
  TVeltOleContainer* B = Grid->InsertOleObject(2, 1, u"", false);
  TVeltOleContainer* Named = Grid->InsertOleObject(3, 1, u"Pic", false);
  EXPECT_EQ(Grid->GetOleObject(0), A);
  EXPECT_EQ(Grid->GetOleObject(1), B);
  // Three objects take the indices 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(Grid->GetOleObject(3), nullptr);
  EXPECT_EQ(Grid->GetOleObject(-1), nullptr);
  EXPECT_EQ(Grid->GetOleObject(u"PIC"), Named);
  EXPECT_EQ(Grid->GetOleObject(u""), B);  // the last unnamed one
  EXPECT_EQ(Grid->GetOleObject(u"none"), nullptr);
  EXPECT_EQ(Grid->FindOleObject(B), 1);
  EXPECT_EQ(Grid->FindOleObject(nullptr), -1);
  // An unknown name and an index out of range are ignored, as the unchanged count of 3 shows.
  Grid->DeleteOleObject(u"none");
  Grid->DeleteOleObject(7);
  EXPECT_EQ(Grid->GetOleObjectCount(), 3);
  Grid->DeleteOleObject(u"pic");
  EXPECT_EQ(Grid->GetOleObjectCount(), 2);
  // Deleting closes the gap: B moves from index 1 to 0, so an index kept from before a deletion
  // may mean another object.
  Grid->DeleteOleObject(0);
  EXPECT_EQ(Grid->GetOleObject(0), B);

  TVeltChart* C1 = Grid->InsertChart(u"Alpha", 1, 2, false);
  TVeltChart* C2 = Grid->InsertChart(u"Beta", 2, 2, false);
  EXPECT_EQ(Grid->GetChart(u"ALPHA"), C1);
  EXPECT_EQ(Grid->GetChart(1), C2);
  EXPECT_EQ(Grid->GetChart(2), nullptr);
  EXPECT_EQ(Grid->GetChart(u"gamma"), nullptr);
  EXPECT_EQ(Grid->FindChart(C2), 1);
  EXPECT_EQ(Grid->FindChart(u"beta"), 1);
  // The cast selects the overload that takes a chart, not the one that takes a name.
  EXPECT_EQ(Grid->FindChart(static_cast<TVeltChart*>(nullptr)), -1);
  // Goes from the chart's window back to the index of its wrapper; the next line checks the direct
  // link between the two.
  EXPECT_EQ(Grid->FindVeltChart(C1->GetChart()), 0);
  EXPECT_EQ(C1->GetChart()->VeltChart, C1);
  EXPECT_EQ(C1->GetChart()->GetParent(), Grid);
  // These four calls find no chart, by name or by index, and must leave both charts in place.
  Grid->SetChartPos(u"gamma", 1, 1);
  Grid->FixChart(9, true);
  Grid->DeleteChart(u"gamma");
  Grid->DeleteChart(-1);
  EXPECT_EQ(Grid->GetVeltChartCount(), 2);
}

TEST_F(CellObjectsTest, SetChartPosMovesAndReanchors) {
  TVeltChart* Chart = Grid->InsertChart(u"Trend", 1, 1, true);
  TNewChart* Control = Chart->GetChart();
  int W = Control->GetWidth(), H = Control->GetHeight();
  EXPECT_TRUE(Grid->GetChartAnchor(0)->FFixPosSize);
  plat::TPoint P = Corner(6, 3, 4, 2);
  // The chart was inserted as fixed and still moves here: the flag holds off the user's mouse, not
  // calls from code.
  Grid->SetChartPos(u"TREND", P.X, P.Y);
  EXPECT_EQ(At(Control), P);
  EXPECT_EQ(Control->GetWidth(), W);
  EXPECT_EQ(Control->GetHeight(), H);
  // Fetched once and read again after later calls, so moving and fixing must update this same
  // anchor and not replace it.
  TInnerControl* A = Grid->GetChartAnchor(0);
  EXPECT_EQ(A->FRow, 6);
  EXPECT_EQ(A->FCol, 3);
  EXPECT_EQ(A->X, 4);
  Grid->SetChartPos(Chart, Corner(2, 0).X, Corner(2, 0).Y);
  EXPECT_EQ(A->FRow, 2);
  // The move above also renewed the anchor: when row 0 grows, the chart follows row 2 and not the
  // row it was inserted at.
  Grid->SetRowHeight(0, 50);
  EXPECT_EQ(At(Control), Corner(2, 0));
  Grid->FixChart(u"trend", false);
  EXPECT_FALSE(A->FFixPosSize);
  Grid->FixChart(Chart, true);
  EXPECT_TRUE(A->FFixPosSize);
}

TEST_F(CellObjectsTest, FixedObjectsAnswerTheDefaultHitTest) {
  TVeltOleContainer* Ole = Grid->InsertOleObject(1, 1, u"", false);
  TVeltChart* Chart = Grid->InsertChart(u"", 5, 1, false);
  auto Hit = [](plat::TWinControl* C, int X, int Y) {
    plat::TPoint S = C->ClientToScreen(plat::TPoint(X, Y));
    return plat::SendMessage(C->GetHandle(), plat::WM_NCHITTEST, 0, plat::MAKELPARAM(S.X, S.Y));
  };
  // Two pixels inside the right edge is in the sizing border, as is 2 pixels below the top for the
  // chart. Both answers are checked before fixing, so that their absence afterwards means
  // something.
  EXPECT_EQ(Hit(Ole, Ole->GetWidth() - 2, 10), plat::HTRIGHT);
  EXPECT_EQ(Hit(Chart->GetChart(), 10, 2), plat::HTTOP);
  // The container is its own anchor, so the flag is set on it directly, while the chart's flag
  // goes through the grid.
  Ole->FFixPosSize = true;
  Grid->FixChart(Chart, true);
  EXPECT_NE(Hit(Ole, Ole->GetWidth() - 2, 10), plat::HTRIGHT);
  EXPECT_NE(Hit(Chart->GetChart(), 10, 2), plat::HTTOP);
}

TEST_F(CellObjectsTest, AClickOnAnInactiveObjectClearsTheCurrentCell) {
  ClickCell(2, 2);
  ASSERT_EQ(Grid->GetRow(), 2);
  TVeltOleContainer* Ole = Grid->InsertOleObject(6, 1, u"", false);
  plat::HeadlessHost::Click(Ole, 10, 10);
  EXPECT_EQ(Grid->GetRow(), -1);
}

TEST_F(CellObjectsTest, ADoubleClickOnAnEmptyContainerOpensTheInsertDialog) {
  TVeltOleContainer* Ole = Grid->InsertOleObject(2, 1, u"", false);
  ASSERT_EQ(Ole->GetState(), osEmpty);
  // No dialog was shown at insertion, so the container is empty. The answer is queued before the
  // double click, which opens the dialog and takes it.
  plat::PushOleUIAnswer(InsertAnswer(true));
  plat::HeadlessHost::DoubleClick(Ole, 10, 10);
  EXPECT_NE(Ole->GetState(), osEmpty);
}

TEST_F(CellObjectsTest, DeletingTheFocusedChartReturnsTheFocus) {
  TVeltChart* Chart = Grid->InsertChart(u"Pie", 1, 1, false);
  // The focus belongs to the chart's window, yet ActivedChart answers with the wrapper and
  // ActivedChart2 with its index.
  Chart->GetChart()->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Chart->GetChart()->Focused());
  EXPECT_EQ(Grid->ActivedChart(), Chart);
  EXPECT_EQ(Grid->ActivedChart2(), 0);
  Grid->DeleteChart(Chart);
  EXPECT_TRUE(Grid->Focused());
  EXPECT_EQ(Grid->GetVeltChartCount(), 0);
  EXPECT_EQ(Grid->ActivedChart(), nullptr);

  TVeltOleContainer* Ole = Grid->InsertOleObject(1, 1, u"", false);
  Ole->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->ActivedOleObject(), Ole);
  Grid->DeleteOleObject(0);
  EXPECT_TRUE(Grid->Focused());
}

TEST_F(CellObjectsTest, ClearingTheCellsClearsObjectsAndCharts) {
  Grid->InsertOleObject(1, 1, u"O1", false);
  Grid->InsertChart(u"C1", 2, 1, false);
  Grid->InsertChart(u"C2", 3, 1, false);
  // Changing the row count from 30 to 10 clears the cells, and both lists are emptied with them,
  // even though rows 1 to 3 still exist.
  Grid->SetRows(10);
  EXPECT_EQ(Grid->GetOleObjectCount(), 0);
  EXPECT_EQ(Grid->GetVeltChartCount(), 0);
  // Their names are free again.
  EXPECT_NE(Grid->InsertOleObject(1, 1, u"O1", false), nullptr);
  EXPECT_NE(Grid->InsertChart(u"C1", 1, 1, false), nullptr);
  // A chart control taken off the grid leaves the list at once.
  TVeltChart* Loose = Grid->InsertChart(u"", 2, 2, false);
  Loose->GetChart()->SetParent(nullptr);
  EXPECT_EQ(Grid->FindChart(Loose), -1);
  // Off the list, the wrapper is no longer found by the grid, so the test frees it itself.
  delete Loose;
  // The grid frees the rest with itself.
}

// A press on an object whose OnMouseDown deletes the grid (and with it the
// object): the press ends there, and the form stands.
TEST_F(CellObjectsTest, AnObjectsMouseDownThatDeletesTheGridEndsThePress) {
  TVeltOleContainer* Ole = Grid->InsertOleObject(3, 2, u"Sheet1", false);
  ASSERT_NE(Ole, nullptr);
  plat::HeadlessHost::RunUntilIdle();
  // Taken before the press, because the container cannot be asked once it is gone; the token
  // outlives it and then reads false.
  auto alive = Ole->AliveToken();
  int downs = 0;
  Ole->OnMouseDown = [&](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) {
    ++downs;
    // The pointer is copied and the fixture's Grid cleared before the delete, so nothing reaches
    // the dying grid through Grid while its destructor runs.
    TVeltGrid* gone = Grid;
    Grid = nullptr;
    delete gone;
  };
  plat::HeadlessHost::Click(Ole, 10, 10);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(*alive);
  // The grid was the form's one child, so zero shows that it left its parent while the form still
  // stands.
  EXPECT_EQ(Form->GetControlCount(), 0);
}

}  // namespace

namespace {

// A chart read back with its document lists the series it shows: the
// wrapper answers for them, and a new series comes after them.
TEST_F(CellObjectsTest, ADocumentsChartListsTheSeriesItLoaded) {
  TVeltChart* Chart = Grid->InsertChart(u"Sales", 2, 1, false);
  ASSERT_NE(Chart, nullptr);
  // Five sample values give the reloaded series a count that can be checked.
  Chart->AddSeries(stVertBar)->FillSampleValues(5);
  TVeltSeries* Shape = Chart->AddSeries(stShape);
  Shape->SetShapeStyle(ssCircle);
  Shape->SetShapeColor(plat::clRed);
  plat::TMemoryStream S;
  Grid->SaveToStream(&S, true, true);
  // Saving leaves the position at the end of the data, so loading from there would find nothing to
  // read.
  S.SetPosition(0);
  // The form is the copy's owner too, but the smart pointer frees the copy at the end of the test,
  // before the form goes.
  auto Copy = std::make_unique<TVeltGrid>(Form);
  Copy->SetParent(Form);
  Copy->LoadFromStream(&S);
  TVeltChart* Loaded = Copy->GetChart(u"Sales");
  ASSERT_NE(Loaded, nullptr);
  ASSERT_EQ(Loaded->SeriesCount(), 2);
  EXPECT_EQ(Loaded->Series(0)->GetSeriesStyle(), stVertBar);
  EXPECT_EQ(Loaded->Series(0)->Count(), 5);
  EXPECT_EQ(Loaded->Series(1)->GetShapeStyle(), ssCircle);
  EXPECT_EQ(Loaded->Series(1)->GetShapeColor(), plat::clRed);
  TVeltSeries* Added = Loaded->AddSeries(stLine);
  // The new series must come after the two loaded ones, at index 2, and the chart's own window
  // must count the same three as the wrapper.
  EXPECT_EQ(Loaded->Series(2), Added);
  EXPECT_EQ(Loaded->GetChart()->SeriesCount(), 3);
}

}  // namespace
