// Every event the grid raises during input, commit, sorting, filtering and
// painting, each met by a hostile handler (one that deletes the row, clears
// the grid, releases the form, deletes the grid, pumps messages, moves the
// current cell, changes the cell's type or opens another editor), driven through real clicks and keys. None
// may crash (the suite runs under the address sanitizer in CI) and the grid
// stays usable afterwards.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "grid_panels/PanelFixture.h"
#include "grid/VeltColumn.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceSpinEditor.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "support/HostileAction.h"

namespace velt::testing {
namespace event_table {

// The table's actions are the shared ones (support/HostileAction.h).

class EventTableTest;

// One row of the table: how the cell under test is prepared, which event
// gets the hostile handler, and the user input that raises it.
struct TEventCase {
  // Becomes the first half of the test's name through CaseName, so it has to be unique in the
  // table and hold letters and digits alone: GoogleTest refuses other characters.
  const char* Name;
  // Runs before Hook, so the changes of cells and options it makes do not meet the hostile handler
  // and cannot use up its single strike.
  std::function<void(EventTableTest&)> Prepare;
  // Gets the callback to hang on the event. A handler whose event names no row or no column passes
  // -1 for it, and Strike puts R0 or C0 in its place. Some cases leave this empty and hang their
  // handler in Drive instead.
  std::function<void(EventTableTest&, std::function<void(int, int)>)> Hook;
  // By any step in here the grid or the form may have gone. The fixture's own wrappers test for
  // that; a direct use of Grid, Top, Left or Centre after some input has to test Gone first.
  std::function<void(EventTableTest&)> Drive;
};

// (2, 1) lies apart from (1, 0), the cell in which Run types at the end.
constexpr int R0 = 2, C0 = 1;  // the cell under test

// The parameter pairs an index into Cases with a hostile action. The using declarations make
// inherited fixture members public, since the table's lambdas and free functions are not members
// of this class.
class EventTableTest : public PanelFixture, public ::testing::WithParamInterface<std::tuple<int, THostile>> {
 public:
  using PanelFixture::Advance;
  using PanelFixture::Centre;
  using PanelFixture::DoubleClickCell;
  using PanelFixture::Grid;
  using PanelFixture::Option;
  using PanelFixture::Press;
  using PanelFixture::Left;
  using PanelFixture::Resize;
  using PanelFixture::Top;

  // The grid is filled, shown and painted before any handler hangs on it, so a strike comes from
  // the case's own steps and not from the set-up.
  void SetUp() override {
    PanelFixture::SetUp();
    Resize(6, 4);
    // Each row repeats one letter: row 0 holds "a", row 2 holds "c". Column C0 has texts in rows 0
    // to 2 alone, which gives the non-blank filter rows of both kinds.
    for (int R = 0; R < 6; ++R)
      for (int C = 0; C < 4; ++C)
        if (C != C0 || R < 3)  // (3, C0) on have no cell: their text comes from OnGetText
          Grid->Cells(R, C)->SetText(plat::UnicodeString(1, static_cast<char16_t>(u'a' + R)));
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
    // Gone() dereferences this pointer, so none of the guarded input wrappers may be called before
    // this line. The flag stands apart from the form and can still be read once the form is
    // destroyed.
    FormGone = std::make_shared<bool>(false);
    std::shared_ptr<bool> Gone = FormGone;
    // The fixture learns when the form goes, however it goes.
    new TWatch(Form, Gone);
  }
  // Menu and modal answers are cleared on both paths, so that one left over by a case that stopped
  // early does not answer a dialog of the next test.
  void TearDown() override {
    plat::ClearMenuAnswers();
    plat::ClearModalAnswers();
    // The form went with its grid, so the base TearDown is passed over: what is left is to run the
    // pending messages and reset the window system. A grid deleted alone does not come this way,
    // as its form still stands.
    if (*FormGone) {
      plat::HeadlessHost::RunUntilIdle();
      plat::ResetWindowSystem();
      return;
    }
    PanelFixture::TearDown();
  }

  // Input stops once the form has gone, as a user's would.
  bool Gone() const { return *FormGone || !Grid; }
  // Hides the fixture's Key, which has no test of its own. With this a Drive can list its keys one
  // after another, and those after the strike fall away once the grid has gone.
  void Key(plat::WORD Vk) {
    if (!Gone()) PanelFixture::Key(Vk);
  }
  void Type(const plat::UnicodeString& Text) {
    if (!Gone()) PanelFixture::Type(Text);
  }
  // Dialog is called with the filter's dialog form and has to answer it. The cases that choose
  // ftCustom or ftTop10 pass one; ftNonBlanks needs none.
  void ChooseFilter(int ACol, int Kind, std::function<void(plat::TCustomForm*)> Dialog = nullptr) {
    if (!Gone()) PanelFixture::ChooseFilter(ACol, Kind, std::move(Dialog));
  }
  void Shift(plat::WORD Vk, plat::TShiftState S) {
    if (!Gone()) plat::HeadlessHost::KeyPress(Vk, S);
  }
  // The hostile action, once, whatever event calls it; with EveryCall on
  // each call (not inside itself, and at most 60 times: a handler that
  // pumps on every paint would be its own endless loop), a form released
  // on the first call then pumping on every call, so that the form goes in
  // the middle of a later call.
  void Strike(THostile H, int R, int C) {
    // The Striking test stops recursion: an action such as moving the current cell can raise the
    // very event that called it. Everything read here but the grid pointer's target belongs to the
    // fixture, so the test holds after the form has gone too.
    if ((Struck && !EveryCall) || !Grid || Striking || Calls >= 60 || *FormGone) return;
    // Has to be read before Struck is set on the next line, or no call would count as the first.
    const bool First = !Struck;
    // Set before the action runs, so that a nested call of the handler in single-strike mode
    // returns at once, and Run can tell that the event was raised whatever the action destroys.
    Struck = true;
    ++Calls;
    // Covers both the -1 of an event without a row and a row that an earlier strike has removed. A
    // width change of column 1 arrives as (-1, 1) and strikes at (2, 1).
    if (R < 0 || R >= Grid->GetRows()) R = R0;
    if (C < 0 || C >= Grid->GetCols()) C = C0;
    Striking = true;
    // Clears the flag on every way out, an exception included. It refers to a member of the
    // fixture and not of the grid, so it may run after the action has deleted the grid.
    struct TEnd {
      bool& Flag;
      ~TEnd() { Flag = false; }
    } End{Striking};
    // From the second call on, a release turns into a pump: call 1 releases the form, calls 2, 3
    // and so on pump messages, by which the released form is destroyed.
    if (EveryCall && H == THostile::ReleaseForm && !First) H = THostile::PumpMessages;
    // Gone() and Run take a null Grid as the sign that the grid was deleted, so after DeleteGrid
    // the member has to read null.
    StrikeHostile(H, Grid, Form, R, C, R0, C0);
    // H still equals ReleaseForm on the first call alone, because later calls had it rewritten
    // above. The pump therefore follows directly on the release, while the handler is still
    // running.
    if (EveryCall && H == THostile::ReleaseForm) plat::Application->ProcessMessages();
  }
  void ClickAt(int R, int C) {
    if (!Gone()) ClickCell(R, C);
  }
  void AltDown() { Shift(plat::VK_DOWN, plat::TShiftState{plat::ssAlt}); }
  // The second that passes between click and F2 sets the two apart as separate inputs. The
  // messages are run at the end, so a case goes on with the editor open, unless the strike has
  // already fallen.
  void F2At(int R, int C) {
    ClickAt(R, C);
    Advance(1000);
    Key(plat::VK_F2);
    plat::HeadlessHost::RunUntilIdle();
  }
  // A border drag in a heading band: from Edge to Edge + 20 along the band.
  void DragBorder(plat::TWinControl* Band, plat::TPoint Edge, bool Across) {
    // Gone is tested again after the press and after the move, because either can raise the hooked
    // event, and Band is one of the grid's heading controls and goes with it.
    if (Gone()) return;
    // Across drags along a column heading, otherwise down a row heading. With Edge at (99, 8),
    // Across ends at (119, 8); without it the drag ends at (99, 28).
    const plat::TPoint To = Across ? plat::TPoint(Edge.X + 20, Edge.Y) : plat::TPoint(Edge.X, Edge.Y + 20);
    plat::HeadlessHost::MouseDown(Band, Edge.X, Edge.Y);
    if (Gone()) return;
    plat::HeadlessHost::MouseMove(Band, To.X, To.Y);
    if (Gone()) return;
    plat::HeadlessHost::MouseUp(Band, To.X, To.Y);
  }
  // The body of the table's test.
  void Run();
  // Painting waits for the message loop: Invalidate marks the grid, and the handlers for drawing
  // and cell data are called while the loop runs to idle.
  void Repaint() {
    if (Gone()) return;
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }

  // Null until SetUp makes it; true once the form has been destroyed.
  std::shared_ptr<bool> FormGone;
  // Stays true once set. Run fails a case whose grid survived without a strike, since such a case
  // has tested nothing.
  bool Struck = false;
  // EveryCall is the mode, set once by the derived fixture; Striking is true just while an action
  // runs.
  bool EveryCall = false, Striking = false;
  // Counts the strikes carried out, not the handler's calls. It matters under EveryCall alone, as
  // otherwise Strike stops after one.
  int Calls = 0;
};

using Hook = std::function<void(int, int)>;

// Nothing to prepare: the text cell that SetUp filled will do.
void EditCell(EventTableTest&) {}
// The integer 7 gives the spin keys a value to step from: two Up keys make it 8 and then 9, unless
// the strike changes the cell in between.
void SpinCell(EventTableTest& T) {
  TCellInfo* Cell = T.Grid->Cells(R0, C0);
  Cell->SetCellType(ctSpinEdit);
  Cell->SetValueType(vtInteger);
  Cell->SetText(u"7");
}

// A row's index is its test parameter, and both instantiations below run over the whole table, so
// a new row adds twelve tests: eight with a single strike and four with a strike on every call. A
// handler hung on a new event also has to be taken off in Run. The handlers capture H by value, as
// they stay on the grid after Hook has returned.
const TEventCase Cases[] = {
    {"ChangeWhileTyping", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       T.Key(plat::VK_RETURN);
     }},
    {"SetTextByEnter", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnSetText = [H](plat::TObject*, int R, int C, plat::UnicodeString&) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       T.Key(plat::VK_RETURN);
     }},
    {"SetTextByClickElsewhere", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnSetText = [H](plat::TObject*, int R, int C, plat::UnicodeString&) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       // The click goes to a different row and column, so the text is committed by leaving the
       // cell and not by a key.
       T.ClickAt(4, 2);
     }},
    {"SetTextByTab", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnSetText = [H](plat::TObject*, int R, int C, plat::UnicodeString&) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       T.Key(plat::VK_TAB);
     }},
    {"UpdateData", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnUpdateData = [H](plat::TObject*, int R, int C) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"=1+2");
       T.Key(plat::VK_RETURN);
     }},
    {"AfterEdit", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnAfterEdit = [H](plat::TObject*, int R, int C) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       T.Key(plat::VK_RETURN);
     }},
    {"BeforeEdit", EditCell, [](EventTableTest& T, Hook H) {
       // The case is called BeforeEdit, but the event it tests is OnShowEditor. F2 can raise it,
       // so the strike may fall before any text has been typed.
       T.Grid->OnShowEditor = [H](plat::TObject*, int R, int C) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       T.Key(plat::VK_RETURN);
     }},
    {"BeforeEnterCell", EditCell, [](EventTableTest& T, Hook H) {
       // The bool& is left as it came: the handler does not refuse the move, and what is tested is
       // the action alone. The other handlers with such a parameter leave it alone too.
       T.Grid->OnBeforeEnterCell = [H](plat::TObject*, int R, int C, bool&) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Key(plat::VK_DOWN);
       T.Type(u"q");
     }},
    {"AfterEnterCell", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnAfterEnterCell = [H](plat::TObject*, int R, int C) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.ClickAt(3, 2);
       T.Type(u"q");
     }},
    {"LeaveCellOnAProgramsMove", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnLeaveCell = [H](plat::TObject*, int R, int C) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       // The move is made by the program while the editor still holds "xy". It touches Grid
       // directly, past the guarded wrappers, hence the test of its own.
       if (!T.Gone()) T.Grid->SetRow(5);
       T.Type(u"z");
     }},
    {"CheckBoxClick", [](EventTableTest& T) { T.Grid->Cells(R0, C0)->SetCellType(ctCheckBox); },
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       // Sets the two clicks on the same cell apart, so that they are not taken for a double
       // click.
       T.Advance(1000);
       T.ClickAt(R0, C0);
     }},
    {"CheckBoxKey", [](EventTableTest& T) {
       // Enter is not to move to another cell here, so that the key is left to the check box.
       T.Grid->SetMoveDirEnter(mdNone);
       T.Grid->Cells(R0, C0)->SetCellType(ctCheckBox);
     },
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Key(plat::VK_RETURN);
     }},
    {"RadioKey", [](EventTableTest& T) {
       TCellInfo* Cell = T.Grid->Cells(R0, C0);
       Cell->SetCellType(ctRadioButton);
       // Three items leave room for both Down keys of the drive to change the choice.
       Cell->GetItems()->SetText(u"x\r\ny\r\nz");
     },
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Key(plat::VK_DOWN);
       T.Key(plat::VK_DOWN);
     }},
    {"SpinKey", SpinCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Key(plat::VK_UP);
       T.Key(plat::VK_UP);
       T.Key(plat::VK_RETURN);
     }},
    {"SpinKeyUnderAlwaysShowEditor", [](EventTableTest& T) {
       // With this option the click alone brings up the editor, so the drive has no F2. The option
       // stays on until Run turns it off ahead of its final check.
       T.Option(vgoAlwaysShowEditor, true);
       SpinCell(T);
     },
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Key(plat::VK_UP);
       T.Key(plat::VK_UP);
       T.Type(u"1");
     }},
    {"SpinButton", SpinCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       if (T.Gone()) return;
       // The strike may have left no editor, or one of another kind. The cast then yields null and
       // the press is left out; if nothing struck before, Run reports that the event was never
       // raised.
       if (auto* E = dynamic_cast<TInplaceSpinEditor*>(T.Grid->GetEditor())) {
         plat::TRect B = E->ButtonRect();
         plat::HeadlessHost::MouseDown(E, B.Left + 3, B.Top + 2);
         T.Advance(600);
         if (T.Gone()) return;  // the editor went with the grid
         plat::HeadlessHost::MouseUp(E, B.Left + 3, B.Top + 2);
       }
     }},
    {"PickList", [](EventTableTest& T) {
       TCellInfo* Cell = T.Grid->Cells(R0, C0);
       Cell->SetCellType(ctCombo);
       for (auto I : {u"one", u"two", u"three"}) Cell->GetItems()->Add(I);
     },
     [](EventTableTest& T, Hook H) {
       T.Grid->OnSetText = [H](plat::TObject*, int R, int C, plat::UnicodeString&) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       // Alt+Down drops the list, Down moves in it and Enter takes the item, which commits its
       // text through OnSetText.
       T.AltDown();
       T.Key(plat::VK_DOWN);
       T.Key(plat::VK_RETURN);
     }},
    {"Calendar", [](EventTableTest& T) {
       TCellInfo* Cell = T.Grid->Cells(R0, C0);
       Cell->SetCellType(ctDate);
       // The date is in the same month as the day clicked below, so DayRect is asked for a day the
       // calendar shows, and it is another day (5 against 17), so that the pick changes the text.
       Cell->SetText(u"2026-03-05");
     },
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       if (T.Gone()) return;
       auto* E = dynamic_cast<TInplaceEditorList*>(T.Grid->GetEditor());
       if (!E) return;
       T.AltDown();
       if (T.Gone()) return;
       TPopupMonthCalendar* Cal = E->GetMonthCalendar();
       // The drop-down may not be open, and DayRect would then give no place to click. Leaving
       // early hides nothing: without a strike Run fails the case.
       if (!Cal || !E->GetListVisible()) return;
       plat::TRect D = Cal->DayRect(plat::EncodeDate(2026, 3, 17));
       plat::HeadlessHost::Click(Cal, D.Left + 3, D.Top + 3);
     }},
    {"ButtonClick", [](EventTableTest& T) { T.Grid->Cells(R0, C0)->SetCellType(ctButton); },
     [](EventTableTest& T, Hook H) { T.Grid->OnButtonClick = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Shift(plat::VK_RETURN, plat::TShiftState{plat::ssCtrl});
       T.Type(u"z");
     }},
    {"Sort", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnSorted = [H](plat::TObject*, int C) { H(R0, C); }; },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       // The title is clicked with "xy" still in the open editor, so the sort has an unfinished
       // edit to deal with. The heading is asked for its rectangle after the typing, hence the
       // test before it.
       if (T.Gone()) return;
       plat::TRect R = T.Top()->TopCellRect(C0);
       plat::HeadlessHost::Click(T.Top(), (R.Left + R.Right) / 2 - 8, R.Height() / 2);
     }},
    {"Filtered", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnFiltered = [H](plat::TObject*) { H(R0, C0); }; },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       // As with the sort, the filter is chosen while an edit is open.
       T.ChooseFilter(C0, ftNonBlanks);
     }},
    {"FilteredThroughCustomDialog", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnFiltered = [H](plat::TObject*) { H(R0, C0); }; },
     [](EventTableTest& T) {
       T.ChooseFilter(C0, ftCustom, [](plat::TCustomForm* F) { EventTableTest::Press(F, true); });
     }},
    {"InsideTheCustomFilterDialog", EditCell, [](EventTableTest&, Hook) {},
     [](EventTableTest& T) {
       T.ChooseFilter(C0, ftCustom, [&T](plat::TCustomForm* F) {
         // The strike comes from inside the modal dialog and not from an event, which is why Hook
         // is empty and the action is read from the test's parameter.
         T.Strike(std::get<1>(T.GetParam()), R0, C0);
         // The dialog is answered even when the grid or its form has just gone: ChooseFilter is
         // still waiting for its modal loop to end.
         EventTableTest::Press(F, true);
       });
     }},
    {"InsideTheTopTenDialog", EditCell, [](EventTableTest&, Hook) {},
     [](EventTableTest& T) {
       T.ChooseFilter(C0, ftTop10, [&T](plat::TCustomForm* F) {
         // The same strike, with the top-ten dialog open in place of the custom one.
         T.Strike(std::get<1>(T.GetParam()), R0, C0);
         EventTableTest::Press(F, true);
       });
     }},
    {"GetTextWhileFiltering", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnGetText = [H](plat::TObject*, int R, int C, plat::UnicodeString&) { H(R, C); };
     },
     [](EventTableTest& T) { T.ChooseFilter(C0, ftNonBlanks); }},
    {"GetTextWhilePainting", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnGetText = [H](plat::TObject*, int R, int C, plat::UnicodeString&) { H(R, C); };
     },
     [](EventTableTest& T) { T.Repaint(); }},
    {"GetCellDataWhilePainting", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnGetCellData = [H](plat::TObject*, int R, int C, TCellData*) { H(R, C); };
     },
     [](EventTableTest& T) { T.Repaint(); }},
    {"DrawCellWhilePainting", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnDrawCell = [H](plat::TObject*, int R, int C, plat::TCanvas*, const plat::TRect&, bool&) { H(R, C); };
     },
     [](EventTableTest& T) { T.Repaint(); }},
    // Events the grid raises outside its tabled operations: a handler that
    // deletes the grid (or does anything else) ends them without a touch.
    {"GetReadOnlyWhileTyping", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnGetReadOnly = [H](plat::TObject*, int R, int C, bool&) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Advance(1000);
       T.Type(u"z");
       T.Key(plat::VK_RETURN);
     }},
    {"SetCursorOnAMouseMove", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnSetCursor = [H](plat::TObject*, int R, int C, const plat::TRect&, int, int, plat::TCursor&) { H(R, C); };
     },
     [](EventTableTest& T) {
       for (int Step = 0; Step < 3 && !T.Gone(); ++Step) {
         // The centre is worked out anew for each move, since the action may have changed the
         // layout. Step shifts the pointer by one pixel, so that each message is a real movement.
         const plat::TPoint P = T.Centre(R0, C0);
         plat::HeadlessHost::MouseMove(T.Grid, P.X + Step, P.Y);
       }
     }},
    {"LeftTopChangeOnAWheelScroll", [](EventTableTest& T) { T.Resize(40, 4); },
     [](EventTableTest& T, Hook H) { T.Grid->OnLeftTopChange = [H](plat::TObject*) { H(-1, -1); }; },
     [](EventTableTest& T) {
       // Three notches down and back up: the view ends where it began.
       for (int Notch : {-1, -1, -1, 1, 1, 1}) {
         // A notch can raise the event and delete the grid, so the test stands inside the loop,
         // before each use of T.Grid.
         if (T.Gone()) return;
         plat::HeadlessHost::Wheel(T.Grid, 300, 200, Notch);
       }
     }},
    // A program's scroll to the edge: the bar moves, then the view follows.
    {"LeftTopChangeOnAProgramsScrollToTheEdge", [](EventTableTest& T) { T.Resize(40, 30); },
     [](EventTableTest& T, Hook H) { T.Grid->OnLeftTopChange = [H](plat::TObject*) { H(-1, -1); }; },
     [](EventTableTest& T) {
       // -1 leaves that direction alone: down to row 25, right to column 20, then back to row 0
       // and column 0, where Run's click finds its cell in view.
       for (auto [Row, Col] : {std::pair{25, -1}, std::pair{-1, 20}, std::pair{0, -1}, std::pair{-1, 0}}) {
         if (T.Gone()) return;
         // The action may have removed rows since the last step. With 40 rows 25 stands; with 10
         // left, row 9 is asked for.
         if (Row >= 0) T.Grid->SetTopRow(std::min(Row, T.Grid->GetRows() - 1));
         // SetTopRow itself can raise the event, so the grid may be gone between these two calls.
         if (T.Gone()) return;
         if (Col >= 0) T.Grid->SetLeftCol(std::min(Col, T.Grid->GetCols() - 1));
         plat::HeadlessHost::RunUntilIdle();
       }
     }},
    // The end of an update block lays out the heights changed inside it:
    // the rows above the view grown, another row shows at its top.
    {"LeftTopChangeAtTheEndOfAnUpdate",
     [](EventTableTest& T) {
       T.Resize(40, 4);
       // Scrolled in Prepare, before the handler is hung, so this change of the top row does not
       // strike.
       T.Grid->SetTopRow(20);
       plat::HeadlessHost::RunUntilIdle();
     },
     [](EventTableTest& T, Hook H) { T.Grid->OnLeftTopChange = [H](plat::TObject*) { H(-1, -1); }; },
     [](EventTableTest& T) {
       if (T.Gone()) return;
       T.Grid->BeginUpdate();
       // Rows 0 to 19 all lie above the top row 20, so their new heights move what is in view
       // without changing a visible row.
       for (int R = 0; R < 20; ++R) T.Grid->SetRowHeight(R, 45);
       T.Grid->EndUpdate();
       // Back to the top, quietly, for the check's click.
       if (T.Gone()) return;
       T.Grid->OnLeftTopChange = nullptr;
       T.Grid->SetTopRow(0);
     }},
    {"ColWidthChangedOnABorderDrag", [](EventTableTest& T) { T.Option(vgoColSizing, true); },
     [](EventTableTest& T, Hook H) { T.Grid->OnColWidthChanged = [H](plat::TObject*, int C) { H(-1, C); }; },
     [](EventTableTest& T) { T.DragBorder(T.Top(), plat::TPoint(T.Top()->TopCellRect(C0).Right - 1, 8), true); }},
    {"RowHeightChangedOnABorderDrag", [](EventTableTest& T) { T.Option(vgoRowSizing, true); },
     [](EventTableTest& T, Hook H) { T.Grid->OnRowHeightChanged = [H](plat::TObject*, int R) { H(R, -1); }; },
     [](EventTableTest& T) { T.DragBorder(T.Left(), plat::TPoint(8, T.Left()->LeftCellRect(R0).Bottom - 1), false); }},
    {"DrawTitleOnARepaint", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnDrawTitle = [H](plat::TObject*, plat::TCanvas*, const plat::TRect&) { H(-1, -1); };
     },
     [](EventTableTest& T) {
       T.Repaint();
       if (T.Gone()) return;
       // Repaint marks the grid alone. The two heading bands are controls of their own and are
       // marked separately, after a test that the first painting has not ended the grid.
       T.Top()->Invalidate();
       T.Left()->Invalidate();
       plat::HeadlessHost::RunUntilIdle();
     }},
    // The Delete key empties a selection: OnGetReadOnly asks for each cell.
    {"GetReadOnlyOnTheDeleteKey", [](EventTableTest& T) { T.Option(vgoMultiSelect, true); },
     [](EventTableTest&, Hook) {},
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       if (T.Gone()) return;
       // Rows 2 and 3 by columns 0 to 2, six positions, so under EveryCall later questions come
       // after the grid has been changed by earlier ones. (3, 1) among them has no cell.
       T.Grid->SelectCells(R0, 0, R0 + 1, 2);
       // Hung after the click and the selection: either might ask for read-only too and use up the
       // single strike before the Delete key is pressed.
       T.Grid->OnGetReadOnly = [&T](plat::TObject*, int R, int C, bool&) {
         T.Strike(std::get<1>(T.GetParam()), R, C);
       };
       T.Key(plat::VK_DELETE);
     }},
    {"BeforeColumnWidthChangeOnABorderDrag", [](EventTableTest& T) { T.Option(vgoColSizing, true); },
     [](EventTableTest& T, Hook H) {
       // The Before event comes while the drag is still going on, so DragBorder's tests between
       // press, move and release matter here.
       T.Grid->OnBeforeColumnWidthChange = [H](plat::TObject*, int C, bool&) { H(-1, C); };
     },
     [](EventTableTest& T) { T.DragBorder(T.Top(), plat::TPoint(T.Top()->TopCellRect(C0).Right - 1, 8), true); }},
    {"BeforeRowHeightChangeOnABorderDrag", [](EventTableTest& T) { T.Option(vgoRowSizing, true); },
     [](EventTableTest& T, Hook H) {
       T.Grid->OnBeforeRowHeightChange = [H](plat::TObject*, int R, bool&) { H(R, -1); };
     },
     [](EventTableTest& T) { T.DragBorder(T.Left(), plat::TPoint(8, T.Left()->LeftCellRect(R0).Bottom - 1), false); }},
    {"ClickColumnTitle", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnClickColumnTitle = [H](plat::TObject*, int C) { H(-1, C); }; },
     [](EventTableTest& T) {
       if (T.Gone()) return;
       const plat::TRect R = T.Top()->TopCellRect(C0);
       plat::HeadlessHost::Click(T.Top(), (R.Left + R.Right) / 2, R.Top + R.Height() / 2);
     }},
    {"ClickRowTitle", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnClickRowTitle = [H](plat::TObject*, int R) { H(R, -1); }; },
     [](EventTableTest& T) {
       if (T.Gone()) return;
       const plat::TRect R = T.Left()->LeftCellRect(R0);
       plat::HeadlessHost::Click(T.Left(), R.Left + R.Width() / 2, (R.Top + R.Bottom) / 2);
     }},
    // A program's moves: the handlers run once the move is done.
    {"RowMovedOnAProgramsMove", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnRowMoved = [H](plat::TObject*, int R) { H(R, -1); }; },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       // The move happens around a current cell set by the click, and the typing after it shows
       // that the grid still takes input once the handler has run.
       if (!T.Gone()) T.Grid->MoveRow(1, 2, 4);
       T.Type(u"q");
     }},
    {"ColMovedOnAProgramsMove", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnColMoved = [H](plat::TObject*, int C) { H(-1, C); }; },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       if (!T.Gone()) T.Grid->MoveCol(0, 1, 2);
       T.Type(u"q");
     }},
    // The grid's inherited control events.
    {"KeyDown", EditCell,
     [](EventTableTest& T, Hook H) {
       // Key events carry no cell, so Strike aims at (R0, C0). The key is passed on unchanged, and
       // the grid goes on to handle it after the action.
       T.Grid->OnKeyDown = [H](plat::TObject*, plat::WORD&, plat::TShiftState) { H(-1, -1); };
     },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Key(plat::VK_DOWN);
       T.Type(u"q");
     }},
    {"KeyPress", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnKeyPress = [H](plat::TObject*, plat::WideChar&) { H(-1, -1); }; },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Advance(1000);
       T.Type(u"qr");
       T.Key(plat::VK_RETURN);
     }},
    {"MouseDown", EditCell,
     [](EventTableTest& T, Hook H) {
       T.Grid->OnMouseDown = [H](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) { H(-1, -1); };
     },
     [](EventTableTest& T) {
       T.ClickAt(R0, C0);
       T.Type(u"q");
     }},
    {"DblClick", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnDblClick = [H](plat::TObject*) { H(-1, -1); }; },
     [](EventTableTest& T) {
       if (T.Gone()) return;
       T.DoubleClickCell(R0, C0);
       T.Type(u"q");
     }},
    // The press of a spin button drawn in the cell (no editor open): its
    // first step stores the value at once.
    {"ChangeFromTheSpinButtonInTheCell", [](EventTableTest& T) {
       T.Option(vgoAlwaysShowButton, true);
       SpinCell(T);
     },
     [](EventTableTest& T, Hook H) { T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); }; },
     [](EventTableTest& T) {
       // Makes the cell below current, so that no editor lies over the spin cell and the press
       // meets the button drawn in it.
       T.ClickAt(R0 + 1, C0);
       if (T.Gone()) return;
       const plat::TRect R = T.Grid->CellRect(R0, C0);
       // Four pixels in from the right edge and three down from the top, which falls on the drawn
       // button. It is held for 300 before the release.
       plat::HeadlessHost::MouseDown(T.Grid, R.Right - 4, R.Top + 3);
       if (T.Gone()) return;
       T.Advance(300);
       if (!T.Gone()) plat::HeadlessHost::MouseUp(T.Grid, R.Right - 4, R.Top + 3);
     }},
    // The hint's text of the cell under a moving pointer.
    {"GetCellDataForTheHintOnAMouseMove", [](EventTableTest& T) { T.Grid->Cells(R0, C0)->SetHint(u"tip"); },
     [](EventTableTest&, Hook) {},
     [](EventTableTest& T) {
       // Calls Strike directly with the action from the test's parameter, so Hook has nothing to
       // do.
       T.Grid->OnGetCellData = [&T](plat::TObject*, int R, int C, TCellData*) {
         T.Strike(std::get<1>(T.GetParam()), R, C);
       };
       for (int Step = 0; Step < 3 && !T.Gone(); ++Step) {
         const plat::TPoint P = T.Centre(R0, C0);
         plat::HeadlessHost::MouseMove(T.Grid, P.X + Step, P.Y);
       }
     }},
    // A selection dragged below the grid scrolls it on the timer.
    {"LeftTopChangeFromTheAutoScrollTimer", [](EventTableTest& T) {
       T.Resize(40, 4);
       T.Option(vgoMultiSelect, true);
     },
     [](EventTableTest& T, Hook H) { T.Grid->OnLeftTopChange = [H](plat::TObject*) { H(-1, -1); }; },
     [](EventTableTest& T) {
       const plat::TPoint P = T.Centre(1, 1);
       plat::HeadlessHost::MouseDown(T.Grid, P.X, P.Y);
       if (T.Gone()) return;
       plat::HeadlessHost::MouseMove(T.Grid, P.X, T.Grid->GetClientHeight() + 30);
       // Ten steps of 100 give the timer time to fire more than once. Step % 2 * 5 swings the
       // pointer between P.X and P.X + 5, so that each step is a real movement, and the client
       // height is read anew each time.
       for (int Step = 0; Step < 10 && !T.Gone(); ++Step) {
         T.Advance(100);
         if (!T.Gone()) plat::HeadlessHost::MouseMove(T.Grid, P.X + Step % 2 * 5, T.Grid->GetClientHeight() + 30);
       }
       if (!T.Gone()) plat::HeadlessHost::MouseUp(T.Grid, P.X, T.Grid->GetClientHeight() + 30);
       // Back to the top, where the grid's check clicks.
       if (!T.Gone() && T.Grid->GetEditorMode()) T.Key(plat::VK_ESCAPE);
       // Ctrl+Home goes to the grid's first cell. An open editor would keep the key for its own
       // text, which is why Escape comes first.
       T.Shift(plat::VK_HOME, plat::TShiftState{plat::ssCtrl});
     }},
    // An owner-drawn pick list of variable height measures its items when
    // F2 opens the editor.
    {"MeasureComboItemOnF2", [](EventTableTest& T) {
       TCellInfo* Cell = T.Grid->Cells(R0, C0);
       Cell->SetCellType(ctCombo);
       for (auto I : {u"one", u"two", u"three"}) Cell->GetItems()->Add(I);
       // Draws nothing: the case needs a draw handler to be set, but what it tests is the
       // measuring.
       T.Grid->OnDrawComboItem = [](plat::TWinControl*, int, plat::TRect, plat::TOwnerDrawState) {};
     },
     [](EventTableTest& T, Hook H) {
       T.Grid->OnMeasureComboItem = [H](plat::TWinControl*, int, int& Height) {
         // The height is given before the strike, so that nothing is written through the reference
         // after the action, which may have destroyed what it refers to.
         Height = 16;
         H(R0, C0);
       };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.AltDown();
       T.Key(plat::VK_DOWN);
       T.Key(plat::VK_RETURN);
     }},
    // Down and Tab commit the open editor and enter the next cell.
    {"AfterEnterCellOnDownWhileEditing", EditCell, [](EventTableTest&, Hook) {},
     [](EventTableTest& T) {
       // Typing opens the editor: Down then leaves it for the cell below.
       T.ClickAt(R0, C0);
       T.Advance(1000);
       T.Type(u"xy");
       if (T.Gone()) return;
       // Hung after the first click and the typing: entering (R0, C0) raises this event as well
       // and would use up the single strike before the Down key.
       T.Grid->OnAfterEnterCell = [&T](plat::TObject*, int R, int C) { T.Strike(std::get<1>(T.GetParam()), R, C); };
       T.Key(plat::VK_DOWN);
       T.Type(u"q");
     }},
    {"AfterEnterCellOnTabWhileEditing", EditCell, [](EventTableTest&, Hook) {},
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"xy");
       if (T.Gone()) return;
       // Hung late for the same reason, here with an editor opened by F2 and left by Tab.
       T.Grid->OnAfterEnterCell = [&T](plat::TObject*, int R, int C) { T.Strike(std::get<1>(T.GetParam()), R, C); };
       T.Key(plat::VK_TAB);
       T.Type(u"q");
     }},
    {"BeforeFilterFromTheDropDown", EditCell,
     [](EventTableTest& T, Hook H) { T.Grid->OnBeforeFilter = [H](plat::TObject*, bool&) { H(R0, C0); }; },
     [](EventTableTest& T) { T.ChooseFilter(C0, ftNonBlanks); }},
    {"ChangeWhileTypingInTwoCells", EditCell, [](EventTableTest& T, Hook H) {
       T.Grid->OnChange = [H](plat::TObject*, int R, int C) { H(R, C); };
     },
     [](EventTableTest& T) {
       T.F2At(R0, C0);
       T.Type(u"1");
       // Leaves the first cell with "1" typed and goes to (3, 1), which SetUp left without a cell.
       // The second text is then given up with Escape, so both ways out of an editor are met under
       // the same handler.
       T.ClickAt(R0 + 1, C0);
       T.Type(u"2");
       T.Key(plat::VK_ESCAPE);
     }},
};

// The same body serves both fixtures; they differ in the EveryCall flag and in the actions they
// are run with.
TEST_P(EventTableTest, AHostileHandlerNeitherCrashesNorLeavesTheGridUnusable) { Run(); }

// The same with the hostile action on every call of the handler.
class EventTableEveryCallTest : public EventTableTest {
 protected:
  void SetUp() override {
    EventTableTest::SetUp();
    // May follow the base SetUp, because no handler hangs on the grid until Run.
    EveryCall = true;
  }
};

TEST_P(EventTableEveryCallTest, AHostileHandlerOnEveryCallNeitherCrashesNorLeavesTheGridUnusable) {
  Run();
}

// Prepares, hooks and drives one case, then sorts out how it ended: the grid deleted, the form
// gone, or the grid still there, in which case it has to be consistent and take a new text.
void EventTableTest::Run() {
  const TEventCase& Case = Cases[std::get<0>(GetParam())];
  const THostile Hostile = std::get<1>(GetParam());
  Case.Prepare(*this);
  // DeleteGrid frees the grid together with its handlers, so this closure may be destroyed while
  // it runs. Nothing in it follows the call to Strike, and Strike works on its own arguments and
  // on the fixture, both of which outlive the grid.
  Case.Hook(*this, [this, Hostile](int R, int C) { Strike(Hostile, R, C); });
  Case.Drive(*this);
  // A released form is destroyed only when messages run, so the outcome cannot be read before
  // this.
  plat::HeadlessHost::RunUntilIdle();
  if (!Grid) {
    // Deleted inside its own handler: the event's operation ended without
    // touching it, and the form stands without it.
    EXPECT_EQ(Hostile, THostile::DeleteGrid);
    // Deleting the grid must not take the form along, and the form's list of controls must have
    // let go of it.
    EXPECT_FALSE(*FormGone);
    EXPECT_EQ(Form->GetControlCount(), 0);
    return;
  }
  // Tested before anything is read through Grid, since the grid goes with its form and the pointer
  // may no longer lead to one.
  if (*FormGone) {
    EXPECT_EQ(Hostile, THostile::ReleaseForm);
    return;
  }
  // The grid goes on: the handlers are quiet now, and a click, typing and
  // Enter store a text in the cell clicked.
  EXPECT_TRUE(Struck) << Case.Name << " never raised its event";
  // The current cell is one of the grid's, or none.
  const int Row = Grid->ViewState().Row(), Col = Grid->ViewState().Col();
  // Catches a current cell left behind by deletions: with 5 rows, row 4 passes and row 5 fails. A
  // -1 in either direction counts as no current cell.
  EXPECT_TRUE((Row == -1 || Col == -1) || (Row < Grid->GetRows() && Col < Grid->GetCols()))
      << "current cell (" << Row << ", " << Col << ") outside " << Grid->GetRows() << " x " << Grid->GetCols();
  // Every event that a case hangs its strike on has to be in this list, those hung in Drive
  // included. One left on would strike again during the check below in every-call mode.
  Grid->OnChange = nullptr;
  Grid->OnSetText = nullptr;
  Grid->OnUpdateData = nullptr;
  Grid->OnAfterEdit = nullptr;
  Grid->OnShowEditor = nullptr;
  Grid->OnBeforeEnterCell = nullptr;
  Grid->OnAfterEnterCell = nullptr;
  Grid->OnLeaveCell = nullptr;
  Grid->OnButtonClick = nullptr;
  Grid->OnSorted = nullptr;
  Grid->OnFiltered = nullptr;
  Grid->OnGetText = nullptr;
  Grid->OnGetCellData = nullptr;
  Grid->OnDrawCell = nullptr;
  Grid->OnGetReadOnly = nullptr;
  Grid->OnSetCursor = nullptr;
  Grid->OnLeftTopChange = nullptr;
  Grid->OnColWidthChanged = nullptr;
  Grid->OnRowHeightChanged = nullptr;
  Grid->OnDrawTitle = nullptr;
  Grid->OnBeforeColumnWidthChange = nullptr;
  Grid->OnBeforeRowHeightChange = nullptr;
  Grid->OnClickColumnTitle = nullptr;
  Grid->OnClickRowTitle = nullptr;
  Grid->OnRowMoved = nullptr;
  Grid->OnColMoved = nullptr;
  Grid->OnKeyDown = nullptr;
  Grid->OnKeyPress = nullptr;
  Grid->OnMouseDown = nullptr;
  Grid->OnDblClick = nullptr;
  Grid->OnBeforeFilter = nullptr;
  Grid->OnMeasureComboItem = nullptr;
  // Turned off before Escape, as the option would otherwise keep an editor on the current cell.
  // Escape then drops any text that the case or its action left unfinished.
  Option(vgoAlwaysShowEditor, false);
  if (Grid->GetEditorMode()) Key(plat::VK_ESCAPE);
  // Cleared or deleted rows are made up again, and a larger grid keeps its size: 5 x 4 becomes 6 x
  // 4, while 39 x 4 is left as it is.
  if (Grid->GetRows() < 6 || Grid->GetCols() < 4) Resize(std::max(Grid->GetRows(), 6), std::max(Grid->GetCols(), 4));
  // Takes back the filters that cases set, so that row 1 is not hidden from the click. DoFilter
  // then applies both columns together.
  Grid->Columns(0)->FilterType = ftAll;
  Grid->Columns(C0)->FilterType = ftAll;
  Grid->DoFilter();
  // The action may have changed cell types or shifted rows, so the cell is made a plain edit cell
  // again before text is typed into it.
  Grid->Cells(1, 0)->SetCellType(ctEdit);
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(1, 0);
  Advance(1000);
  Type(u"ok");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  // The text must be exactly "ok": typing on a clicked cell replaces what it held, so a leftover
  // letter in front or behind means that the edit went wrong.
  EXPECT_EQ(Grid->Cells(1, 0)->GetText(), u"ok") << Case.Name << " / " << HostileName(Hostile);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, THostile>>& Info) {
  // Joins case and action, as in PickList_ followed by the action's name, so a failing test can be
  // picked out by name and not by its index.
  return std::string(Cases[std::get<0>(Info.param)].Name) + "_" + HostileName(std::get<1>(Info.param));
}

// Repeats four of the eight actions. DeleteGrid would gain nothing from repetition, as Strike
// returns at once when Grid is null.
INSTANTIATE_TEST_SUITE_P(Events, EventTableEveryCallTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                                            ::testing::Values(THostile::DeleteCurrentRow, THostile::ReleaseForm,
                                                              THostile::MoveCurrent, THostile::PumpMessages)),
                         CaseName);

// Runs each case once with each of the eight actions. The range is taken from the table's size, so
// new rows are picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Events, EventTableTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                                            ::testing::Values(THostile::DeleteCurrentRow, THostile::ClearGrid,
                                                              THostile::ReleaseForm, THostile::MoveCurrent,
                                                              THostile::ChangeType, THostile::OpenEditor,
                                                              THostile::DeleteGrid, THostile::PumpMessages)),
                         CaseName);

}  // namespace event_table
}  // namespace velt::testing
