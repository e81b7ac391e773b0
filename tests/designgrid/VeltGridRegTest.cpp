// The components in the form designer, through the design host: the
// palette page, the grid's verbs (the Cell Designer writes back on OK and
// tells the form designer once; Cancel tells nothing), the report's paper
// drop-down over the printer's papers, and the About property with its box.
#include <gtest/gtest.h>

#include "designer/AboutForm.h"
#include "designer/DesignGrid.h"
#include "designer/VeltGridReg.h"
#include "grid/VeltGrid.h"
#include "platform/design/DesignHost.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/printers/PaperList.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ShellApi.h"
#include "print/VeltPrint.h"

namespace velt::testing {
namespace {

using namespace plat;

TPrinterDevice OfficePrinter(std::vector<short> Papers) {
  TPrinterDevice D;
  D.Name = u"Office";
  D.Papers = std::move(Papers);
  return D;
}

class DesignTimeRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearMessageBoxCalls();
    ClearShellExecuteCalls();
    SetPrinterDevices({OfficePrinter({DMPAPER_A4, DMPAPER_LETTER})});
    DesignGridInitialize();
    Host = std::make_unique<TDesignHost>();
    Host->GetForm()->Show();
    Host->LoadPackage(u"veltlib", &velt::VeltGridReg::Register);
  }
  void TearDown() override {
    Host.reset();
    DesignGridFinalize();
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
    ReloadPrinterDevices("127.0.0.1:1");
  }
  std::vector<UnicodeString> Papers(TComponent* Print) { return Host->GetPropertyValues(Print, u"PageSize"); }
  static UnicodeString Name(short Code) { return FindPaper(Code)->Name; }

  std::unique_ptr<TDesignHost> Host;
};

TEST_F(DesignTimeRegistration, ThePaletteHoldsBothComponentsAndTheGridHasTwoVerbs) {
  EXPECT_EQ(Host->GetPages(), std::vector<UnicodeString>{u"VeltLib"});
  EXPECT_EQ(Host->GetPageClasses(u"VeltLib"), (std::vector<UnicodeString>{u"TVeltGrid", u"TVeltPrint"}));
  TComponent* Grid = Host->DropComponent(u"TVeltGrid", 10, 20);
  TComponent* Print = Host->DropComponent(u"TVeltPrint");
  EXPECT_NE(dynamic_cast<TVeltGrid*>(Grid), nullptr);
  EXPECT_TRUE(Grid->GetComponentState().Contains(csDesigning));
  EXPECT_EQ(Grid->GetName(), u"VeltGrid1");
  EXPECT_EQ(Host->GetVerbs(Grid), (std::vector<UnicodeString>{u"Grid Designer", u"About Veltlib"}));
  EXPECT_TRUE(Host->GetVerbs(Print).empty());
  TVeltGridEditor Editor(Grid, Host.get());
  EXPECT_EQ(Editor.GetVerb(2), u"");
  EXPECT_EQ(Editor.GetVerb(-1), u"");
  Editor.ExecuteVerb(2);  // no verb: nothing opens, nothing changes
  Editor.ExecuteVerb(-1);
  EXPECT_EQ(Host->GetModifiedCount(), 2);  // the two drops
  // Unloading the package takes the page and the editors with it.
  Host->UnloadPackage(u"veltlib");
  EXPECT_TRUE(Host->GetPages().empty());
  EXPECT_TRUE(Host->GetVerbs(Grid).empty());
  EXPECT_EQ(Host->GetPropertyValue(Print, u"PageSize"), u"9");
}

// The verb's designer: what is typed there reaches the grid on the form on
// OK, which counts one modification; Cancel counts none and changes nothing.
TEST_F(DesignTimeRegistration, TheGridDesignerVerbWritesBackOnOkAndTellsTheFormDesignerOnce) {
  auto* Grid = static_cast<TVeltGrid*>(Host->DropComponent(u"TVeltGrid"));
  Grid->Cells(2, 2)->SetText(u"kept");
  const int Drops = Host->GetModifiedCount();
  TfrmDesign* D = nullptr;
  auto FindDesigner = [&](TScriptedSession& S) {
    S.Answer([&](TCustomForm* F) {
      D = dynamic_cast<TfrmDesign*>(F);
      if (!D && F) D = dynamic_cast<TfrmDesign*>(F->GetOwner());
      ASSERT_NE(D, nullptr);
    });
  };
  auto ClickButton = [](TToolButton* B) {
    HeadlessHost::Click(static_cast<TWinControl*>(B->GetParent()), B->GetLeft() + 5, B->GetTop() + 5);
  };
  {
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] { ClickButton(D->btnCancel); });
    Host->ExecuteVerb(Grid, 0);
    EXPECT_EQ(S.Pending(), 0);
  }
  EXPECT_EQ(Host->GetModifiedCount(), Drops);
  {
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      const TRect R = D->VeltGrid1->CellRect(1, 1);
      HeadlessHost::Click(D->VeltGrid1, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      HeadlessHost::TypeText(u"设计");
      HeadlessHost::KeyPress(VK_RETURN);
    });
    S.Do([&] { ClickButton(D->btnOK); });
    Host->DoubleClick(Grid);  // Edit: the first verb
    EXPECT_EQ(S.Pending(), 0);
  }
  EXPECT_EQ(Host->GetModifiedCount(), Drops + 1);
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"设计");
  EXPECT_EQ(Grid->Cells(2, 2)->GetText(), u"kept");
  EXPECT_TRUE(MessageBoxCalls().empty());
}

TEST_F(DesignTimeRegistration, PageSizeOffersThePrintersPapersAndCustom) {
  TComponent* Print = Host->DropComponent(u"TVeltPrint");
  EXPECT_EQ(Host->GetPropertyAttributes(Print, u"PageSize"), TPropertyAttributes{paValueList});
  EXPECT_EQ(Papers(Print), (std::vector<UnicodeString>{Name(DMPAPER_A4), Name(DMPAPER_LETTER), u"[Custom]"}));
  EXPECT_EQ(Host->GetPropertyValue(Print, u"PageSize"), Name(DMPAPER_A4));
  struct Case {
    UnicodeString Typed;
    int Stored;
  } Cases[] = {
      {u"[Custom]", 256}, {Name(DMPAPER_LETTER), DMPAPER_LETTER}, {u"9", DMPAPER_A4}, {u"256", 256},
      {u" 1 ", DMPAPER_LETTER}, {u"[custom]", 256},
  };
  const int Before = Host->GetModifiedCount();
  for (const Case& C : Cases) {
    Host->SetPropertyValue(Print, u"PageSize", C.Typed);
    EXPECT_EQ(static_cast<TVeltPrint*>(Print)->GetPageSize(), C.Stored) << UnicodeToUtf8(C.Typed);
  }
  EXPECT_EQ(Host->GetModifiedCount(), Before + 6);
  EXPECT_EQ(Host->GetPropertyValue(Print, u"PageSize"), u"[Custom]");
  // Texts that name no paper and no listed code: refused, the value kept.
  for (const char16_t* Bad : {u"foo", u"", u"8", u"0", u"-1", u"257", u"9.0"}) {
    EXPECT_THROW(Host->SetPropertyValue(Print, u"PageSize", Bad), EPropertyError) << UnicodeToUtf8(Bad);
    EXPECT_EQ(static_cast<TVeltPrint*>(Print)->GetPageSize(), 256);
  }
  EXPECT_EQ(Host->GetModifiedCount(), Before + 6);
  // A code the printer does not list shows as that code.
  static_cast<TVeltPrint*>(Print)->SetPageSize(DMPAPER_A3);
  EXPECT_EQ(Host->GetPropertyValue(Print, u"PageSize"), u"8");
}

// The printer's paper count at its edges: none, a great many, no printer.
TEST_F(DesignTimeRegistration, PaperListsOfEveryLengthStayInTheirTable) {
  TComponent* Print = Host->DropComponent(u"TVeltPrint");
  auto* P = static_cast<TVeltPrint*>(Print);

  SetPrinterDevices({OfficePrinter({})});
  EXPECT_EQ(Papers(Print), std::vector<UnicodeString>{u"[Custom]"});
  EXPECT_THROW(Host->SetPropertyValue(Print, u"PageSize", u"9"), EPropertyError);
  Host->SetPropertyValue(Print, u"PageSize", u"256");
  EXPECT_EQ(P->GetPageSize(), 256);

  // 300 papers: the first 255 are kept, then "[Custom]".
  std::vector<short> Many;
  for (int I = 0; I < 300; ++I) Many.push_back(I < 254 ? DMPAPER_LETTER : DMPAPER_A4);
  SetPrinterDevices({OfficePrinter(Many)});
  TVeltPageSizeProperty Editor(Host.get(), 1);
  Editor.SetPropEntry(0, Print, GetClassInfo(Print)->FindProperty(u"PageSize"));
  EXPECT_EQ(Editor.PaperSizesNum, 256);
  EXPECT_EQ(Editor.FPaperNames->GetCount(), 256);
  EXPECT_EQ(Editor.PaperSizes[254], DMPAPER_A4);
  EXPECT_EQ(Editor.PaperSizes[255], 256);
  const std::vector<UnicodeString> Listed = Papers(Print);
  ASSERT_EQ(Listed.size(), 256u);
  EXPECT_EQ(Listed.back(), u"[Custom]");
  Host->SetPropertyValue(Print, u"PageSize", u"[Custom]");
  EXPECT_EQ(P->GetPageSize(), 256);
  Host->SetPropertyValue(Print, u"PageSize", Name(DMPAPER_A4));
  EXPECT_EQ(P->GetPageSize(), DMPAPER_A4);

  // No printer: no list; a value shows as its code and no text is taken.
  SetPrinterDevices({});
  EXPECT_TRUE(Papers(Print).empty());
  EXPECT_EQ(Host->GetPropertyValue(Print, u"PageSize"), u"9");
  P->SetPageSize(70);
  EXPECT_EQ(Host->GetPropertyValue(Print, u"PageSize"), u"70");
  EXPECT_THROW(Host->SetPropertyValue(Print, u"PageSize", u"9"), EPropertyError);
  EXPECT_EQ(P->GetPageSize(), 70);
  // A printer whose capability query fails offers no papers of its own.
  EXPECT_TRUE(PrinterPapers(u"No such printer", u"", nullptr, 255).empty());
}

TEST_F(DesignTimeRegistration, AboutShowsEmptyAndItsBoxLinksReachTheShell) {
  TComponent* Grid = Host->DropComponent(u"TVeltGrid");
  EXPECT_EQ(Host->GetPropertyValue(Grid, u"About"), u"");
  EXPECT_EQ(Host->GetPropertyAttributes(Grid, u"About"), (TPropertyAttributes{paDialog, paReadOnly}));
  EXPECT_THROW(Host->SetPropertyValue(Grid, u"About", u"typed"), EPropertyError);
  EXPECT_EQ(Host->GetPropertyValue(Grid, u"About"), u"");

  TfrmAbout* Box = nullptr;
  UnicodeString Web, Mail;
  auto ClickLabel = [&](TLabel* L) { HeadlessHost::Click(Box, L->GetLeft() + 3, L->GetTop() + 3); };
  {
    TScriptedSession S;
    S.Answer([&](TCustomForm* F) {
      Box = dynamic_cast<TfrmAbout*>(F);
      ASSERT_NE(Box, nullptr);
      EXPECT_EQ(Box->GetCaption(), u"About Veltlib");
      EXPECT_EQ(Box->lblVersion->GetCaption(), u"Veltlib V 7.2");
      EXPECT_EQ(Box->GetClientWidth(), 336);
      Web = Box->lblWebPage->GetCaption();
      Mail = Box->lblEmail->GetCaption();
      ClickLabel(Box->lblWebPage);
    });
    S.Do([&] { ClickLabel(Box->lblEmail); });
    S.Do([&] { HeadlessHost::Click(Box, Box->Button1->GetLeft() + 5, Box->Button1->GetTop() + 5); });
    Host->EditProperty(Grid, u"About");
    EXPECT_EQ(S.Pending(), 0);
  }
  ASSERT_EQ(ShellExecuteCalls().size(), 2u);
  EXPECT_EQ(ShellExecuteCalls()[0].file, Web);
  EXPECT_EQ(ShellExecuteCalls()[1].file, u"Mailto:" + Mail);
  EXPECT_EQ(ShellExecuteCalls()[1].operation, u"open");
  EXPECT_GT(ShellExecuteCalls()[1].result, 32);
  // The second verb opens the same box; the OK key closes it.
  {
    TScriptedSession S;
    S.Answer([&](TCustomForm* F) { EXPECT_NE(dynamic_cast<TfrmAbout*>(F), nullptr); });
    S.Key(VK_RETURN);
    Host->ExecuteVerb(Grid, 1);
    EXPECT_EQ(S.Pending(), 0);
  }
  EXPECT_EQ(Host->GetModifiedCount(), 1);  // the drop only
}

}  // namespace
}  // namespace velt::testing
