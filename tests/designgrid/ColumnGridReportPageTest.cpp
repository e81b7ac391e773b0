// The Column, Grid and Report pages: scopes, prompts, reloads, refusals.
#include "DesignPagesFixture.h"

#include "foundation/Veltconsts.h"
#include "grid/VeltColumn.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

// Types text into inspector rows by name, then checks what arrived in the grid or the printer and
// what the row shows afterwards. The three page fixtures differ only in the inspector Page()
// returns, which the shared helpers Edit, Shown and Toggle take as target. Sub-rows can be edited
// or read only after Toggle has opened their parent row. Ctx.Modified is cleared just before an
// edit that must be refused, since earlier edits may have set it. Messages collects what the pages
// say, and Answers holds the replies to their prompts.
class ColumnPageTest : public DesignPagesFixture {
 protected:
  TInspector* Page() { return Ctx.ColumnInspector; }
};

TEST_F(ColumnPageTest, BlockEditsReachTheBlocksColumnsOnly) {
  // Columns 1 and 5 border the block of columns 2 to 4, so an edit that spreads one column too far
  // shows up in them.
  const int Width1 = Grid->Columns(1)->GetWidth(), Width5 = Grid->Columns(5)->GetWidth();
  Block(1, 2, 3, 4);
  Edit(Page(), u"Width", u"77");
  for (int C = 2; C <= 4; ++C) EXPECT_EQ(Grid->Columns(C)->GetWidth(), 77) << C;
  EXPECT_EQ(Grid->Columns(1)->GetWidth(), Width1);
  EXPECT_EQ(Grid->Columns(5)->GetWidth(), Width5);
  EXPECT_EQ(Shown(Page(), u"Width"), u"77");
}

TEST_F(ColumnPageTest, NameAndFieldNameStayOnTheCurrentColumnTheCaptionSpreads) {
  Block(1, 2, 3, 4);
  // Column 2 is the current one. Column 3 lies in the same block and must keep its empty name.
  Edit(Page(), u"Name", u"colA");
  EXPECT_EQ(Grid->Columns(2)->GetName(), u"colA");
  EXPECT_EQ(Grid->Columns(3)->GetName(), u"");
  Edit(Page(), u"FieldName", u"金额");
  EXPECT_EQ(Grid->Columns(2)->GetFieldName(), u"金额");  // no trip through the code page
  EXPECT_EQ(Grid->Columns(3)->GetFieldName(), u"");
  // The field name edit also replaced colA, the name typed before. The caption goes to all of
  // columns 2 to 4, while column 5, outside the block, stays blank.
  EXPECT_EQ(Grid->Columns(2)->GetName(), u"金额");
  for (int C = 2; C <= 4; ++C) EXPECT_EQ(Grid->Columns(C)->GetTitle()->GetCaption(), u"金额") << C;
  EXPECT_EQ(Grid->Columns(5)->GetTitle()->GetCaption(), u"");
}

TEST_F(ColumnPageTest, PasswordCharCtl3DAndRefusals) {
  Go(1, 3);
  // Only the first character counts: xyz gives x. Empty text gives the character 0, which the row
  // shows as #0.
  Edit(Page(), u"PasswordChar", u"xyz");
  EXPECT_EQ(Grid->Columns(3)->GetPasswordChar(), 'x');
  Edit(Page(), u"PasswordChar", u"");
  EXPECT_EQ(Grid->Columns(3)->GetPasswordChar(), 0);
  EXPECT_EQ(Shown(Page(), u"PasswordChar"), u"#0");
  // The password edits came before, so the flag is reset to let the two refused texts below prove
  // they changed nothing.
  Ctx.Modified = false;
  Edit(Page(), u"CellType", u"10");
  Edit(Page(), u"Digits", u"abc");
  EXPECT_FALSE(Ctx.Modified);
  EXPECT_EQ(Grid->Columns(3)->GetCellType(), ctEdit);
  // The Ctl3D row may be absent, which a negative index tells; the edit is tried only where the
  // row exists.
  const int K = RowIndex(Page(), u"Ctl3D");
  if (K >= 0) {
    Edit(Page(), u"Ctl3D", u"True");
    EXPECT_TRUE(Ctx.Modified);
  }
}

TEST_F(ColumnPageTest, NoColumnSaysSo) {
  // With no columns left there is nothing to edit, so the width must end in a single message.
  Resize(0, 0);
  Edit(Page(), u"Width", u"50");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], SNeedSelectAColumn());
}

TEST_F(ColumnPageTest, TitleSubRowsEditTheTitle) {
  Go(1, 2);
  // Caption and Alignment are sub-rows of Title and have to be opened first.
  Toggle(Page(), u"Title");
  Edit(Page(), u"Caption", u"Head");
  Edit(Page(), u"Alignment", u"taLeftJustify");
  EXPECT_EQ(Grid->Columns(2)->GetTitle()->GetCaption(), u"Head");
  EXPECT_EQ(Grid->Columns(2)->GetTitle()->GetAlignment(), plat::taLeftJustify);
}

class GridPageTest : public DesignPagesFixture {
 protected:
  TInspector* Page() { return Ctx.GridInspector; }
};

TEST_F(GridPageTest, BothOptionKeysSwitchOneBit) {
  Toggle(Page(), u"Options");
  const TVeltGridOptions Before = Grid->GetOptions();
  // The typed value is the opposite of the current one, so the bit really changes whatever the
  // grid starts with. Comparing whole sets afterwards also catches a second bit switched by
  // mistake.
  Edit(Page(), u"vgoShadow", Before.Contains(vgoShadow) ? u"False" : u"True");
  TVeltGridOptions Expected = Before;
  if (Before.Contains(vgoShadow)) Expected.Exclude(vgoShadow); else Expected.Include(vgoShadow);
  EXPECT_TRUE(Grid->GetOptions() == Expected);
  // The short key reaches the same bit.
  const int K = RowIndex(Page(), u"vgoShadow");
  // The row is renamed in place, so the next edit arrives under the key without its vgo prefix. It
  // types the starting value, which must bring back the whole original set.
  Page()->GetItems()->Put(K, u"shadow");
  Edit(Page(), u"shadow", Before.Contains(vgoShadow) ? u"True" : u"False");
  EXPECT_TRUE(Grid->GetOptions() == Before);
}

TEST_F(GridPageTest, AllThirtyTwoOptionRowsFollowTheGrid) {
  Toggle(Page(), u"Options");
  TVeltGridOptions Options = Grid->GetOptions();
  // Two bits on and one off make sure that the rows show both True and False.
  Options.Include(vgoShowFilter);
  Options.Include(vgoQuickShowHint);
  Options.Exclude(vgoAutoCalFormula);
  Grid->SetOptions(Options);
  // The options were set on the grid directly, not through the page, so the page has to reload
  // before its rows are read.
  Pages->GridPage.UpdateGridProperty();
  for (const auto& O : TGridPage::Options())
    EXPECT_EQ(Shown(Page(), O.Name), Options.Contains(static_cast<TVeltGridOption>(O.Bit)) ? u"True" : u"False")
        << plat::UnicodeToUtf8(O.Name);
}

TEST_F(GridPageTest, ColsPromptNoKeepsTheCountYesChangesIt) {
  // 7 is the message box code for No and 6 for Yes. After No the grid keeps its 8 columns and the
  // row returns from the typed 3 to 8.
  Answers = {7};
  Edit(Page(), u"Cols", u"3");
  EXPECT_EQ(Grid->GetCols(), 8);
  EXPECT_EQ(Shown(Page(), u"Cols"), u"8");
  // ASSERT ends the test here if no prompt came, before Messages[0] is read.
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], SClearContentTip());
  Answers = {6};
  Edit(Page(), u"Cols", u"3");
  EXPECT_EQ(Grid->GetCols(), 3);
  EXPECT_EQ(Shown(Page(), u"Cols"), u"3");
}

TEST_F(GridPageTest, UnitTypeReloadsThePage) {
  // The margin rows are open before the unit changes, so they must be refilled with the grid's
  // value in the new unit, at two decimals.
  Toggle(Page(), u"PhyMargin");
  Edit(Page(), u"UnitType", u"utMillimeter");
  EXPECT_EQ(Grid->GetUnitType(), utMillimeter);
  EXPECT_EQ(Shown(Page(), u"PhyLeftMargin"), plat::FormatFloat(u"0.00", Grid->GetPhyLeftMargin()));
}

TEST_F(GridPageTest, PlainRowsAndExportHiddenReachTheGrid) {
  Edit(Page(), u"ExportHiddenCol", u"True");
  Edit(Page(), u"ExportHiddenRow", u"True");
  Edit(Page(), u"MoveDirEnter", u"mdRight");
  Edit(Page(), u"TitleColor", u"clGreen");
  EXPECT_TRUE(Grid->GetExportHiddenCol());
  EXPECT_TRUE(Grid->GetExportHiddenRow());
  EXPECT_EQ(Grid->GetMoveDirEnter(), mdRight);
  EXPECT_EQ(Grid->GetTitleColor(), plat::clGreen);
  Ctx.Modified = false;
  Edit(Page(), u"GridType", u"9");
  EXPECT_FALSE(Ctx.Modified);
}

class ReportPageTest : public DesignPagesFixture {
 protected:
  TInspector* Page() { return Ctx.ReportInspector; }
};

TEST_F(ReportPageTest, EditsReachThePrinter) {
  const int W = Print->GetPageWidth();
  // 70000 does not fit in 16 bits, so a narrower type on the way would alter it. The page width
  // must not follow the size.
  Edit(Page(), u"PageSize", u"70000");
  EXPECT_EQ(Print->GetPageSize(), 70000);
  EXPECT_EQ(Print->GetPageWidth(), W);
  Toggle(Page(), u"Footer");
  Edit(Page(), u"Footer_LeftText", u"left");
  EXPECT_EQ(Print->GetFooter()->GetLeftText(), u"left");
  Toggle(Page(), u"PageMargins");
  Ctx.Modified = false;
  // A negative margin is refused: Top stays at 15 and the design is not marked as modified.
  Edit(Page(), u"PageMargins_Top", u"-1");
  EXPECT_EQ(Print->GetPageMargins()->GetTop(), 15);
  EXPECT_FALSE(Ctx.Modified);
  Edit(Page(), u"PrintZoom", u"150");
  EXPECT_EQ(Print->GetPrintZoom(), 150);
}

TEST_F(ReportPageTest, PaperListsFromThePrinter) {
  auto Device = [](std::vector<short> Papers) {
    plat::TPrinterDevice D = ScreenResolutionPrinter();
    D.Papers = std::move(Papers);
    return D;
  };
  struct Case {
    std::vector<plat::TPrinterDevice> Devices;
    // Entries expected in the paper list, the closing [Custom] included.
    std::size_t Names;
  };
  std::vector<short> Many;
  for (int I = 0; I < 300; ++I) Many.push_back(I % 2 ? plat::DMPAPER_A4 : plat::DMPAPER_LETTER);
  // No printer gives A4 and [Custom], 2 names; a printer without papers gives [Custom] alone. Two
  // papers give 3 names. 300 papers would make 301, but the list stops at 256: 255 papers and
  // [Custom].
  const Case Cases[] = {{{}, 2}, {{Device({})}, 1}, {{Device({plat::DMPAPER_A4, plat::DMPAPER_LETTER})}, 3},
                        {{Device(Many)}, 256}};
  for (const auto& C : Cases) {
    // The printers must be replaced before GetSettings, which builds the lists from them.
    plat::SetPrinterDevices(C.Devices);
    TInspectorLists L;
    TReportPage::GetSettings(L);
    ASSERT_EQ(std::size_t(L.PageSizeList->GetCount()), C.Names);
    EXPECT_EQ(L.PageSizeList->Get(L.PageSizeList->GetCount() - 1), u"[Custom]");
    // Names and values run in parallel, so the last value belongs to [Custom].
    EXPECT_EQ(L.PageSizeValues.back(), 256);
    if (C.Devices.empty()) {
      EXPECT_EQ(L.PageSizeList->Get(0), u"A4");
      EXPECT_EQ(L.PageSizeValues[0], 9);
    }
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(ReportPageTest, BandFontEditorsReachTheirBandOnly) {
  Toggle(Page(), u"PageHeader");
  // Stands in for the user's choice in the font dialog; 21 then marks whichever font the editor
  // reached.
  FontAnswer = [](plat::TFont* F) { F->SetSize(21); };
  // Sub-row captions start with four spaces, and the search compares the full text. Detail stays
  // -1 if nothing matches, and the ASSERT stops before that index is used.
  int Detail = -1;
  for (int K = 0; K < Page()->GetCount(); ++K)
    if (Page()->GetItems()->Get(K) == u"    DetailFont") Detail = K;
  ASSERT_GE(Detail, 0);
  Page()->GetProp(Detail)->Editor(nullptr);
  EXPECT_EQ(Print->GetPageHeader()->GetDetailFont()->GetSize(), 21);
  // The header's own font is the nearest wrong target, the report title's font one in another
  // band.
  EXPECT_NE(Print->GetPageHeader()->GetFont()->GetSize(), 21);
  EXPECT_NE(Print->GetReportTitle()->GetFont()->GetSize(), 21);
  EXPECT_TRUE(Ctx.Modified);
}

}  // namespace
}  // namespace velt::testing
