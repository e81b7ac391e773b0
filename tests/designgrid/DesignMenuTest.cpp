// The designer's menu bar as a user meets it: drawn above the tool bars,
// opened by a click or Alt with an access key, its items run by a click or
// Enter, and its short-cuts reaching the items while the designer's grid
// has the focus; the commands' effects reach the calling grid or the file.
#include "designgrid/DesignCellsFixture.h"
#include "designer/AboutForm.h"
#include "platform/graphics/Color.h"
#include "support/MenuRowText.h"

namespace velt::testing {
namespace {

class DesignMenuTest : public DesignCellsTest {
 protected:
  // A bar entry's rectangle in the designer's client coordinates.
  plat::TRect EntryRect(plat::TMenuItem* Item) {
    const plat::TRect C = plat::GetClientAreaInWindow(D->GetHandle());
    for (auto& [I, R] : D->MainMenu2->BarItemRects())
      if (I == Item) return plat::TRect(R.Left - C.Left, R.Top - C.Top, R.Right - C.Left, R.Bottom - C.Top);
    ADD_FAILURE() << "no entry on the bar";
    return plat::TRect();
  }
  void ClickEntry(plat::TMenuItem* Item) {
    const plat::TRect R = EntryRect(Item);
    HeadlessHost::Click(D, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // Clicks the item of the open (innermost) menu.
  void ClickItem(plat::TMenuItem* Item) {
    std::vector<plat::HWND> Popups = D->MainMenu2->PopupWindows();
    ASSERT_FALSE(Popups.empty());
    for (auto& [I, R] : plat::MenuItemRects(Popups.back()))
      if (I == Item) {
        plat::TPoint P((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        plat::ClientToScreen(Popups.back(), &P);
        plat::InjectMouse(plat::MouseAction::Move, P);
        plat::InjectMouse(plat::MouseAction::Down, P, 1);
        plat::InjectMouse(plat::MouseAction::Up, P, 1);
        HeadlessHost::RunUntilIdle();
        return;
      }
    ADD_FAILURE() << "the item is not in the open menu";
  }
  void FocusDesignerGrid() {
    D->VeltGrid1->SetFocus();
    HeadlessHost::RunUntilIdle();
    ASSERT_EQ(plat::GetFocus(), D->VeltGrid1->GetHandle());
  }
};

TEST_F(DesignMenuTest, TheBarStandsAboveTheToolBarsAndAClickedItemRuns) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    // The cool bar starts at the top of the client area, under the bar.
    EXPECT_EQ(D->CoolBar1->GetTop(), 0);
    const plat::TRect F = EntryRect(D->menFile), H = EntryRect(D->menHelp);
    EXPECT_LT(F.Bottom, 0);
    EXPECT_LT(F.Right, H.Left);
    EXPECT_EQ(HeadlessHost::PixelAt(D, F.Left + 2, F.Top + 2), plat::ColorToRGB(plat::clMenu));
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", u"by menu");
    ClickEntry(D->menFile);
    EXPECT_EQ(HeadlessHost::PixelAt(D, F.Left + 2, F.Top + 2), plat::ColorToRGB(plat::clHighlight));
    ClickItem(D->menOK);  // 应用修改(&A)
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"by menu");
  EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(DesignMenuTest, AltAndAnAccessKeyOpenTheMenuAndEnterRunsTheExitQuestion) {
  const std::string Before = Bytes(Grid);
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", u"dropped");
    FocusDesignerGrid();
    HeadlessHost::KeyPress('F', plat::TShiftState{plat::ssAlt});
    EXPECT_EQ(D->MainMenu2->GetOpenIndex(), 0);
    // Up from the first item goes round to 退出(&X), the last one.
    HeadlessHost::KeyPress(plat::VK_UP);
    plat::PushMessageBoxAnswer(plat::IDNO);
    HeadlessHost::KeyPress(plat::VK_RETURN);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(plat::MessageBoxCalls()[0].text, SApplyWarning());
  EXPECT_EQ(Bytes(Grid), Before);  // No: the calling grid as it was
}

TEST_F(DesignMenuTest, ShortCutsReachTheItemsWhileTheGridHasTheFocus) {
  const UnicodeString File = plat::GetTempPath() + u"design-menu-test.vld";
  {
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
  S.Do([&] {
    ASSERT_TRUE(D->menInspector->GetChecked());
    FocusDesignerGrid();
    HeadlessHost::KeyPress(plat::VK_F11);  // hides the inspector
    EXPECT_FALSE(D->menInspector->GetChecked());
    EXPECT_FALSE(D->GetInspForm()->GetVisible());
    FocusDesignerGrid();
    HeadlessHost::KeyPress(plat::VK_F11);
    EXPECT_TRUE(D->menInspector->GetChecked());
    EXPECT_TRUE(D->GetInspForm()->GetVisible());
    ClickDesignerCell(0, 0);
    EditRow(D->Context().CellInspector, u"Text", u"saved by Ctrl+S");
    FocusDesignerGrid();
    HeadlessHost::KeyPress('S', plat::TShiftState{plat::ssCtrl});
    EXPECT_FALSE(D->GetModified());  // saved: Cancel asks nothing
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(false, File));
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(Bytes(Grid), Before);
  TVeltGrid Check(Form);
  Check.SetParent(Form);
  Check.LoadFromFile(File);
  EXPECT_EQ(Check.Cells(0, 0)->GetText(), u"saved by Ctrl+S");
  velt::DeleteFile(File);
}

// The File menu shows its items' short-cuts right-aligned in one column.
TEST_F(DesignMenuTest, TheFileMenuShowsItsShortCuts) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickEntry(D->menFile);
    std::vector<plat::HWND> Popups = D->MainMenu2->PopupWindows();
    ASSERT_EQ(Popups.size(), 1u);
    int Open = 0, Save = 0;
    EXPECT_TRUE(plat::menutest::RowEndsWith(Popups[0], D->menOpen, u"Ctrl+O", &Open));
    EXPECT_TRUE(plat::menutest::RowEndsWith(Popups[0], D->menSave, u"Ctrl+S", &Save));
    EXPECT_EQ(Open, Save);
    // 另存为 has none: nothing stands in the column.
    const plat::menutest::Ink SaveAs = plat::menutest::RowInk(Popups[0], D->menSaveAS);
    for (int X = Open - 30; X < Open; ++X)
      for (int Y = 0; Y < SaveAs.Height; ++Y) EXPECT_FALSE(SaveAs.At(X, Y)) << X << "," << Y;
    HeadlessHost::KeyPress(plat::VK_ESCAPE);
    EXPECT_TRUE(D->MainMenu2->PopupWindows().empty());
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The items of a menu as the user reads them: captions, "-" for a line.
std::vector<UnicodeString> Captions(plat::TMenuItem* Menu) {
  std::vector<UnicodeString> Out;
  for (int K = 0; K < Menu->GetCount(); ++K) Out.push_back(Menu->GetItem(K)->GetCaption());
  return Out;
}

TEST_F(DesignMenuTest, EachMenuListsItsCommandsInOrderWithItsLines) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    using V = std::vector<UnicodeString>;
    EXPECT_EQ(Captions(D->menFile),
              (V{SFileNew(), SOpenMenu(), SImportMenu(), u"-", SSaveMenu(), SSaveASMenu(), SExportMenu(), u"-",
                 SPrintSetting(), SPrintMenu(), SPreviewMenu(), u"-", SApplyMenu(), u"-", SExitMenu()}));
    EXPECT_EQ(Captions(D->menEdit),
              (V{SCopyMenu(), SCutMenu(), SPasteMenu(), SDeleteOleMenu(), u"-", SMergeMenu(), SUndoMergeMenu(), u"-",
                 SInsertRowMenu(), SAppendRowMenu(), SInsertColMenu(), SAppendColMenu(), u"-", SDeleteRowMenu(),
                 SDeleteColMenu(), u"-", SAllFrameMenu(), SOutFrameMenu(), SNoFrameMenu(), u"-", SCellStyleMenu(),
                 u"-", SColumnStyleMenu(), u"-", SGetGridSizeFromPrinterMenu()}));
    EXPECT_EQ(Captions(D->menView), (V{SViewInspectorMenu(), u"-", SPageLineMenu()}));
    EXPECT_EQ(Captions(D->menInsert), (V{SInsertGraphicMenu(), SInsertOleMenu()}));
    EXPECT_EQ(Captions(D->menHelp), (V{SAboutMenu()}));
    // The grid's context menu is the Edit menu, printer paper included.
    EXPECT_EQ(D->GridPopupMenu->GetItems()->GetCount(), D->menEdit->GetCount());
    // The format buttons' hints are their own texts, not the menu captions.
    EXPECT_EQ(D->btnCellStyle->GetHint(), u"设置单元格格式");
    EXPECT_EQ(D->btnColumnStyle->GetHint(), u"设置列格式");
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
}

TEST_F(DesignMenuTest, HelpAboutOpensTheAboutBox) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickEntry(D->menHelp);
    ClickItem(D->menAbout);
  });
  bool About = false, Modal = false;
  S.Answer([&](plat::TCustomForm* F) {
    About = dynamic_cast<TfrmAbout*>(F) != nullptr;
    Modal = F && F->GetFormState().Contains(plat::fsModal);
    if (F) F->SetModalResult(plat::mrOk);
  });
  S.Do([&] {
    // Back in the designer, which goes on.
    EXPECT_EQ(plat::Screen->GetActiveForm(), D);
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  EXPECT_TRUE(About);
  EXPECT_TRUE(Modal);
}

}  // namespace
}  // namespace velt::testing
