#include "print/PrintFixture.h"

namespace velt::testing {
namespace {

class VeltPrintTest : public PrintFixture {};

TEST_F(VeltPrintTest, DefaultsWithAndWithoutAPrinter) {
  TVeltPrint p(nullptr);
  EXPECT_EQ(p.GetPageSize(), 9);
  EXPECT_EQ(p.GetPageWidth(), 210);
  EXPECT_EQ(p.GetPageHeight(), 297);
  EXPECT_EQ(p.GetPageMargins()->GetLeft(), 15);
  EXPECT_TRUE(p.GetReportTitle()->GetFont()->GetStyle().Contains(plat::fsBold));
  EXPECT_EQ(p.GetPrintZoom(), 100);
  EXPECT_EQ(p.GetHorzSpaceToBreak(), 200);
  plat::SetPrinterDevices({});
  TVeltPrint none(nullptr);
  EXPECT_EQ(none.GetPageSize(), 9);
  EXPECT_EQ(none.GetPageWidth(), 0);
  EXPECT_EQ(none.GetPageHeight(), 0);
  EXPECT_EQ(none.GetOrientation(), plat::poPortrait);
  EXPECT_EQ(PrinterWidth(), 793);
  EXPECT_EQ(PrinterPixelsPer100mmX(), 378);
  EXPECT_EQ(GetPhicalPaperMM(), plat::TSize(210, 297));
}

TEST_F(VeltPrintTest, TheLinkRunsBothWaysAndEndsWithEitherSide) {
  EXPECT_EQ(TVeltPrint::PrinterOf(Grid), Print);
  Print->SetPrintZoom(130);
  EXPECT_EQ(Grid->GetPrintZoom(), 130);
  // A second printer takes the grid; freeing the first leaves the second's link.
  auto* second = new TVeltPrint(nullptr);
  second->SetVeltGrid(Grid);
  EXPECT_EQ(TVeltPrint::PrinterOf(Grid), second);
  delete Print;
  Print = nullptr;
  EXPECT_EQ(TVeltPrint::PrinterOf(Grid), second);
  // A grid of another owner, freed: the printer has no grid left.
  delete Grid;
  Grid = nullptr;
  EXPECT_EQ(second->GetVeltGrid(), nullptr);
  EXPECT_EQ(second->GetPageCount(), 0);
  delete second;
}

TEST_F(VeltPrintTest, PageLinesShowThePagesOnTheSheet) {
  Grid->SetBounds(0, 0, 630, 470);
  Sheet(60, 8, 20, 60);
  Paper(100, 60);  // pages of 378 x 227
  Grid->SetShowPagesLine(true);
  const auto& lines = Grid->GetPagesList();
  ASSERT_FALSE(lines.empty());
  std::vector<plat::TRect> pages;
  Print->GetPagesRect(pages);
  EXPECT_EQ(lines, pages);
  plat::HeadlessHost::RunUntilIdle();
  // The right side of the first page, in the blue of the page lines.
  const plat::TRect first = lines[0];
  const plat::TRect cell = Grid->CellRect(0, 0);
  const int y = cell.Top + 5;
  std::vector<int> blue;
  for (int x = 0; x < Grid->GetClientWidth(); ++x)
    if (PixelAt(x, y) == 0xFF0000) blue.push_back(x - cell.Left);
  ASSERT_FALSE(blue.empty());
  // The lines of the first page's two sides, two pixels wide.
  EXPECT_LE(std::abs(blue.front() - first.Left), 1);
  const auto side = std::find_if(blue.begin(), blue.end(), [&](int b) { return std::abs(b - first.Right) <= 1; });
  ASSERT_NE(side, blue.end());
  const int x = *side + cell.Left;
  Grid->SetShowPagesLine(false);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_NE(PixelAt(x, y), 0xFF0000);
}

TEST_F(VeltPrintTest, PaperGoesToThePrinter) {
  Print->SetPageSize(plat::DMPAPER_A5);
  Print->SetOrientation(plat::poLandscape);
  Print->SettingPrinter();
  plat::TSize s;
  EXPECT_EQ(GetPaperSize(s), plat::DMPAPER_A5);
  EXPECT_EQ(PrinterWidth(), 794);  // 210 mm at 96 dpi
  EXPECT_EQ(Print->GetPageScreenWidth(), 794);
  SetPrinterCustomPaper(65535, -1, 100, 150);
  EXPECT_EQ(GetPaperSize(s), plat::DMPAPER_USER);
  EXPECT_EQ(s, plat::TSize(1000, 1500));
  EXPECT_THROW(SetPrinterCustomPaper(65535, -1, 4000, 150), plat::ERangeError);
  EXPECT_EQ(GetPaperSize(s), plat::DMPAPER_USER);
  EXPECT_EQ(s, plat::TSize(1000, 1500)) << "refused, nothing changed";
}

// Each page turn of the preview asks for the report's paper: the printer
// takes it again only when something changed, a paper of another report or
// the printer's mode changed behind the report's back.
TEST_F(VeltPrintTest, PaperGoesToThePrinterAgainOnlyWhenItChanged) {
  Print->SetPageSize(plat::DMPAPER_A5);
  Print->SetOrientation(plat::poLandscape);
  Print->SettingPrinter();
  const plat::HDC taken = plat::Printer()->GetHandle();
  EXPECT_EQ(plat::TSize(PrinterWidth(), PrinterHeight()), plat::TSize(794, 559));
  Print->SettingPrinter();
  EXPECT_EQ(plat::Printer()->GetHandle(), taken) << "the same paper is not pushed again";
  EXPECT_EQ(plat::TSize(PrinterWidth(), PrinterHeight()), plat::TSize(794, 559));
  // Another report's paper.
  TVeltPrint other(Form);
  other.SetVeltGrid(Grid);
  other.SetPageSize(plat::DMPAPER_A4);
  other.SettingPrinter();
  EXPECT_EQ(plat::TSize(PrinterWidth(), PrinterHeight()), plat::TSize(794, 1123));
  // The printer's mode turned to landscape directly: the report's portrait
  // goes back to it.
  plat::UnicodeString device, driver, port;
  plat::HGLOBAL mode = nullptr;
  plat::Printer()->GetPrinter(device, driver, port, mode);
  ASSERT_NE(mode, nullptr);
  static_cast<plat::DEVMODEW*>(plat::GlobalLock(mode))->dmOrientation = plat::DMORIENT_LANDSCAPE;
  plat::GlobalUnlock(mode);
  EXPECT_EQ(PrinterWidth(), 1123);
  other.SettingPrinter();
  EXPECT_EQ(plat::TSize(PrinterWidth(), PrinterHeight()), plat::TSize(794, 1123));
  Print->SettingPrinter();
  EXPECT_EQ(plat::TSize(PrinterWidth(), PrinterHeight()), plat::TSize(794, 559));
}

}  // namespace
}  // namespace velt::testing
