// The modal loop: what it refuses, what it takes from the other windows
// while it runs (their enabled state, the activation, the focus, the
// focused form, the cursor, a drag) and that each is given back when it
// ends, also when the loops nest, a close is refused, a handler raises or
// the form is freed inside its own loop. And the application window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/ModalState.h"

using namespace plat;

namespace {

// Runs real modal loops on a headless host and compares the state of the application before and
// after them. The fixture shows two ordinary forms, with the focus on the second edit of the main
// one, and State gathers enabled flags, activation, focus, cursor, modal level and saved forms
// into one comparable value. ShowModal does not return until its loop ends, so what happens inside
// is queued beforehand as session steps or a modal answer. Some step has to end the loop, mostly
// by setting a modal result.
class ModalLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    Application->ResetTerminated();
    Main = new TForm(nullptr);
    Main->SetBounds(10, 10, 300, 200);
    MainEdit = NewEdit(Main, 10);
    Second = NewEdit(Main, 40);
    Other = new TForm(nullptr);
    Other->SetBounds(400, 10, 200, 100);
    Other->Show();
    // Main is shown after Other so that it is the active form when a test begins.
    Main->Show();
    // Focus goes to the second edit, so a loop that merely focused the first control on its return
    // would be noticed.
    Second->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    // These handlers sit on the shared Application object and capture locals of the test by
    // reference, so they must not outlive it.
    Application->OnModalBegin = nullptr;
    Application->OnModalEnd = nullptr;
    Application->OnException = nullptr;
    Screen->SetCursor(crDefault);
    delete Other;
    delete Main;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  static TEdit* NewEdit(TForm* Parent, int Top) {
    auto* E = new TEdit(Parent);
    E->SetParent(Parent);
    E->SetBounds(10, Top, 120, 22);
    return E;
  }
  // The dialog has no owner and is not shown yet, as ShowModal requires; the caller deletes it.
  TForm* NewDialog() {
    auto* F = new TForm(nullptr);
    F->SetBounds(60, 60, 200, 120);
    return F;
  }
  // What the rest of the application looks like, for comparison before
  // and after a loop.
  struct TState {
    bool MainEnabled, OtherEnabled;
    HWND Active, Focus;
    TCursor Cursor;
    int Level;
    std::size_t Saved;
    bool operator==(const TState&) const = default;
  };
  TState State() const {
    return TState{IsWindowEnabled(Main->GetHandle()) != 0,
                  IsWindowEnabled(Other->GetHandle()) != 0,
                  GetActiveWindow(),
                  GetFocus(),
                  Screen->GetCursor(),
                  Application->GetModalLevel(),
                  Screen->SaveFocusedList().size()};
  }

  TForm* Main = nullptr;
  TForm* Other = nullptr;
  TEdit* MainEdit = nullptr;
  TEdit* Second = nullptr;
};

TEST_F(ModalLoopTest, AVisibleDisabledModalOrMdiChildFormIsRefusedAndNothingChanges) {
  struct TCase {
    const char* Name;
    std::function<void(TForm*)> Make;
  };
  const TCase Cases[] = {
      {"visible", [](TForm* F) { F->Show(); }},
      {"disabled", [](TForm* F) { F->SetEnabled(false); }},
      {"MDI child", [](TForm* F) { F->SetFormStyle(fsMDIChild); }},
  };
  Screen->SetCursor(crHourGlass);
  // The rest as it stands (the refused form's own activation aside).
  auto Rest = [this] {
    TState S = State();
    // The case that shows its form beforehand moves the activation and focus by itself, so both
    // are left out of the comparison.
    S.Active = S.Focus = nullptr;
    return S;
  };
  const TState Before = Rest();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* F = NewDialog();
    C.Make(F);
    // Visibility is compared with its value after Make, because one of the cases starts out
    // visible.
    const bool Visible = F->GetVisible();
    try {
      F->ShowModal();
      ADD_FAILURE() << "shown modally";
    } catch (const EInvalidOperation& E) {
      EXPECT_EQ(E.Message(), SCannotShowModal);
    }
    EXPECT_EQ(F->GetVisible(), Visible);
    EXPECT_FALSE(F->GetFormState().Contains(fsModal));
    EXPECT_EQ(Rest(), Before);
    delete F;
  }
  // The refused forms may have taken the activation, so it is put back on Main before the next
  // state is recorded.
  Main->SetFocus();
  Second->SetFocus();
  // Already modal: the inner call raises, the outer loop goes on.
  TForm* F = NewDialog();
  bool Raised = false;
  TScriptedSession S;
  // This step runs inside the loop of F and calls ShowModal on the same form. The exception is
  // caught within the step, so the next step can check that the outer loop still stands.
  S.Do([&] {
    try {
      F->ShowModal();
    } catch (const EInvalidOperation&) {
      Raised = true;
    }
  });
  S.Do([&] {
    EXPECT_TRUE(F->GetVisible());
    EXPECT_TRUE(F->GetFormState().Contains(fsModal));
    F->SetModalResult(mrOk);
  });
  const TState Focused = State();
  EXPECT_EQ(F->ShowModal(), mrOk);
  EXPECT_TRUE(Raised);
  EXPECT_EQ(State(), Focused);
  EXPECT_EQ(Rest(), Before);
  delete F;
}

TEST_F(ModalLoopTest, TheLoopDisablesTheOthersAndGivesFocusActivationCursorAndFormsBack) {
  Screen->SetCursor(crHourGlass);
  const TState Before = State();
  int Begins = 0, Ends = 0, Activations = 0;
  Application->OnModalBegin = [&](TObject*) { ++Begins; };
  Application->OnModalEnd = [&](TObject*) { ++Ends; };
  TForm* F = NewDialog();
  TEdit* Edit = NewEdit(F, 10);
  F->OnActivate = [&](TObject*) { ++Activations; };
  TScriptedSession S;
  // The keys are played before the checking step and land in the dialog's only edit, which has the
  // focus.
  S.Type(u"ab");
  S.Do([&] {
    EXPECT_FALSE(IsWindowEnabled(Main->GetHandle()));
    EXPECT_FALSE(IsWindowEnabled(Other->GetHandle()));
    EXPECT_TRUE(IsWindowEnabled(F->GetHandle()));
    EXPECT_EQ(GetActiveWindow(), F->GetHandle());
    EXPECT_EQ(Screen->GetFocusedForm(), F);
    ASSERT_EQ(Screen->SaveFocusedList().size(), 1u);
    EXPECT_EQ(Screen->SaveFocusedList().front(), Main);
    // The hourglass set before the loop gives way to the default cursor while it runs and is back
    // in the final comparison.
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    EXPECT_EQ(Application->GetModalLevel(), 1);
    // A click on a disabled window reaches nothing there.
    HeadlessHost::Click(Main, 20, 15);
    EXPECT_EQ(GetFocus(), Edit->GetHandle());
    F->SetModalResult(mrOk);
  });
  EXPECT_EQ(F->ShowModal(), mrOk);
  EXPECT_EQ(Edit->GetText(), u"ab");  // typed where the focus was
  EXPECT_EQ(MainEdit->GetText(), u"");
  EXPECT_EQ(Second->GetText(), u"");
  EXPECT_EQ(Activations, 1);
  EXPECT_EQ(Begins, 1);
  EXPECT_EQ(Ends, 1);
  EXPECT_FALSE(F->GetVisible());
  EXPECT_EQ(State(), Before);
  EXPECT_EQ(GetFocus(), Second->GetHandle());
  EXPECT_EQ(Screen->GetFocusedForm(), Main);
  delete F;
}

TEST_F(ModalLoopTest, ACursorSetInsideTheLoopLeavesTheDefaultOne) {
  Screen->SetCursor(crHourGlass);
  TForm* F = NewDialog();
  TScriptedSession S;
  S.Do([&] {
    Screen->SetCursor(crCross);
    F->SetModalResult(mrCancel);
  });
  EXPECT_EQ(F->ShowModal(), mrCancel);
  // The hourglass comes back in the test above, where the loop leaves the cursor alone; here
  // crCross was set inside, and the result is the default cursor instead.
  EXPECT_EQ(Screen->GetCursor(), crDefault);
  delete F;
}

TEST_F(ModalLoopTest, NestedLoopsGiveBackInOrder) {
  const TState Before = State();
  TForm* A = NewDialog();
  TEdit* AEdit = NewEdit(A, 10);
  TEdit* AEdit2 = NewEdit(A, 40);
  TForm* B = NewDialog();
  TScriptedSession S;
  S.Do([&] { AEdit2->SetFocus(); });
  // This step does not finish until B closes. The step after it therefore runs in the loop of B,
  // and the one after that in the loop of A again.
  S.Do([&] { EXPECT_EQ(B->ShowModal(), mrOk); });  // runs the next step inside B
  S.Do([&] {
    EXPECT_FALSE(IsWindowEnabled(A->GetHandle()));
    EXPECT_FALSE(IsWindowEnabled(Main->GetHandle()));
    EXPECT_EQ(Application->GetModalLevel(), 2);
    ASSERT_EQ(Screen->SaveFocusedList().size(), 2u);
    // The newest entry comes first: A was saved when B opened, Main when A opened.
    EXPECT_EQ(Screen->SaveFocusedList()[0], A);
    EXPECT_EQ(Screen->SaveFocusedList()[1], Main);
    B->SetModalResult(mrOk);
  });
  S.Do([&] {
    EXPECT_TRUE(IsWindowEnabled(A->GetHandle()));
    // Ending B enables only what B had disabled; Main stays disabled because the loop of A still
    // holds it.
    EXPECT_FALSE(IsWindowEnabled(Main->GetHandle()));
    EXPECT_EQ(GetActiveWindow(), A->GetHandle());
    EXPECT_EQ(GetFocus(), AEdit2->GetHandle());
    EXPECT_EQ(Screen->GetFocusedForm(), A);
    EXPECT_EQ(Application->GetModalLevel(), 1);
    A->SetModalResult(mrCancel);
  });
  EXPECT_EQ(A->ShowModal(), mrCancel);
  EXPECT_EQ(State(), Before);
  (void)AEdit;
  delete B;
  delete A;
}

TEST_F(ModalLoopTest, ARefusedCloseAndARaisingHandlerKeepTheLoop) {
  TForm* F = NewDialog();
  int Queries = 0, Closes = 0;
  std::vector<std::string> Handled;
  Application->OnException = [&](TObject*, const std::exception_ptr& E) {
    try {
      // The handler receives only an exception pointer, so it is rethrown here to reach the
      // message.
      std::rethrow_exception(E);
    } catch (const Exception& Ex) {
      Handled.push_back(UnicodeToUtf8(Ex.Message()));
    }
  };
  // Refuses the first query and allows the later ones. OnClose is thus first reached on the second
  // attempt, where it raises; on the third it answers caNone, and on the fourth it lets the form
  // close.
  F->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++Queries > 1; };
  F->OnClose = [&](TObject*, TCloseAction& Action) {
    if (++Closes == 1) throw EInvalidOperation(u"refused by its handler");
    if (Closes == 2) Action = caNone;
  };
  TScriptedSession S;
  auto CheckOpenAndClose = [&](TModalResult Result) {
    // Result is captured by value because the step runs after this helper has returned.
    S.Do([&, Result] {
      EXPECT_TRUE(F->GetVisible());
      // Each failed close must set the result back to mrNone, so that the loop waits for a new
      // one.
      EXPECT_EQ(F->GetModalResult(), mrNone);
      F->SetModalResult(Result);
    });
  };
  S.Do([&] { F->SetModalResult(mrOk); });  // the query refuses
  CheckOpenAndClose(mrOk);                  // OnClose raises
  CheckOpenAndClose(mrOk);                  // OnClose answers caNone
  CheckOpenAndClose(mrYes);                 // closes
  EXPECT_EQ(F->ShowModal(), mrYes);
  // Four attempts make four queries, but the first never gets as far as OnClose, which leaves
  // three closes.
  EXPECT_EQ(Queries, 4);
  EXPECT_EQ(Closes, 3);
  EXPECT_EQ(Handled, std::vector<std::string>{"refused by its handler"});
  EXPECT_TRUE(IsWindowEnabled(Main->GetHandle()));
  delete F;
}

TEST_F(ModalLoopTest, AFormFreedInsideItsLoopEndsItAndTheOthersComeBack) {
  const TState Before = State();
  TForm* F = NewDialog();
  auto Alive = F->AliveToken();
  TScriptedSession S;
  S.Do([&] { delete F; });
  // With the form gone there is no result to read, and the loop answers mrCancel. F must not be
  // used after this; only the token tells of its end.
  EXPECT_EQ(F->ShowModal(), mrCancel);
  EXPECT_FALSE(*Alive);
  EXPECT_EQ(State(), Before);
}

TEST_F(ModalLoopTest, ADragInProgressEndsBeforeTheLoop) {
  auto* Panel = new TPanel(Main);
  Panel->SetParent(Main);
  Panel->SetBounds(150, 80, 60, 40);
  auto Inherited = Panel->WindowProc;
  Panel->WindowProc = [Inherited](TMessage& M) {
    Inherited(M);
    // Replaces the inherited answer, so a press anywhere on the panel counts as one on a caption
    // and starts dragging it.
    if (M.Msg == WM_NCHITTEST) M.Result = HTCAPTION;
  };
  HeadlessHost::RunUntilIdle();
  HeadlessHost::MouseDown(Main, 160, 90);
  HeadlessHost::MouseMove(Main, 190, 110);
  // The pointer went 30 right and 20 down, and the panel with it, from 150, 80 to 180, 100.
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(180, 100, 240, 140));
  TForm* F = NewDialog();
  PushModalAnswer([](TCustomForm* Dialog) { Dialog->SetModalResult(mrOk); });
  EXPECT_EQ(F->ShowModal(), mrOk);
  // Back where the drag started, and the pointer moves it no more.
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(150, 80, 210, 120));
  HeadlessHost::MouseMove(Main, 230, 150);
  HeadlessHost::MouseUp(Main, 230, 150);
  // Had the drag lived on, the pointer at 230, 150 would have carried the panel along.
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(150, 80, 210, 120));
  delete F;
}

TEST_F(ModalLoopTest, TheApplicationWindowIsHiddenWithoutSizeAtTheScreenCentre) {
  const HWND App = Application->GetHandle();
  ASSERT_NE(App, nullptr);
  EXPECT_EQ(Application->GetHandle(), App);
  EXPECT_FALSE(IsWindowVisible(App));
  TRect R;
  GetWindowRect(App, &R);
  const TPoint Centre(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
  // Left equals right and top equals bottom: the window has a place but no size.
  EXPECT_EQ(R, TRect(Centre.X, Centre.Y, Centre.X, Centre.Y));
  // A modal loop leaves it alone: hidden windows are not disabled.
  TForm* F = NewDialog();
  PushModalAnswer([&](TCustomForm*) { EXPECT_TRUE(IsWindowEnabled(App)); });
  F->ShowModal();
  delete F;
  // Made again once destroyed.
  DestroyWindow(App);
  const HWND Again = Application->GetHandle();
  EXPECT_NE(Again, App);
  EXPECT_TRUE(IsWindow(Again));
}

TEST_F(ModalLoopTest, SetForegroundWindowActivatesTheTopLevelWindow) {
  EXPECT_EQ(GetActiveWindow(), Main->GetHandle());
  EXPECT_TRUE(SetForegroundWindow(Other->GetHandle()));
  EXPECT_EQ(GetActiveWindow(), Other->GetHandle());
  // Given the handle of a control, the call activates the form that holds it.
  EXPECT_TRUE(SetForegroundWindow(MainEdit->GetHandle()));
  EXPECT_EQ(GetActiveWindow(), Main->GetHandle());
  EXPECT_FALSE(SetForegroundWindow(nullptr));
  EXPECT_EQ(GetActiveWindow(), Main->GetHandle());
}

}  // namespace
