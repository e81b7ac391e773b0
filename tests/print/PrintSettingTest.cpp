// The print dialog on the headless host: driven from inside its modal loop
// by clicks, keys and scripted answers of the printer's properties dialog.
#include <cstring>

#include "PrintFixture.h"
#include "platform/dialogs/DialogFrame.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Resources.h"
#include "print/PrintSetting.h"

namespace velt::testing {
namespace {

class PrintSettingTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    plat::ClearDialogAnswers();
    plat::ClearDialogCalls();
    plat::TPrinterDevice laser;
    laser.Name = u"Laser";
    laser.Papers = {plat::DMPAPER_LETTER, plat::DMPAPER_A4, plat::DMPAPER_A5};
    laser.Bins = {plat::DMBIN_AUTO, plat::DMBIN_MANUAL};
    plat::TPrinterDevice office;
    office.Name = u"Office";
    plat::SetPrinterDevices({ScreenResolutionPrinter(), laser, office});
  }
  void TearDown() override {
    plat::ClearModalAnswers();
    plat::ClearDialogAnswers();
    PrintFixture::TearDown();
  }
  static int Current() { return plat::Printer()->GetPrinterIndex(); }
  // Makes the printer of Index current with a landscape mode (a setting the
  // report or the user gave it).
  static void Landscape(int Index) {
    plat::Printer()->SetPrinterIndex(Index);
    plat::Printer()->SetOrientation(plat::poLandscape);
  }
  static void Click(plat::TWinControl* C) { plat::HeadlessHost::Click(C, 4, 4); }
  static void ClickAt(plat::TControl* C) {
    plat::HeadlessHost::Click(C->GetParent(), C->GetLeft() + 3, C->GetTop() + 3);
  }
  // Runs the dialog, Answer acting from inside its loop.
  static plat::TModalResult Run(TfrmPrintSetting& D, std::function<void(TfrmPrintSetting&)> Answer) {
    plat::PushModalAnswer([&D, Answer](plat::TCustomForm*) { Answer(D); });
    return D.ShowModal();
  }
  // The next printer in the list, chosen the way a user does it: the list
  // focused, an arrow key.
  static void NextPrinter(TfrmPrintSetting& D) {
    D.CB1->SetFocus();
    plat::HeadlessHost::KeyPress(plat::VK_DOWN);
    plat::HeadlessHost::RunUntilIdle();
  }
};

TEST_F(PrintSettingTest, DialogIsBuiltFromTheStringTable) {
  plat::Printer()->SetPrinterIndex(1);
  TfrmPrintSetting D(nullptr);
  EXPECT_EQ(D.GetCaption(), u"打印");
  EXPECT_EQ(D.GroupBox1->GetCaption(), u"打印机");
  EXPECT_EQ(D.Label4->GetCaption(), u"名称");
  EXPECT_EQ(D.PropButton->GetCaption(), u"属性");
  EXPECT_EQ(D.GroupBox2->GetCaption(), u"页范围");
  EXPECT_EQ(D.RB1->GetCaption(), u"全部");
  EXPECT_EQ(D.RB2->GetCaption(), u"当前页");
  EXPECT_EQ(D.RB3->GetCaption(), u"范围：");
  EXPECT_EQ(D.Label2->GetCaption(), u"输入页号或页范围, 逗号分隔.例如:1,3,5-12");
  EXPECT_EQ(D.GroupBox3->GetCaption(), u"打印份数");
  EXPECT_EQ(D.Label1->GetCaption(), u"打印份数：");
  EXPECT_EQ(D.Label3->GetCaption(), u"整理");
  EXPECT_EQ(D.Label5->GetCaption(), u"打印");
  EXPECT_EQ(D.Button1->GetCaption(), u"确定");
  EXPECT_EQ(D.Button2->GetCaption(), u"取消");
  EXPECT_TRUE(D.Button1->GetDefault());
  EXPECT_EQ(D.Button1->GetModalResult(), plat::mrOk);
  EXPECT_TRUE(D.Button2->GetCancel());
  EXPECT_EQ(D.Button2->GetModalResult(), plat::mrCancel);
  ASSERT_EQ(D.CB1->GetItems()->GetCount(), 3);
  EXPECT_EQ(D.CB1->GetItems()->Strings(1), u"Laser");
  EXPECT_EQ(D.CB1->GetItemIndex(), 1);
  EXPECT_EQ(D.GetOldIndex(), 1);
  EXPECT_EQ(D.CB1->GetStyle(), plat::csOwnerDrawFixed);
  EXPECT_EQ(D.CB1->GetItemHeight(), 16);
  ASSERT_EQ(D.CB2->GetItems()->GetCount(), 3);
  EXPECT_EQ(D.CB2->GetItems()->Strings(0), u"全部页");
  EXPECT_EQ(D.CB2->GetItems()->Strings(1), u"奇数页");
  EXPECT_EQ(D.CB2->GetItems()->Strings(2), u"偶数页");
  EXPECT_EQ(D.CB2->GetItemIndex(), 0);
  EXPECT_EQ(D.CB2->GetLeft(), D.Label5->GetLeft() + D.Label5->GetWidth() + 11);
  EXPECT_TRUE(D.RB1->GetChecked());
  EXPECT_TRUE(D.CollateCB->GetChecked());
  EXPECT_EQ(D.E1->GetText(), u"1");
  EXPECT_EQ(D.UpDown1->GetMin(), 1);
  EXPECT_EQ(D.UpDown1->GetPosition(), 1);
  EXPECT_FALSE(D.UpDown1->GetWrap());
  EXPECT_EQ(D.UpDown1->GetAssociate(), D.E1);
  EXPECT_EQ(D.PB1->GetWidth(), 92);
  EXPECT_EQ(D.PB1->GetHeight(), 53);
  EXPECT_FALSE(D.Image1->GetVisible());
  EXPECT_EQ(D.Image1->GetPicture()->GetWidth(), 18);
  EXPECT_EQ(D.CollateImg->GetPicture()->GetWidth(), 74);
  EXPECT_EQ(D.NonCollateImg->GetPicture()->GetHeight(), 40);
  EXPECT_EQ(D.GetFont()->GetName(), u"宋体");
  EXPECT_EQ(D.GetFont()->GetSize(), 9);
  EXPECT_EQ(D.GetFont()->GetCharset(), 134);
  EXPECT_EQ(D.GetBorderStyle(), plat::bsDialog);
  EXPECT_EQ(D.GetPosition(), plat::poDesktopCenter);
  EXPECT_TRUE(D.GetCreating());
  Run(D, [](TfrmPrintSetting& S) { EXPECT_FALSE(S.GetCreating()); });
}

// Cancelled, the dialog selects the starting printer afresh: its settings
// go back to the driver's defaults.
TEST_F(PrintSettingTest, CancelLeavesTheStartingPrinterSelectedAfresh) {
  Landscape(1);
  TfrmPrintSetting D(nullptr);
  EXPECT_EQ(Run(D, [](TfrmPrintSetting& S) { Click(S.Button2); }), plat::mrCancel);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(plat::Printer()->GetOrientation(), plat::poPortrait);
  // Escape and the window's close box cancel the same way.
  Landscape(2);
  TfrmPrintSetting E(nullptr);
  EXPECT_EQ(Run(E,
                [](TfrmPrintSetting& S) {
                  NextPrinter(S);  // there is none after the last
                  plat::HeadlessHost::KeyPress(plat::VK_ESCAPE);
                }),
            plat::mrCancel);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(plat::Printer()->GetOrientation(), plat::poPortrait);
}

TEST_F(PrintSettingTest, AnotherPrinterIsCurrentAtOnceAndCancelReturns) {
  plat::Printer()->SetPrinterIndex(0);
  TfrmPrintSetting D(nullptr);
  Run(D, [](TfrmPrintSetting& S) {
    NextPrinter(S);
    EXPECT_EQ(S.CB1->GetItemIndex(), 1);
    EXPECT_EQ(Current(), 1) << "chosen printers are current at once";
    NextPrinter(S);
    EXPECT_EQ(Current(), 2);
    Click(S.Button2);
  });
  EXPECT_EQ(Current(), 0);
  // With OK the chosen printer stays.
  TfrmPrintSetting E(nullptr);
  EXPECT_EQ(Run(E,
                [](TfrmPrintSetting& S) {
                  NextPrinter(S);
                  Click(S.Button1);
                }),
            plat::mrOk);
  EXPECT_EQ(Current(), 1);
}

// The mended fault: losing the focus (to the properties dialog, or to
// another application's window) no longer selects the starting printer
// while the list still shows the chosen one.
TEST_F(PrintSettingTest, LosingTheFocusKeepsTheChosenPrinter) {
  plat::Printer()->SetPrinterIndex(0);
  TfrmPrintSetting D(nullptr);
  plat::DialogAnswer Props;
  Props.Kind = plat::DialogKind::PrinterProperties;
  Props.Orientation = plat::DMORIENT_LANDSCAPE;
  Props.Paper = plat::DMPAPER_A5;
  Props.Drive = [&D](plat::HWND Dlg) {
    EXPECT_FALSE(D.GetActive()) << "the properties dialog took the focus";
    EXPECT_EQ(Current(), 1);
    plat::SendMessage(plat::GetDlgItem(Dlg, plat::idLandscape), plat::BM_CLICK, 0, 0);
    plat::SendMessage(Dlg, plat::WM_COMMAND, plat::MAKEWPARAM(plat::IDOK, 0), 0);
  };
  plat::PushDialogAnswer(Props);
  EXPECT_EQ(Run(D,
                [](TfrmPrintSetting& S) {
                  NextPrinter(S);
                  Click(S.PropButton);
                  EXPECT_EQ(Current(), 1);
                  EXPECT_EQ(plat::Printer()->GetOrientation(), plat::poLandscape);
                  // Another window takes the focus and gives it back.
                  plat::TForm Other(nullptr);
                  Other.SetBounds(0, 0, 100, 80);
                  Other.Show();
                  Other.SetFocus();
                  plat::HeadlessHost::RunUntilIdle();
                  EXPECT_FALSE(S.GetActive());
                  Other.Hide();
                  S.SetFocus();
                  EXPECT_EQ(Current(), 1);
                  EXPECT_EQ(S.CB1->GetItemIndex(), 1);
                  Click(S.Button1);
                }),
            plat::mrOk);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(plat::Printer()->GetOrientation(), plat::poLandscape) << "the properties chosen stay";
  ASSERT_EQ(plat::DialogCalls().size(), 1u);
  EXPECT_EQ(plat::DialogCalls()[0].Title, u"Laser 属性");
}

// A properties dialog that ends without OK changes nothing: neither the
// printer nor its mode; the copy it worked on is freed.
TEST_F(PrintSettingTest, CancelledPropertiesChangeNothing) {
  Landscape(1);
  plat::UnicodeString Device, Driver, Port;
  plat::HGLOBAL Mode = nullptr;
  plat::Printer()->GetPrinter(Device, Driver, Port, Mode);
  plat::DEVMODEW Before;
  std::memcpy(&Before, plat::GlobalLock(Mode), sizeof Before);
  plat::GlobalUnlock(Mode);
  TfrmPrintSetting D(nullptr);
  plat::DialogAnswer Cancel;
  Cancel.Ok = false;
  Cancel.Orientation = plat::DMORIENT_PORTRAIT;
  plat::PushDialogAnswer(Cancel);
  D.PropertiesDlg();
  D.PropertiesDlg();  // unanswered on the headless host: cancelled too
  EXPECT_EQ(plat::DialogCalls().size(), 2u);
  EXPECT_EQ(Current(), 1);
  plat::Printer()->GetPrinter(Device, Driver, Port, Mode);
  EXPECT_EQ(std::memcmp(&Before, plat::GlobalLock(Mode), sizeof Before), 0);
  plat::GlobalUnlock(Mode);
}

// PB1 shows the collated picture at (8, 0) or the uncollated one at (0, 8)
// on the button face, silver left out; a click on the check box repaints.
TEST_F(PrintSettingTest, CollationPictureFollowsTheCheckBox) {
  plat::TBitmap Collated, Uncollated;
  Collated.LoadFromResourceName(plat::HInstance, u"CollatePicture");
  Uncollated.LoadFromResourceName(plat::HInstance, u"NonCollatePicture");
  const plat::COLORREF Face = plat::ColorToRGB(plat::clBtnFace);
  auto Check = [&](TfrmPrintSetting& S, plat::TBitmap& Picture, int Dx, int Dy) {
    plat::HeadlessHost::RunUntilIdle();
    int Wrong = 0;
    for (int Y = 0; Y < 53; ++Y)
      for (int X = 0; X < 92; ++X) {
        const int Px = X - Dx, Py = Y - Dy;
        plat::COLORREF Want = Face;
        if (Px >= 0 && Py >= 0 && Px < Picture.GetWidth() && Py < Picture.GetHeight() &&
            Picture.PixelColor(Px, Py) != 0xC0C0C0)
          Want = Picture.PixelColor(Px, Py);
        const auto Got = plat::HeadlessHost::PixelAt(S.GroupBox3, S.PB1->GetLeft() + X, S.PB1->GetTop() + Y);
        Wrong += Got != (long long)Want;
      }
    EXPECT_EQ(Wrong, 0);
  };
  TfrmPrintSetting D(nullptr);
  Run(D, [&](TfrmPrintSetting& S) {
    Check(S, Collated, 8, 0);
    Click(S.CollateCB);
    EXPECT_FALSE(S.CollateCB->GetChecked());
    Check(S, Uncollated, 0, 8);
    ClickAt(S.Label3);
    EXPECT_TRUE(S.CollateCB->GetChecked());
    Check(S, Collated, 8, 0);
  });
}

// Each press on the word "整理" toggles the check box, also the second of a
// double click (which arrives as a double-click event).
TEST_F(PrintSettingTest, TheCollateLabelTogglesTheCheckBox) {
  TfrmPrintSetting D(nullptr);
  Run(D, [](TfrmPrintSetting& S) {
    ClickAt(S.Label3);
    EXPECT_FALSE(S.CollateCB->GetChecked());
    plat::HeadlessHost::RunUntilIdle();
    plat::HeadlessHost::DoubleClick(S.GroupBox3, S.Label3->GetLeft() + 3, S.Label3->GetTop() + 3);
    EXPECT_FALSE(S.CollateCB->GetChecked()) << "two presses, two toggles";
    int Dbl = 0;
    auto Old = S.Label3->OnDblClick;
    S.Label3->OnDblClick = [&](plat::TObject* Sender) {
      ++Dbl;
      Old(Sender);
    };
    plat::HeadlessHost::DoubleClick(S.GroupBox3, S.Label3->GetLeft() + 3, S.Label3->GetTop() + 3);
    EXPECT_EQ(Dbl, 1);
    EXPECT_FALSE(S.CollateCB->GetChecked());
    Click(S.Button2);
  });
}

TEST_F(PrintSettingTest, EnteringThePageListChoosesTheRange) {
  TfrmPrintSetting D(nullptr);
  Run(D, [](TfrmPrintSetting& S) {
    EXPECT_TRUE(S.RB1->GetChecked());
    Click(S.E2);
    EXPECT_TRUE(S.RB3->GetChecked());
    EXPECT_FALSE(S.RB1->GetChecked());
    plat::HeadlessHost::TypeText(u"1,3");
    EXPECT_EQ(S.E2->GetText(), u"1,3");
    // Tab order leads there too.
    Click(S.RB2);
    EXPECT_TRUE(S.RB2->GetChecked());
    EXPECT_NE(S.GetActiveControl(), S.E2);
    S.E2->SetFocus();
    EXPECT_TRUE(S.RB3->GetChecked());
    // Clicking the range choice moves into the box.
    Click(S.RB1);
    Click(S.RB3);
    EXPECT_EQ(S.GetActiveControl(), S.E2);
    Click(S.Button2);
  });
  // While the dialog is being filled, checking the range choice moves no
  // focus (the dialog is not shown yet).
  TfrmPrintSetting E(nullptr);
  Print->SetPageNumbers(u"2-4");
  LoadPrintChoices(E, *Print);
  EXPECT_TRUE(E.RB3->GetChecked());
  EXPECT_EQ(E.GetActiveControl(), nullptr);
}

// The printer list draws each printer with its icon (olive left out) and
// its name 24 pixels in.
TEST_F(PrintSettingTest, PrinterListDrawsTheIconBesideTheName) {
  TfrmPrintSetting D(nullptr);
  Run(D, [](TfrmPrintSetting& S) {
    plat::HeadlessHost::RunUntilIdle();
    int Olive = 0, Dark = 0;
    for (int Y = 0; Y < S.CB1->GetHeight(); ++Y)
      for (int X = 0; X < 24; ++X) {
        const auto P = plat::HeadlessHost::PixelAt(S.CB1, X, Y);
        Olive += P == 0x008080;
        Dark += P == 0x000000;
      }
    EXPECT_EQ(Olive, 0);
    EXPECT_GT(Dark, 30) << "the printer's outline";
    // The dropped list's entries are 16 pixels high.
    EXPECT_EQ(plat::SendMessage(S.CB1->GetHandle(), plat::CB_GETITEMHEIGHT, 0, 0), 16);
    Click(S.Button2);
  });
}

// The preview's round: the dialog shows the report's settings, and after OK
// they come back as chosen ("当前页" as the page the preview shows).
TEST_F(PrintSettingTest, RunPrintSettingFillsAndCopiesTheReportsChoices) {
  Print->SetCopies(3);
  Print->SetCollate(false);
  Print->SetPrintPages(pgOdd);
  Print->SetPageNumbers(u"2-4");
  plat::PushModalAnswer([](plat::TCustomForm* F) {
    auto* S = dynamic_cast<TfrmPrintSetting*>(F);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->E1->GetText(), u"3");
    EXPECT_FALSE(S->CollateCB->GetChecked());
    EXPECT_EQ(S->CB2->GetItemIndex(), 1);
    EXPECT_TRUE(S->RB3->GetChecked());
    EXPECT_EQ(S->E2->GetText(), u"2-4");
    Click(S->RB2);
    S->UpDown1->SetPosition(5);
    S->CB2->SetItemIndex(2);
    Click(S->CollateCB);
    Click(S->Button1);
  });
  EXPECT_TRUE(RunPrintSetting(*Print, 7));
  EXPECT_EQ(Print->GetCopies(), 5);
  EXPECT_TRUE(Print->GetCollate());
  EXPECT_EQ(Print->GetPrintPages(), pgEven);
  EXPECT_EQ(Print->GetPageNumbers(), u"7");
  // Cancelled: nothing changes.
  plat::PushModalAnswer([](plat::TCustomForm* F) {
    auto* S = dynamic_cast<TfrmPrintSetting*>(F);
    Click(S->RB1);
    S->E1->SetText(u"9");
    Click(S->Button2);
  });
  EXPECT_FALSE(RunPrintSetting(*Print, 1));
  EXPECT_EQ(Print->GetCopies(), 5);
  EXPECT_EQ(Print->GetPageNumbers(), u"7");
}

TEST_F(PrintSettingTest, ChoicesAsTheyAreTyped) {
  struct Case {
    const char16_t* Copies;
    plat::TRadioButton* TfrmPrintSetting::*Range;
    const char16_t* List;
    int Copied;
    const char16_t* Pages;
  } Cases[] = {
      {u"2", &TfrmPrintSetting::RB1, u"", 2, u""},
      {u"abc", &TfrmPrintSetting::RB2, u"", 1, u"4"},
      {u"", &TfrmPrintSetting::RB3, u"1,3,5-12", 1, u"1,3,5-12"},
      {u"99999", &TfrmPrintSetting::RB3, u"5-3", 99999, u"5-3"},
      {u"0", &TfrmPrintSetting::RB1, u"ignored", 0, u""},
  };
  for (const Case& C : Cases) {
    TfrmPrintSetting D(nullptr);
    D.E1->SetText(C.Copies);
    D.E2->SetText(C.List);
    (D.*C.Range)->SetChecked(true);
    TVeltPrint R(nullptr);
    ApplyPrintChoices(ReadPrintChoices(D), R, 4);
    EXPECT_EQ(R.GetCopies(), C.Copied) << plat::UnicodeToUtf8(C.Copies);
    EXPECT_EQ(R.GetPageNumbers(), C.Pages) << plat::UnicodeToUtf8(C.Copies);
  }
}

// Without printers the dialog still builds and closes; its printer calls
// do nothing.
TEST_F(PrintSettingTest, WithoutPrintersNothingBreaks) {
  plat::SetPrinterDevices({});
  TfrmPrintSetting D(nullptr);
  EXPECT_EQ(D.CB1->GetItems()->GetCount(), 0);
  EXPECT_EQ(D.GetOldIndex(), -1);
  D.PropertiesDlg();
  D.SetPrinter(0);
  EXPECT_EQ(Run(D, [](TfrmPrintSetting& S) { Click(S.Button2); }), plat::mrCancel);
  EXPECT_TRUE(plat::DialogCalls().empty());
}

}  // namespace
}  // namespace velt::testing
