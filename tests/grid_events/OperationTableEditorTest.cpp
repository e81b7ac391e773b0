// The editor's set-up and drop-down, the commit, typing and the pickers: rows of the operations' event table (OperationEventTable.h),
// each against every hostile action.
#include "grid_events/OperationEventTable.h"
#include "grid/edit/CellPopups.h"

namespace velt::testing {
namespace {

// A date cell at (R0, C0) holding 5 March 2026; Button: its drop-down button
// always shown.
void PrepareDate(T_& T, bool Button) {
  TCellInfo* Cell = T.Grid->Cells(R0, C0);
  Cell->SetCellType(ctDate);
  Cell->SetText(u"2026-03-05");
  if (Button) T.Option(vgoAlwaysShowButton, true);
}

// Drops the date cell's calendar (ByButton: by a click on the cell's own
// button), then hooks OnChange and clicks the 17th.
void PickDay(T_& T, const Hook& H, bool ByButton) {
  if (ByButton) {
    const plat::TRect B = T.Grid->Popups().CellButtonRect(T.Grid->CellRect(R0, C0));
    plat::HeadlessHost::Click(T.Grid, B.Left + B.Width() / 2, B.Top + B.Height() / 2);
    plat::HeadlessHost::RunUntilIdle();
  } else {
    T.Grid->Popups().DropDownPopupCalendar(R0, C0);
  }
  TPopupMonthCalendar* Cal = T.Grid->Popups().Calendar();
  ASSERT_TRUE(Cal && T.Grid->Popups().CalendarVisible());
  T.Grid->OnChange = [H](plat::TObject*, int, int) { H(); };
  const plat::TRect D = Cal->DayRect(plat::EncodeDate(2026, 3, 17));
  plat::HeadlessHost::Click(Cal, D.Left + 3, D.Top + 3);
}

const TOpCase EditorCases[] = {
    {"EditorColorOnF2", Nothing,
     [](T_& T, const Hook& H) {
       T.ClickAt(R0, C0);
       T.Advance(1000);
       if (T.Gone()) return;
       T.Grid->OnDrawCellColor = [H](plat::TObject*, int, int, plat::TColor&) { H(); };
       T.KeyIn(plat::VK_F2);
     },
     [](T_& T) { T.Grid->ShowEditor(); }, Nothing},
    {"EditorCellDataOnAKey", Nothing,
     [](T_& T, const Hook& H) {
       T.ClickAt(R0, C0);
       T.Advance(1000);
       if (T.Gone()) return;
       T.Grid->OnGetCellData = [H](plat::TObject*, int, int, TCellData*) { H(); };
       T.TypeIn(u"q");
     },
     [](T_& T) { T.Grid->ShowEditor(); }, Nothing},
    {"DropDownCellData",
     [](T_& T) {
       TCellInfo* Cell = T.Grid->Cells(R0, C0);
       Cell->SetCellType(ctCombo);
       for (auto I : {u"one", u"two"}) Cell->GetItems()->Add(I);
     },
     [](T_& T, const Hook& H) {
       T.F2At(R0, C0);
       if (T.Gone()) return;
       T.Grid->OnGetCellData = [H](plat::TObject*, int, int, TCellData*) { H(); };
       plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
     },
     [](T_&) { plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt}); }, Nothing},
    {"CommitByEnter", Nothing,
     [](T_& T, const Hook& H) {
       TypeAndHook(T, [&T, H] {
         T.Grid->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       });
       T.KeyIn(plat::VK_RETURN);
     },
     [](T_& T) { T.Grid->HideEditor(); }, Nothing, true},
    {"CommitByAClickElsewhere", Nothing,
     [](T_& T, const Hook& H) {
       TypeAndHook(T, [&T, H] {
         T.Grid->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       });
       T.ClickAt(0, 0);
     },
     [](T_& T) { T.Grid->HideEditor(); }, Nothing, true},
    {"CommitOfAProgramsColumnMove", Nothing,
     [](T_& T, const Hook& H) {
       TypeAndHook(T, [&T, H] {
         T.Grid->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
         T.Grid->MoveCol(C0, 1, 3);
       });
     },
     [](T_& T) { T.Grid->MoveCol(0, 1, 2); }, Nothing, true},
    {"CommitOfAProgramsColumnHide", Nothing,
     [](T_& T, const Hook& H) {
       TypeAndHook(T, [&T, H] {
         T.Grid->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
         T.Grid->Columns(C0)->SetVisible(false);
       });
     },
     [](T_& T) { T.Grid->Columns(C0)->SetVisible(true); }, Nothing, true},
    // Typing into the open editor: each change flows into the cell and
    // raises OnChange. What the editor held goes with its row; a structure
    // edit closes the editor, and the keys after it start a new edit of
    // the current cell.
    {"TypingChange", [](T_& T) { T.Grid->Cells(R0, C0)->SetText(u""); },
     [](T_& T, const Hook& H) {
       T.F2At(R0, C0);
       if (T.Gone()) return;
       T.Grid->OnChange = [H](plat::TObject*, int, int) { H(); };
       T.TypeIn(Typed);
       T.KeyIn(plat::VK_RETURN);
     },
     [](T_& T) { T.Grid->HideEditor(); }, [](T_& T) { CheckPlaced(T, {{Typed, R0, C0, true}}, false); }},
    // A combo's pick from its list (Alt+Down, Down, Enter).
    {"ComboPickChange", PrepareCombo,
     [](T_& T, const Hook& H) {
       T.F2At(R0, C0);
       if (T.Gone()) return;
       plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
       T.Grid->OnChange = [H](plat::TObject*, int, int) { H(); };
       T.KeyIn(plat::VK_DOWN);
       T.KeyIn(plat::VK_RETURN);
     },
     [](T_& T) { T.Grid->HideEditor(); }, [](T_& T) { CheckPlaced(T, Picked, false); }},
    {"ComboPickSetText", PrepareCombo,
     [](T_& T, const Hook& H) {
       T.F2At(R0, C0);
       if (T.Gone()) return;
       plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
       T.Grid->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       T.KeyIn(plat::VK_DOWN);
       T.KeyIn(plat::VK_RETURN);
     },
     [](T_& T) { T.Grid->HideEditor(); }, [](T_& T) { CheckPlaced(T, Picked, false); }},
    // A day picked from the grid's own calendar under a date cell: the
    // store raises OnChange (whose handler may free the grid), then
    // OnUpdateData; the day lands in the row it was picked for or nowhere.
    {"CalendarPickChange", [](T_& T) { PrepareDate(T, false); },
     [](T_& T, const Hook& H) { PickDay(T, H, false); },
     [](T_& T) { T.Grid->Popups().DropDownPopupCalendar(R0, C0); },
     [](T_& T) { CheckPlaced(T, {{u"2026-03-17", R0, C0}}, false); }},
    // The same, the calendar dropped as a user drops it: a click on the date
    // cell's own button (always shown).
    {"CalendarButtonPickChange", [](T_& T) { PrepareDate(T, true); },
     [](T_& T, const Hook& H) { PickDay(T, H, true); },
     [](T_& T) { T.Grid->Popups().DropDownPopupCalendar(R0, C0); },
     [](T_& T) { CheckPlaced(T, {{u"2026-03-17", R0, C0}}, false); }},
    // A rich-text cell's commit by a click elsewhere: OnUpdateData, then
    // OnAfterEdit.
    {"RichCommitUpdateData", [](T_& T) { T.Grid->Cells(R0, C0)->SetCellType(ctRichEdit); },
     [](T_& T, const Hook& H) {
       TypeAndHook(T, [&T, H] { T.Grid->OnUpdateData = [H](plat::TObject*, int, int) { H(); }; });
       T.ClickAt(0, 0);
     },
     [](T_& T) { T.Grid->HideEditor(); }, [](T_& T) { CheckPlaced(T, {{Typed, R0, C0, true}}, false); }},
};

VELT_OPERATION_TABLE(OperationTableEditorTest, EditorCases);

}  // namespace
}  // namespace velt::testing
