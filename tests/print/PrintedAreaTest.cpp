// Reports printed through PrintReport on the "PDF" printer (files in its
// folder, no spooling) and read back word by word: every row lands on some
// page inside the printable area whatever the device's edge and the
// margins, bands keep clear of the cells at every print zoom, the smallest
// zooms still print every row, a zoom changed during the job cannot drop
// pages, and a cancelled or repeated print never spoils the file printed
// before.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "../support/PdfTools.h"
#include "PrintFixture.h"
#include "grid/CellInfo.h"
#include "platform/system/SysUtils.h"
#include "support/PdfFilePrinter.h"

namespace velt::testing {
namespace {

class PrintedAreaTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    Folder = std::filesystem::temp_directory_path() / ("velt_area_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    plat::SetPrintFolder(plat::Utf8ToUnicode(Folder.string()));
    SavedAbortProc = plat::Printer()->AbortProc;
    Print->SetShowProgress(false);
    PdfPrinter(50);
  }
  void TearDown() override {
    plat::TPrinter* p = plat::Printer();
    p->AbortProc = SavedAbortProc;
    if (p->GetPrinting()) p->Abort();
    p->SetFileName(u"");
    plat::SetPrintFolder(u"");
    if (!std::getenv("VELT_KEEP_PDF")) std::filesystem::remove_all(Folder);
    PrintFixture::TearDown();
  }
  static bool Tools() { return test_support::HaveTool("pdftotext") && test_support::HaveTool("pdfinfo"); }

  // The "PDF" printer of 600 dots per inch with an unprintable edge of
  // EdgeMM10 tenths of a millimetre on each side.
  void PdfPrinter(int EdgeMM10) {
    plat::TPrinterDevice d = test_support::PdfFileDevice();
    d.MarginMM10 = EdgeMM10;
    test_support::UseOnly(d);
  }
  void Margins(int MM) {
    TPageMargins* m = Print->GetPageMargins();
    m->SetLeft(MM), m->SetTop(MM), m->SetRight(MM), m->SetBottom(MM);
    Print->Init();
  }
  // Prints the report under Title; the file it wrote.
  std::string PrintReport(const std::string& Title) {
    Print->SetDocumentName(plat::Utf8ToUnicode(Title));
    Print->Init();
    Print->PrintReport();
    return plat::UnicodeToUtf8(plat::Printer()->GetLastFile());
  }
  // Rows x 2 cells whose first column names its row ("r1" .. "rN").
  void NamedRows(int Rows, int RowHeight = 20) {
    Sheet(Rows, 2, RowHeight, 60);
    for (int r = 0; r < Rows; ++r) Grid->Cells(r, 0)->SetText(u"r" + plat::IntToStr(r + 1));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  static std::string Bytes(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path Folder;
  std::function<bool()> SavedAbortProc;
};

constexpr double PointsPerMM = 72 / 25.4;

// Every word lies inside the printable area: the paper less the larger of
// the margin and the device's edge on each side (a point of slack for the
// glyph boxes).
void ExpectInside(const test_support::PdfWordPages& Pdf, double SheetMM, const std::string& Trace) {
  const double in = SheetMM * PointsPerMM - 1;
  for (const test_support::PdfWord& w : Pdf.Words) {
    ASSERT_GE(w.Page, 1);
    const auto [pw, ph] = Pdf.Sizes[size_t(w.Page) - 1];
    EXPECT_GE(w.X0, in) << Trace << " " << w.Text << " page " << w.Page;
    EXPECT_GE(w.Y0, in) << Trace << " " << w.Text << " page " << w.Page;
    EXPECT_LE(w.X1, pw - in) << Trace << " " << w.Text << " page " << w.Page;
    EXPECT_LE(w.Y1, ph - in) << Trace << " " << w.Text << " page " << w.Page;
  }
}

// Device edges against margins: a margin inside the edge prints where the
// edge allows, every one of 200 rows exactly once; a negative margin is
// refused when set.
TEST_F(PrintedAreaTest, EveryRowPrintsInsideThePrintableAreaWhateverTheEdgeAndMargins) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  NamedRows(200);
  const int edges[] = {0, 42, 50};
  const int margins[] = {-20, 0, 3, 15};
  for (int edge : edges)
    for (int margin : margins) {
      const std::string trace = "edge " + std::to_string(edge) + " margin " + std::to_string(margin);
      SCOPED_TRACE(trace);
      PdfPrinter(edge);
      Margins(15);
      if (margin < 0) {
        EXPECT_THROW(Print->GetPageMargins()->SetLeft(margin), plat::ERangeError);
        EXPECT_THROW(Print->GetPageMargins()->SetBottom(margin), plat::ERangeError);
        EXPECT_EQ(Print->GetPageMargins()->GetLeft(), 15) << "the margin stays as it was";
        continue;
      }
      Margins(margin);
      const std::string file = PrintReport("rows_" + std::to_string(edge) + "_" + std::to_string(margin));
      const test_support::PdfWordPages pdf = test_support::PdfWords(file);
      ASSERT_EQ(int(pdf.Sizes.size()), Print->GetPageCount());
      std::map<int, int> seen;
      static const std::regex row("r([0-9]+)");
      std::smatch m;
      for (const auto& w : pdf.Words)
        if (std::regex_match(w.Text, m, row)) ++seen[std::stoi(m[1])];
      for (int r = 1; r <= 200; ++r) EXPECT_EQ(seen[r], 1) << "row " << r;
      ExpectInside(pdf, std::max(double(margin), edge / 10.0), trace);
    }
}

// A settings block that carries a negative margin is refused as a whole.
TEST_F(PrintedAreaTest, SettingsWithANegativeMarginAreRefused) {
  Margins(12);
  plat::TMemoryStream block;
  Print->SaveToStream(&block);
  // The tag, the paper's three numbers, then the left margin.
  const std::int32_t bad = -50;
  block.SetPosition(4 + 12);
  block.WriteBuffer(&bad, 4);
  block.SetPosition(0);
  TVeltPrint other(Form);
  other.GetPageMargins()->SetLeft(7);
  EXPECT_THROW(other.LoadFromStream(&block), plat::EReadError);
  EXPECT_EQ(other.GetPageMargins()->GetLeft(), 7);
  block.SetPosition(4 + 12);
  const std::int32_t good = 9;
  block.WriteBuffer(&good, 4);
  block.SetPosition(0);
  other.LoadFromStream(&block);
  EXPECT_EQ(other.GetPageMargins()->GetLeft(), 9);
  EXPECT_EQ(other.GetPageMargins()->GetTop(), 12);
}

// Bands measured at the print zoom: no band word overlaps a cell word and
// every word stays inside the printable area, from 25 % to 500 %.
TEST_F(PrintedAreaTest, BandsKeepClearOfTheCellsAtEveryZoom) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  Sheet(40, 2, 20, 60);
  for (int r = 0; r < 40; ++r) {
    Grid->Cells(r, 0)->SetText(u"c" + plat::IntToStr(r + 1));
    Grid->Cells(r, 1)->SetText(u"d" + plat::IntToStr(r + 1));
  }
  Print->GetReportTitle()->SetText(u"TitleWord");
  Print->GetPageHeader()->SetText(u"HeaderWord");
  Print->GetPageHeader()->SetLeftText(u"DetailWord");
  Print->GetFooter()->SetLeftText(u"FooterWord");
  Print->GetPageFooter()->SetLeftText(u"PageFooterWord");
  Margins(10);
  const std::set<std::string> bands{"TitleWord", "HeaderWord", "DetailWord", "FooterWord", "PageFooterWord"};
  for (int zoom : {25, 100, 400, 500}) {
    const std::string trace = "zoom " + std::to_string(zoom);
    SCOPED_TRACE(trace);
    Print->SetPrintZoom(zoom);
    const std::string file = PrintReport("bands_" + std::to_string(zoom));
    const test_support::PdfWordPages pdf = test_support::PdfWords(file);
    ASSERT_EQ(int(pdf.Sizes.size()), Print->GetPageCount());
    std::set<std::string> bandsSeen;
    int cells = 0;
    for (const auto& b : pdf.Words) {
      if (!bands.count(b.Text)) continue;
      bandsSeen.insert(b.Text);
      for (const auto& c : pdf.Words) {
        if (c.Page != b.Page || bands.count(c.Text)) continue;
        const bool overlap = b.X0 < c.X1 - 0.1 && c.X0 < b.X1 - 0.1 && b.Y0 < c.Y1 - 0.1 && c.Y0 < b.Y1 - 0.1;
        EXPECT_FALSE(overlap) << b.Text << " over " << c.Text << " on page " << b.Page;
      }
    }
    for (const auto& c : pdf.Words) cells += c.Text.size() > 1 && (c.Text[0] == 'c' || c.Text[0] == 'd') ? 1 : 0;
    EXPECT_EQ(bandsSeen, bands);
    EXPECT_EQ(cells, 80) << "every cell once";
    ExpectInside(pdf, 10, trace);
  }
}

// A print zoom at which every row would round to nothing still prints
// every row, at least a print pixel each: a document with its page and the
// rows' lines on it, reported as printed.
TEST_F(PrintedAreaTest, AZoomOfOneOrTwoPercentStillPrintsEveryRow) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  NamedRows(30);
  for (int zoom : {1, 2}) {
    SCOPED_TRACE(zoom);
    Print->SetPrintZoom(zoom);
    bool finished = false;
    Print->OnPrintFinish = [&](plat::TObject*) { finished = true; };
    const std::string file = PrintReport("tiny" + std::to_string(zoom));
    EXPECT_TRUE(finished);
    EXPECT_EQ(Print->GetPageCount(), 1);
    EXPECT_EQ(test_support::PdfPages(file), 1);
    EXPECT_EQ(Grid->GetCellPrintRect(29, 0).Bottom, 30) << "a print pixel a row";
    // The rows' lines on the page: 30 print pixels, 94 pixels at 300 dpi.
    const test_support::GrayPage page = test_support::PdfGray(file, 300);
    ASSERT_GT(page.Width, 0);
    int top = page.Height, bottom = -1;
    for (int y = 0; y < page.Height; ++y)
      for (int x = 0; x < page.Width; ++x)
        if (page.At(x, y) < 200) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_NEAR(bottom - top + 1, 94, 3);
  }
}

// A handler that changes the zoom while the job prints: the report's zoom
// is refused with an error (nothing is left of the job); a change made to
// the grid itself is undone for the job, whose every page prints.
TEST_F(PrintedAreaTest, AZoomChangedWhileTheJobPrintsCannotDropPages) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  NamedRows(200);
  Print->Init();
  const int pages = Print->GetPageCount();
  ASSERT_GE(pages, 4);
  struct Case {
    const char* Name;
    bool ThroughReport;
  } cases[] = {{"report", true}, {"grid", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Print->OnBeforePrintPage = [&](plat::TObject*, int PageNo, int) {
      if (PageNo != 2) return;
      if (c.ThroughReport) Print->SetPrintZoom(50);
      else Grid->SetPrintZoom(50);
    };
    if (c.ThroughReport) {
      EXPECT_THROW(PrintReport(c.Name), plat::EInvalidOperation);
      EXPECT_EQ(Print->GetPrintZoom(), 100);
      EXPECT_FALSE(plat::Printer()->GetPrinting());
      EXPECT_TRUE(Files().empty()) << "no part of the job is left";
      continue;
    }
    const std::string file = PrintReport(c.Name);
    EXPECT_EQ(test_support::PdfPages(file), pages);
    std::set<std::string> rows;
    for (const auto& w : test_support::PdfWords(file).Words) rows.insert(w.Text);
    for (int r = 1; r <= 200; ++r) EXPECT_TRUE(rows.count("r" + std::to_string(r))) << "row " << r;
  }
  Print->OnBeforePrintPage = nullptr;
}

// A handler that changes the layout while the job prints (row heights,
// hidden rows, column widths, the report's own layout settings, a new
// pagination asked for): the pages already cut would drop or repeat rows,
// so the job ends with an error and leaves no file; the change itself stays.
// A change of cell texts alone prints whole.
TEST_F(PrintedAreaTest, ALayoutChangedWhileTheJobPrintsEndsItWithAnError) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  struct Case {
    const char* Name;
    std::function<void()> Change;
    bool Refused;
  } cases[] = {
      {"taller rows below", [this] { for (int r = 100; r < 200; ++r) Grid->SetRowHeight(r, 40); }, true},
      {"rows hidden above", [this] { for (int r = 0; r < 40; ++r) Grid->SetRowVisible(r, false); }, true},
      {"a wider column", [this] { Grid->SetColWidth(1, 900); }, true},
      {"a new pagination", [this] { Print->Init(); }, true},
      {"title rows", [this] { Print->SetTitleRows(2); }, true},
      {"two page columns", [this] { Print->SetPageColumns(2); }, true},
      {"cell texts", [this] { Grid->Cells(199, 1)->SetText(u"late"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NamedRows(200);
    Print->SetTitleRows(0), Print->SetPageColumns(1);
    Print->Init();
    const int pages = Print->GetPageCount();
    ASSERT_GE(pages, 4);
    Print->OnBeforePrintPage = [&](plat::TObject*, int PageNo, int) {
      if (PageNo == 2) c.Change();
    };
    const std::string title = std::string("layout_") + (c.Refused ? "refused" : "whole");
    if (c.Refused) {
      EXPECT_THROW(PrintReport(title), plat::EInvalidOperation);
      EXPECT_FALSE(plat::Printer()->GetPrinting());
      EXPECT_TRUE(Files().empty()) << "no part of the job is left";
    } else {
      const std::string file = PrintReport(title);
      EXPECT_EQ(test_support::PdfPages(file), pages);
      std::set<std::string> words;
      for (const auto& w : test_support::PdfWords(file).Words) words.insert(w.Text);
      for (int r = 1; r <= 200; ++r) EXPECT_TRUE(words.count("r" + std::to_string(r))) << "row " << r;
      EXPECT_TRUE(words.count("late"));
      std::filesystem::remove(file);
    }
    Print->OnBeforePrintPage = nullptr;
    // The report prints again once the handler is gone.
    const std::string again = PrintReport("again");
    EXPECT_EQ(test_support::PdfPages(again), Print->GetPageCount());
    std::filesystem::remove(again);
  }
}

// Printed, then printed again to the same chosen file and cancelled on the
// second page: the first file stays byte for byte and nothing else is left.
// Without a chosen name a second print never replaces the first file.
TEST_F(PrintedAreaTest, ACancelledReprintKeepsTheEarlierFile) {
  NamedRows(200);
  const std::string chosen = (Folder / "report.pdf").string();
  plat::Printer()->SetFileName(plat::Utf8ToUnicode(chosen));
  ASSERT_EQ(PrintReport("first"), chosen);
  const std::string first = Bytes(chosen);
  ASSERT_GT(first.size(), 1000u);
  Grid->Cells(0, 0)->SetText(u"changed");
  int asked = 0;
  plat::Printer()->AbortProc = [&] { return ++asked < 2; };  // Cancel before the third page
  try {
    Print->PrintReport();
  } catch (const plat::Exception&) {
  }
  EXPECT_GE(asked, 2);
  EXPECT_FALSE(plat::Printer()->GetPrinting());
  EXPECT_EQ(Bytes(chosen), first);
  EXPECT_EQ(Files(), std::vector<std::string>{"report.pdf"});
  // A print that ends well replaces the chosen file.
  plat::Printer()->AbortProc = SavedAbortProc;
  Print->PrintReport();
  EXPECT_NE(Bytes(chosen), first);
  EXPECT_EQ(Files(), std::vector<std::string>{"report.pdf"});
  // Named by the document: the second print goes beside the first.
  plat::Printer()->SetFileName(u"");
  std::filesystem::remove(chosen);
  const std::string one = PrintReport("sheet");
  const std::string kept = Bytes(one);
  Grid->Cells(0, 0)->SetText(u"again");
  const std::string two = PrintReport("sheet");
  EXPECT_NE(one, two);
  EXPECT_EQ(Bytes(one), kept);
  EXPECT_EQ(Files(), (std::vector<std::string>{"sheet (2).pdf", "sheet.pdf"}));
}


// Handlers of the page (before it, and while its cells print) and of the
// record that change sizes without changing the grid's print size: one row
// taller and another shorter, a pair of columns, a hidden row swapped with
// a shown one. Read back word by word, every cell shown when its page
// printed lands exactly once per record, or the job ends with an error and
// leaves no file. A change within the rows of one page not yet printed,
// and any change a record's handler makes before its pages are cut, print
// whole.
TEST_F(PrintedAreaTest, ASizeNeutralChangeWhileTheJobPrintsNeverPrintsACellTwice) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  constexpr int rows = 200, cols = 8;
  auto build = [&] {
    Sheet(rows, cols, 20, 120);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) Grid->Cells(r, c)->SetText(u"r" + plat::IntToStr(r) + u"c" + plat::IntToStr(c));
    Grid->SetRowVisible(3, false);
    Print->Init();
  };
  build();
  const int pages = Print->GetPageCount();
  ASSERT_GE(Print->GetHorzPages(), 2);
  ASSERT_GE(Print->GetVertPages(), 4);
  // Two rows inside the third band of pages, away from its sides.
  const std::vector<int> y = YStops();
  const int inside = (y[2] + 40) / 20;
  ASSERT_LT((inside + 4) * 20 + 20, y[3]);
  struct Change {
    const char* Name;
    std::function<void()> Make;
    bool AcrossASide;  // a side of a page still to print moves within the rows
  } const changes[] = {
      {"a row taller, a later one shorter", [&] { Grid->SetRowHeight(5, 35), Grid->SetRowHeight(150, 5); }, true},
      {"a column wider, a later one narrower", [&] { Grid->SetColWidth(1, 150), Grid->SetColWidth(6, 90); }, true},
      {"a hidden row shown, a shown one hidden",
       [&] { Grid->SetRowVisible(3, true), Grid->SetRowVisible(150, false); }, true},
      {"two rows of a page not yet printed",
       [&] { Grid->SetRowHeight(inside, 30), Grid->SetRowHeight(inside + 4, 10); }, false},
  };
  enum TWhere { BeforePage, PrintCell, PrintRecord };
  for (TWhere where : {BeforePage, PrintCell, PrintRecord}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(::testing::Message() << (where == BeforePage ? "OnBeforePrintPage"
                                            : where == PrintCell ? "OnPrintCell"
                                                                 : "OnPrintRecord")
                                        << ": " << c.Name);
      build();
      int page = 0, records = 1, recordCalls = 0;
      bool made = false;
      auto once = [&] {
        if (!made) made = true, c.Make();
      };
      Print->OnBeforePrintPage = [&](plat::TObject*, int PageNo, int) {
        page = PageNo;
        if (where == BeforePage && PageNo == 2) once();
      };
      Print->OnPrintCell = [&](plat::TObject*, const plat::TRect&) {
        if (where == PrintCell && page == 2) once();
      };
      Print->OnGetRecordCount = nullptr, Print->OnPrintRecord = nullptr;
      if (where == PrintRecord) {
        records = 2;
        Print->OnGetRecordCount = [&](plat::TObject*, int& Count) { Count = records; };
        // The first two calls count the pages; the third lays the first
        // record out for its pages.
        Print->OnPrintRecord = [&](plat::TObject*, int) {
          if (++recordCalls == 3) once();
        };
      }
      const bool refused = where != PrintRecord && c.AcrossASide;
      if (refused) {
        EXPECT_THROW(PrintReport("neutral_refused"), plat::EInvalidOperation);
        EXPECT_TRUE(made);
        EXPECT_FALSE(plat::Printer()->GetPrinting());
        EXPECT_TRUE(Files().empty()) << "no part of the job is left";
      } else {
        const std::string file = PrintReport("neutral_whole");
        EXPECT_TRUE(made);
        EXPECT_EQ(test_support::PdfPages(file), pages * records);
        std::map<std::string, int> seen;
        for (const auto& w : test_support::PdfWords(file).Words) ++seen[w.Text];
        for (int r = 0; r < rows; ++r)
          for (int col = 0; col < cols; ++col) {
            const std::string name = "r" + std::to_string(r) + "c" + std::to_string(col);
            const int want = Grid->GetRowVisible(r) ? records : 0;
            EXPECT_EQ(seen[name], want) << name;
          }
        std::filesystem::remove(file);
      }
    }
  }
  Print->OnBeforePrintPage = nullptr, Print->OnPrintCell = nullptr;
  Print->OnGetRecordCount = nullptr, Print->OnPrintRecord = nullptr;
}


// Handlers that change sizes on every call, not once: a row pair, a column
// pair or a hidden row swapped back and forth, before each page and for
// each cell, so that a page may start and end at the cut's sizes while its
// cells printed at others. Every cell lands once, or the job ends with an
// error and leaves no file.
TEST_F(PrintedAreaTest, HandlersThatChangeSizesOnEveryCallNeverPrintACellTwice) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  constexpr int rows = 120, cols = 8;
  struct Change {
    const char* Name;
    std::function<void(bool)> Make;  // one way or back
  } const changes[] = {
      {"a row pair", [&](bool on) { Grid->SetRowHeight(5, on ? 35 : 20), Grid->SetRowHeight(100, on ? 5 : 20); }},
      {"a column pair", [&](bool on) { Grid->SetColWidth(1, on ? 150 : 120), Grid->SetColWidth(6, on ? 90 : 120); }},
      {"a hidden row swapped", [&](bool on) { Grid->SetRowVisible(3, on), Grid->SetRowVisible(100, !on); }},
      {"the page's own first row", [&](bool on) { Grid->SetRowHeight(0, on ? 40 : 20); }},
  };
  for (bool perCell : {false, true})
    for (const Change& c : changes) {
      SCOPED_TRACE(::testing::Message() << (perCell ? "OnPrintCell: " : "OnBeforePrintPage: ") << c.Name);
      Sheet(rows, cols, 20, 120);
      for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col)
          Grid->Cells(r, col)->SetText(u"r" + plat::IntToStr(r) + u"c" + plat::IntToStr(col));
      Grid->SetRowVisible(3, false);
      Print->Init();
      const int pages = Print->GetPageCount();
      int calls = 0;
      Print->OnBeforePrintPage = [&](plat::TObject*, int, int) {
        if (!perCell) c.Make(++calls % 2 == 1);
      };
      Print->OnPrintCell = [&](plat::TObject*, const plat::TRect&) {
        if (perCell) c.Make(++calls % 2 == 1);
      };
      std::string file;
      bool refused = false;
      try {
        file = PrintReport("every_call");
      } catch (const plat::EInvalidOperation&) {
        refused = true;
      }
      EXPECT_GT(calls, 0);
      EXPECT_FALSE(plat::Printer()->GetPrinting());
      if (refused) {
        EXPECT_TRUE(Files().empty()) << "no part of the job is left";
        continue;
      }
      EXPECT_EQ(test_support::PdfPages(file), pages);
      std::map<std::string, int> seen;
      for (const auto& w : test_support::PdfWords(file).Words) ++seen[w.Text];
      for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col) {
          const std::string name = "r" + std::to_string(r) + "c" + std::to_string(col);
          EXPECT_LE(seen[name], 1) << name << " printed twice";
        }
      std::filesystem::remove(file);
    }
  Print->OnBeforePrintPage = nullptr, Print->OnPrintCell = nullptr;
}

// A page's handler that changes the report's own layout (its margins, or a
// fresh Init) while the job prints, in a plain report and in a record
// report: the pages printed so far and those to come were cut alike, so
// every cell lands once per record, or the job ends with an error and
// leaves no file.
TEST_F(PrintedAreaTest, ALayoutChangedByAPageHandlerNeverPrintsACellTwice) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  constexpr int rows = 150, cols = 3;
  struct Change {
    const char* Name;
    std::function<void()> Make;
  } const changes[] = {
      {"wider margins", [&] { Margins(40); }},
      {"narrower margins", [&] { Margins(2); }},
      {"Init", [&] { Print->Init(); }},
      {"wider margins, no Init", [&] { Print->GetPageMargins()->SetTop(40), Print->GetPageMargins()->SetLeft(40); }},
      {"narrower margins, no Init", [&] { Print->GetPageMargins()->SetTop(2), Print->GetPageMargins()->SetLeft(2); }},
  };
  for (int records : {0, 2})
    for (const Change& c : changes) {
      SCOPED_TRACE(::testing::Message() << (records ? "record report: " : "plain report: ") << c.Name);
      Sheet(rows, cols, 20, 120);
      for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col)
          Grid->Cells(r, col)->SetText(u"r" + plat::IntToStr(r) + u"c" + plat::IntToStr(col));
      Margins(10);
      Print->OnGetRecordCount = nullptr, Print->OnPrintRecord = nullptr;
      if (records) {
        Print->OnGetRecordCount = [&](plat::TObject*, int& Count) { Count = records; };
        Print->OnPrintRecord = [&](plat::TObject*, int) {};
      }
      bool made = false;
      Print->OnBeforePrintPage = [&](plat::TObject*, int PageNo, int) {
        if (PageNo == 2 && !made) made = true, c.Make();
      };
      std::string file;
      bool refused = false;
      try {
        file = PrintReport("layout");
      } catch (const plat::EInvalidOperation&) {
        refused = true;
      }
      EXPECT_TRUE(made);
      EXPECT_FALSE(plat::Printer()->GetPrinting());
      if (refused) {
        EXPECT_TRUE(Files().empty()) << "no part of the job is left";
        continue;
      }
      std::map<std::string, int> seen;
      for (const auto& w : test_support::PdfWords(file).Words) ++seen[w.Text];
      for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col) {
          const std::string name = "r" + std::to_string(r) + "c" + std::to_string(col);
          EXPECT_EQ(seen[name], std::max(records, 1)) << name;
        }
      std::filesystem::remove(file);
    }
  Print->OnBeforePrintPage = nullptr, Print->OnGetRecordCount = nullptr, Print->OnPrintRecord = nullptr;
}

}  // namespace
}  // namespace velt::testing
