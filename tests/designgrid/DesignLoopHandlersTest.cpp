// Handlers that run while the designer's modal loop is on the stack (a
// timer of the calling form, a nested modal window) and do what handlers
// do: free the calling grid or its form, release or free the designer or
// its inspector window, close the designer twice, raise. The design ends
// or goes on as each asks; what survives is checked: the caller's document
// byte for byte, the windows enabled again, the active window and the
// cursor back, no window and no temporary file left.
#include <functional>

#include "designgrid/DesignCellsFixture.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt::testing {
namespace {

class DesignLoopHandlersTest : public DesignCellsTest {
 protected:
  // Runs Action from a one-shot timer of the calling form, fired through
  // the message loop that is running now.
  void FromTimer(std::function<void()> Action) {
    auto* T = new plat::TTimer(Form);
    T->SetInterval(10);
    T->SetOnTimer([T, Action](plat::TObject*) {
      T->SetEnabled(false);
      Action();
    });
    HeadlessHost::AdvanceTime(20);
    HeadlessHost::RunUntilIdle();
  }
  int OpenForms() const { return plat::Screen->GetFormCount(); }
};

TEST_F(DesignLoopHandlersTest, HandlersThatFreeCloseOrRaiseInsideTheLoop) {
  enum TEnd { Unwritten, Written, CallerGone };
  struct TCase {
    const char* Name;
    // Runs inside the loop after B2 was changed in the designer; may leave
    // the designer open (then the next step clicks OK).
    std::function<void()> Handler;
    int Answer;  // the question's answer pushed beforehand, 0 for none
    TEnd End;
    bool Nested = false;  // the handler runs a modal window of its own
  };
  const TCase Cases[] = {
      {"frees the calling grid",
       [this] { FromTimer([this] { delete Grid, Grid = nullptr; }); }, 0, CallerGone},
      {"releases the calling form", [this] { FromTimer([this] {
         plat::TForm* F = Form;
         Form = nullptr, Grid = nullptr;  // gone once the release is handled
         F->Release();
       }); }, 0,
       CallerGone},
      {"raises", [this] { FromTimer([] { throw plat::Exception(u"timer failed"); }); }, 0,
       Written},
      {"closes the designer twice, No",
       [this] {
         FromTimer([this] {
           D->Close();
           D->Close();
         });
       },
       plat::IDNO, Unwritten},
      {"closes the designer twice, Yes",
       [this] {
         FromTimer([this] {
           D->Close();
           D->Close();
         });
       },
       plat::IDYES, Written},
      {"releases the designer, No", [this] { FromTimer([this] { D->Release(); }); },
       plat::IDNO, Unwritten},
      {"frees the designer", [this] { FromTimer([this] { delete D; }); }, 0, Unwritten},
      {"frees the inspector window",
       [this] { FromTimer([this] { delete D->GetInspForm(); }); }, 0, Unwritten},
      {"releases the inspector window",
       [this] { FromTimer([this] { D->GetInspForm()->Release(); }); }, 0, Unwritten},
      {"shows a modal window that frees the calling grid",
       [this] {
         FromTimer([this] {
           plat::TForm Other(nullptr);
           Other.SetBounds(10, 10, 200, 100);
           plat::PushModalAnswer([this](plat::TCustomForm* F) {
             delete Grid, Grid = nullptr;
             F->SetModalResult(plat::mrOk);
           });
           Other.ShowModal();
         });
       },
       0, CallerGone, true},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    Grid->SetFocus();
    HeadlessHost::RunUntilIdle();
    const std::string Before = Bytes(Grid);
    const int Forms = OpenForms();
    plat::Screen->SetCursor(plat::crHourGlass);
    plat::ClearMessageBoxCalls();
    TScriptedSession S;
    FindDesigner(S);
    bool DesignerGone = false;
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      const auto Alive = D->AliveToken();
      if (C.Answer) plat::PushMessageBoxAnswer(C.Answer);
      C.Handler();
      DesignerGone = !*Alive;
    });
    // Still open: the user confirms.
    S.Do([&] {
      if (!DesignerGone && D->GetVisible() && D->GetFormState().Contains(plat::fsModal)) ClickButton(D->btnOK);
    });
    bool Result = true;
    EXPECT_NO_THROW(Result = Grid->DesignCells(true, u""));
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Result, C.End == Written);
    EXPECT_EQ(plat::Application->GetModalLevel(), 0);
    // A nested modal window changed the cursor meanwhile: then the default.
    EXPECT_EQ(plat::Screen->GetCursor(), C.Nested ? plat::crDefault : plat::crHourGlass);
    plat::Screen->SetCursor(plat::crDefault);
    EXPECT_EQ(TempFiles(), Temps);
    if (C.End == CallerGone) {
      EXPECT_EQ(Grid, nullptr) << "the handler never ran";
      if (Form) {
        EXPECT_TRUE(plat::IsWindowEnabled(Form->GetHandle()));
        EXPECT_EQ(plat::GetActiveWindow(), Form->GetHandle());
      }
      EXPECT_LE(OpenForms(), Forms);
      continue;
    }
    ASSERT_NE(Grid, nullptr);
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_TRUE(plat::IsWindowEnabled(Form->GetHandle()));
    EXPECT_EQ(plat::GetActiveWindow(), Form->GetHandle());
    EXPECT_EQ(plat::GetFocus(), Grid->GetHandle());
    if (C.End == Written) {
      EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"designed");
      EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
    } else {
      EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
    }
  }
}

// The menu bar under hostile handlers and items: keys and short-cuts on
// disabled, hidden and checked items, an item whose click frees its own
// item or the whole menu, and the calling grid freed while a menu is open.
TEST_F(DesignLoopHandlersTest, MenuItemsThatAreOffHiddenOrFreeTheMenu) {
  enum TEnd { Unwritten, Written, CallerGone };
  struct TCase {
    const char* Name;
    std::function<void()> Steps;  // after B2 was changed; OK follows when open
    TEnd End;
  };
  auto Focus = [this] {
    D->VeltGrid1->SetFocus();
    HeadlessHost::RunUntilIdle();
  };
  auto Alt = [](char Key) { HeadlessHost::KeyPress(Key, plat::TShiftState{plat::ssAlt}); };
  const TCase Cases[] = {
      {"F11 on the disabled inspector item",
       [&] {
         D->menInspector->SetEnabled(false);
         Focus();
         HeadlessHost::KeyPress(plat::VK_F11);
         EXPECT_TRUE(D->GetInspForm()->GetVisible());
         EXPECT_TRUE(D->menInspector->GetChecked());
       },
       Written},
      {"F11 on the hidden view menu",
       [&] {
         D->menView->SetVisible(false);
         Focus();
         HeadlessHost::KeyPress(plat::VK_F11);
         EXPECT_TRUE(D->GetInspForm()->GetVisible());
         Alt('V');
         EXPECT_EQ(D->MainMenu2->GetOpenIndex(), -1);
       },
       Written},
      {"Alt and the key of the disabled file menu, then Enter",
       [&] {
         D->menFile->SetEnabled(false);
         Focus();
         Alt('F');
         EXPECT_EQ(D->MainMenu2->GetOpenIndex(), -1);
         HeadlessHost::KeyPress(plat::VK_RETURN);
         EXPECT_EQ(D->GetModalResult(), plat::mrNone);
       },
       Written},
      {"Enter on the disabled exit item",
       [&] {
         D->menCancel->SetEnabled(false);
         Focus();
         Alt('F');
         HeadlessHost::KeyPress(plat::VK_UP);
         HeadlessHost::KeyPress(plat::VK_RETURN);
         HeadlessHost::RunUntilIdle();
         EXPECT_EQ(D->GetModalResult(), plat::mrNone);
         EXPECT_TRUE(plat::MessageBoxCalls().empty());
         if (D->MainMenu2->GetOpenIndex() >= 0) HeadlessHost::KeyPress(plat::VK_ESCAPE);
       },
       Written},
      {"an item whose click frees the menu bar",
       [&] {
         D->menAbout->OnClick = [this](plat::TObject*) { delete D->MainMenu2; };
         Focus();
         Alt('H');
         HeadlessHost::KeyPress(plat::VK_RETURN);
         HeadlessHost::RunUntilIdle();
         EXPECT_EQ(D->GetMenu(), nullptr);
         Focus();
         HeadlessHost::KeyPress(plat::VK_F11);  // no menu: no short-cut
         Alt('F');
         EXPECT_TRUE(D->GetInspForm()->GetVisible());
       },
       Written},
      {"an item whose click frees itself",
       [&] {
         D->menAbout->OnClick = [this](plat::TObject*) { delete D->menAbout; };
         Focus();
         Alt('H');
         HeadlessHost::KeyPress(plat::VK_RETURN);
         HeadlessHost::RunUntilIdle();
         EXPECT_EQ(D->menHelp->GetCount(), 0);
         Focus();
         Alt('H');  // an entry without items now: clicked at once, nothing runs
         HeadlessHost::RunUntilIdle();
       },
       Written},
      {"the open file menu's items freed before Enter",
       [&] {
         Focus();
         Alt('F');
         ASSERT_EQ(D->MainMenu2->GetOpenIndex(), 0);
         HeadlessHost::KeyPress(plat::VK_DOWN);
         D->menFile->Clear();
         HeadlessHost::KeyPress(plat::VK_RETURN);
         HeadlessHost::RunUntilIdle();
         EXPECT_EQ(D->MainMenu2->GetOpenIndex(), -1) << "the menu closes: what it showed is gone";
         EXPECT_EQ(D->GetModalResult(), plat::mrNone);
       },
       Written},
      {"the calling grid freed while the file menu is open",
       [&] {
         Focus();
         Alt('F');
         ASSERT_EQ(D->MainMenu2->GetOpenIndex(), 0);
         FromTimer([this] { delete Grid, Grid = nullptr; });
         HeadlessHost::KeyPress(plat::VK_RETURN);
         HeadlessHost::RunUntilIdle();
       },
       CallerGone},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    const int Forms = OpenForms();
    plat::ClearMessageBoxCalls();
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      C.Steps();
    });
    S.Do([&] {
      if (D->GetFormState().Contains(plat::fsModal) && D->GetModalResult() == plat::mrNone) ClickButton(D->btnOK);
    });
    bool Result = true;
    EXPECT_NO_THROW(Result = Grid->DesignCells(true, u""));
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Result, C.End == Written);
    EXPECT_EQ(plat::Application->GetModalLevel(), 0);
    EXPECT_EQ(TempFiles(), Temps);
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_TRUE(plat::IsWindowEnabled(Form->GetHandle()));
    if (C.End == CallerGone) {
      EXPECT_EQ(Grid, nullptr);
      continue;
    }
    ASSERT_NE(Grid, nullptr);
    EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"designed");
    EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
  }
}

// A grid of 100 times the rows (600), texts in every other row, a merged
// area, a coloured and a bold cell, an odd row height and column width:
// Cancel gives the caller its document back byte for byte; OK without a
// change keeps every text, the area, the colours, the font and the sizes.
TEST_F(DesignLoopHandlersTest, AHundredTimesTheRowsComeBackWhole) {
  Resize(600, 4);
  auto Text = [](int R, int C) { return u"r" + plat::IntToStr(R) + u"c" + plat::IntToStr(C); };
  for (int R = 0; R < 600; R += 2)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(Text(R, C));
  Grid->MergeCells(10, 1, 12, 2);
  Grid->Cells(20, 3)->SetBackColor(plat::clYellow);
  Grid->Cells(21, 0)->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
  Grid->SetRowHeight(30, 41);
  Grid->SetColWidth(2, 133);
  const std::string Before = Bytes(Grid);
  for (bool Ok : {false, true}) {
    SCOPED_TRACE(Ok ? "OK" : "Cancel");
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      EXPECT_EQ(D->VeltGrid1->GetRows(), 600);
      ClickDesignerCell(3, 1);
      ClickButton(Ok ? D->btnOK : D->btnCancel);
    });
    EXPECT_EQ(Grid->DesignCells(true, u""), Ok);
    EXPECT_EQ(S.Pending(), 0);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(TempFiles(), Temps);
    if (!Ok) {
      EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
      continue;
    }
    ASSERT_EQ(Grid->GetRows(), 600);
    int Wrong = 0;
    for (int R = 0; R < 600; ++R)
      for (int C = 0; C < 4; ++C) {
        if (R >= 10 && R <= 12 && C >= 1 && C <= 2 && !(R == 10 && C == 1)) continue;  // covered by the area
        const UnicodeString Want = R % 2 == 0 ? Text(R, C) : UnicodeString();
        if (Grid->Cells(R, C)->GetText() != Want) ++Wrong;
      }
    EXPECT_EQ(Wrong, 0);
    EXPECT_EQ(Grid->Cells(20, 3)->GetBackColor(), plat::clYellow);
    EXPECT_TRUE(Grid->Cells(21, 0)->GetFont()->GetStyle().Contains(plat::fsBold));
    EXPECT_EQ(Grid->GetRowHeight(30), 41);
    EXPECT_EQ(Grid->GetColWidth(2), 133);
    EXPECT_NE(Grid->GetMergeCells()->GetCount(), 0);
  }
}

}  // namespace
}  // namespace velt::testing
