// A sheet holding a chart, printed to the "PDF" printer and shown in the
// preview: line and bar charts with marks over 10,000 and 100,000 points,
// huge values, infinities and NaNs, an empty series and no series at all.
// The document has the report's pages at the paper's size, the chart comes
// out on its page (ink where it stands), and the preview's page is the
// printed one.

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "PageCompare.h"
#include "PreviewFixture.h"
#include "controls/VeltChart.h"
#include "platform/charts/Chart.h"

using namespace velt;
using namespace velt::testing;
using plat::HeadlessHost;
using plat::TRect;
using plat::UnicodeString;

namespace {

struct ChartCase {
  const char* Name;
  TSeriesType Type;
  int Points;
  bool Marks;
  std::function<double(int)> Y;  // nil: no series at all
  // Marks so many that they cover the chart: their frames' one-pixel pens
  // must be as wide on paper as in the preview, or the squares they cross
  // differ in grey.
  bool Dense = false;
};
void PrintTo(const ChartCase& Case, std::ostream* Out) { *Out << Case.Name; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kMax = std::numeric_limits<double>::max();

#ifdef VELT_SANITIZED
// The sanitizers slow the raster code several times: the largest charts
// keep a fifth of their points there.
constexpr int kMostPoints = 20000, kMostBars = 600;
#else
constexpr int kMostPoints = 100000, kMostBars = 3000;
#endif

const ChartCase kCharts[] = {
    {"line_marks_10k", stLine, 10000, true, [](int i) { return std::sin(i / 300.0) * 1000 + i % 7; }, true},
    {"line_marks_most", stLine, kMostPoints, true, [](int i) { return std::sin(i / 3000.0) * 1000 + i % 11; }, true},
    {"bar_marks_most", stVertBar, kMostBars, true, [](int i) { return (i * 7919) % 1000 - 300.0; }, true},
    {"huge_values", stLine, 2000, true, [](int i) { return i % 2 ? kMax / (1 + i % 5) : -kMax / 3; }},
    {"huge_bars", stVertBar, 500, true, [](int i) { return i % 3 ? 1e300 * i : -1e307; }},
    {"nan_and_infinity", stLine, 3000, true,
     [](int i) { return i % 5 == 0 ? kNaN : i % 7 == 0 ? kInf : i % 11 == 0 ? -kInf : double(i % 100); }},
    {"nan_bars", stVertBar, 300, true, [](int i) { return i % 2 ? kNaN : double(i); }},
    {"tiny_values", stLine, 1000, true, [](int i) { return 1e-300 * (i % 13); }, true},
    {"empty_series", stLine, 0, true, [](int) { return 0.0; }},
    {"no_series", stLine, 0, false, nullptr},
};

class ChartPrintTest : public PreviewFixture, public ::testing::WithParamInterface<ChartCase> {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    if (!Tools() || !test_support::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
    Print->SetShowProgress(false);
    Sheet(12, 5, 24, 90);
    for (int r = 0; r < 12; ++r) Grid->Cells(r, 0)->SetText(u"row " + plat::IntToStr(r));
  }
  // The case's chart anchored at cell (2, 1), 360 x 220 pixels.
  double PrintAndShow(const ChartCase& K);
  TVeltChart* MakeChart(const ChartCase& K) {
    TVeltChart* C = Grid->InsertChart(u"Attack", 2, 1, false);
    if (!C) return nullptr;
    C->SetWidth(360);
    C->SetHeight(220);
    if (!K.Y) return C;
    TVeltSeries* S = C->AddSeries(K.Type);
    for (int i = 0; i < K.Points; ++i) S->AddXY(i, K.Y(i), i % 5 == 1 ? u"p" + plat::IntToStr(i) : u"", plat::clTeeColor);
    S->GetSeries()->GetMarks()->SetVisible(K.Marks);
    return C;
  }
};

// Prints the case's sheet and shows it; the share of squares of the
// preview's first page that differ from the printed one.
double ChartPrintTest::PrintAndShow(const ChartCase& K) {
  TVeltChart* C = MakeChart(K);
  EXPECT_NE(C, nullptr);
  if (!C) return 1.0;
  Print->Init();
  const int Pages = Print->GetPageCount();
  EXPECT_GE(Pages, 1);
  // Printed.
  Print->PrintReport();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Docs.size(), 1u) << "one document";
  if (Docs.size() != 1) return 1.0;
  const std::string File = Docs.back();
  EXPECT_EQ(test_support::PdfPages(File), Pages) << "the pdf parses, with the report's pages";
  const std::string Size = test_support::PdfPageSize(File, 1);
  EXPECT_EQ(Size, "595 x 842") << "A4";
  for (int p = 2; p <= Pages; ++p) EXPECT_EQ(test_support::PdfPageSize(File, p), Size);
  // (pdftotext takes minutes over thousands of overlapping mark texts.)
  if (K.Points <= 3000) {
    EXPECT_NE(PageText(File, 1).find("row 0"), std::string::npos) << "the cells print with the chart";
  }
  // Shown: the preview's first page is the printed first page, the chart's
  // square included.
  TfrmVeltPreview* P = Open(Print);
  EXPECT_NE(P, nullptr);
  if (!P) return 1.0;
  EXPECT_EQ(P->PageCount, Pages);
  TPagePaint* Panel = P->GetPaintBox();
  const TRect SheetRect = Panel->SheetRect();
  const Gray Shown = Painted(Panel);
  const Gray Printed = PdfPage(File, 1, SheetRect.Width(), SheetRect.Height());
  EXPECT_FALSE(Printed.Pixels.empty());
  if (Printed.Pixels.empty()) return 1.0;
  const int Cell = std::max(4, int(std::lround(12 * P->Scale)));
  const Match Same = Compare(Shown, SheetRect, Printed, Cell);
  // The printed page is not blank: the cells and the chart's panel at least.
  EXPECT_GT(Same.Ink, 0.001);
  Press(P->btnExit);
  HeadlessHost::RunUntilIdle();
  return Same.Mismatch;
}

TEST_P(ChartPrintTest, PrintsItsPagesAndThePreviewShowsThePrintedPage) {
  const ChartCase& K = GetParam();
  const double Mismatch = PrintAndShow(K);
  EXPECT_LT(Mismatch, K.Dense ? 0.06 : 0.03);
}

// A chart's picture plays back scaled both ways: onto the preview's page
// and onto the printer's dots. The one-pixel pens of its marks' frames are
// one logical unit wide, so they scale with it and the marks that cover
// the chart show as dark as they print (a pen of width 0 would stay one
// device dot).
TEST_P(ChartPrintTest, DenseMarksShowAsTheyPrint) {
  const ChartCase& K = GetParam();
  if (!K.Dense) GTEST_SKIP() << "marks that cover the chart";
#ifdef VELT_SANITIZED
  // The largest charts are held to it in the normal build.
  if (std::string(K.Name).find("most") != std::string::npos) GTEST_SKIP() << "the largest charts";
#endif
  EXPECT_LT(PrintAndShow(K), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Charts, ChartPrintTest, ::testing::ValuesIn(kCharts),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace

namespace {

// A report printed from the grid's editing handlers while keys typed ahead
// still wait: each print is a whole document of the grid as it stood, and
// every key lands in the cell in order.
class PrintFromEditHandlersTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    if (!Tools()) GTEST_SKIP() << "poppler tools missing";
    Print->SetShowProgress(false);
    Sheet(8, 3, 24, 150);
    for (int r = 0; r < 8; ++r) Grid->Cells(r, 0)->SetText(u"row " + plat::IntToStr(r));
    TVeltGridOptions O = Grid->GetOptions();
    O.Include(vgoEditing);
    Grid->SetOptions(O);
    Grid->SetFocus();
    Grid->SetFocusCell(2, 1);
    HeadlessHost::RunUntilIdle();
  }
};

TEST_F(PrintFromEditHandlersTest, EveryStoredKeyPrintsAWholeDocumentAndTheCellGetsEveryKey) {
  const UnicodeString Typed = u"ab\U0001F44D\U0001F3FDשָׁ1";
  int Prints = 0;
  std::vector<UnicodeString> Stored;
  Grid->OnChange = [&](plat::TObject*, int R, int C) {
    Stored.push_back(Grid->Cells(R, C)->GetText());
    Print->PrintReport();
    ++Prints;
  };
  HeadlessHost::TypeText(Typed);
  HeadlessHost::KeyPress(plat::VK_RETURN);
  HeadlessHost::RunUntilIdle();
  Grid->OnChange = nullptr;
  EXPECT_EQ(Grid->Cells(2, 1)->GetText(), Typed);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(Grid->Cells(r, 0)->GetText(), u"row " + plat::IntToStr(r));
  ASSERT_GE(Prints, 1);
  EXPECT_EQ(Docs.size(), static_cast<size_t>(Prints));
  // Each document is the grid as it stood at its print: the text stored so
  // far, whole characters only.
  for (size_t i = 0; i < Docs.size(); ++i) {
    SCOPED_TRACE("document " + std::to_string(i + 1));
    EXPECT_EQ(test_support::PdfPages(Docs[i]), 1);
    const std::string Text = PageText(Docs[i], 1);
    EXPECT_NE(Text.find("row 7"), std::string::npos);
    EXPECT_EQ(Text.find("\xEF\xBF\xBD"), std::string::npos) << "no half of a pair printed";
  }
}

TEST_F(PrintFromEditHandlersTest, ACommitWhoseHandlerShowsThePreviewAndPrintsStoresTheText) {
  const UnicodeString Typed = u"مَرحبا abc 123";
  int Struck = 0;
  Grid->OnSetText = [&](plat::TObject*, int, int, UnicodeString&) {
    if (Struck++) return;
    TfrmVeltPreview* P = Open(Print);
    ASSERT_NE(P, nullptr);
    Press(P->btnExit);
    HeadlessHost::RunUntilIdle();
    Print->PrintReport();
  };
  HeadlessHost::TypeText(Typed);
  HeadlessHost::KeyPress(plat::VK_RETURN);
  HeadlessHost::RunUntilIdle();
  Grid->OnSetText = nullptr;
  EXPECT_EQ(Struck, 1);
  EXPECT_EQ(Grid->Cells(2, 1)->GetText(), Typed);
  ASSERT_EQ(Docs.size(), 1u);
  EXPECT_NE(PageText(Docs[0], 1).find("row 7"), std::string::npos);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->ViewState().Row(), 3) << "Enter went on down";
}

}  // namespace
