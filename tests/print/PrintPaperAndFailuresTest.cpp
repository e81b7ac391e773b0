// Reports printed through PrintReport on the "PDF" printer at the edges of
// what paper and files allow: papers too small for the device's edge or
// the margins are refused before a document opens, a paper of three metres
// prints every row, and a job whose file cannot be written or sent fails
// with an error, leaves nothing of itself and keeps the file printed before.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "../support/FileSizeLimit.h"
#include "../support/PdfTools.h"
#include "PrintFlowFixture.h"
#include "grid/CellInfo.h"
#include "platform/system/SysUtils.h"
#include "support/PdfFilePrinter.h"

namespace velt::testing {
namespace {

class PrintPaperAndFailuresTest : public PrintFlowFixture {
 protected:
  void SetUp() override {
    PrintFlowFixture::SetUp();
    Print->SetShowProgress(false);
    FileDevice(nullptr);
  }
  // The "PDF" printer with a 5 mm edge, its files in the folder; with Send,
  // a queue instead.
  void FileDevice(std::function<void(const std::string&, const plat::UnicodeString&)> Send) {
    plat::TPrinterDevice d = test_support::PdfFileDevice();
    d.MarginMM10 = 50;
    d.Send = std::move(Send);
    test_support::UseOnly(d);
  }
  std::string PrintIt(const std::string& Title) {
    Print->SetDocumentName(plat::Utf8ToUnicode(Title));
    Print->Init();
    Print->PrintReport();
    return plat::UnicodeToUtf8(plat::Printer()->GetLastFile());
  }
  void NamedRows(int Rows) {
    Sheet(Rows, 2, 20, 60);
    for (int r = 0; r < Rows; ++r) Grid->Cells(r, 0)->SetText(u"r" + plat::IntToStr(r + 1));
  }
  // How often each "rN" word is printed.
  static std::map<int, int> RowsSeen(const std::string& File) {
    std::map<int, int> seen;
    static const std::regex row("r([0-9]+)");
    std::smatch m;
    for (const auto& w : test_support::PdfWords(File).Words)
      if (std::regex_match(w.Text, m, row)) ++seen[std::stoi(m[1])];
    return seen;
  }
  void Margins(int Left, int Top, int Right, int Bottom) {
    TPageMargins* m = Print->GetPageMargins();
    m->SetLeft(Left), m->SetTop(Top), m->SetRight(Right), m->SetBottom(Bottom);
  }
  void CustomPaper(int WidthMM, int HeightMM) {
    Print->SetPageSize(plat::DMPAPER_USER);
    Print->SetPageWidth(WidthMM);
    Print->SetPageHeight(HeightMM);
  }
  static std::string Bytes(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Papers and margins that leave no printable area raise before a document
// opens; a paper of three metres square prints every row once; one beyond
// what a printer takes is refused.
TEST_F(PrintPaperAndFailuresTest, PapersAndMarginsAtTheirEdges) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  NamedRows(300);
  struct Case {
    const char* Name;
    int Width, Height;  // mm, 0 for A4
    int Left, Top, Right, Bottom;
    bool Prints;
  } cases[] = {
      {"8 mm square inside a 5 mm edge", 8, 8, 0, 0, 0, 0, false},
      {"left margin wider than A4", 0, 0, 300, 0, 0, 0, false},
      {"bottom margin taller than A4", 0, 0, 0, 0, 0, 300, false},
      {"margins of 100 m", 0, 0, 100000, 100000, 100000, 100000, false},
      {"margins near the integer limit", 0, 0, 2000000000, 0, 0, 2000000000, false},
      {"3 m square", 3000, 3000, 10, 10, 10, 10, true},
      {"4 m square, beyond a printer", 4000, 4000, 10, 10, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Width) CustomPaper(c.Width, c.Height);
    else Print->SetPageSize(plat::DMPAPER_A4);
    Margins(c.Left, c.Top, c.Right, c.Bottom);
    if (!c.Prints) {
      EXPECT_THROW(PrintIt("edge"), plat::Exception);
      EXPECT_FALSE(plat::Printer()->GetPrinting());
      EXPECT_TRUE(FolderFiles().empty()) << "no document was opened";
      continue;
    }
    const std::string file = PrintIt("edge");
    EXPECT_EQ(test_support::PdfPages(file), Print->GetPageCount());
    const std::map<int, int> seen = RowsSeen(file);
    for (int r = 1; r <= 300; ++r) EXPECT_EQ(seen.count(r) ? seen.at(r) : 0, 1) << "row " << r;
    std::filesystem::remove(file);
  }
}

// Jobs whose file cannot be written or sent: each raises, the printer is
// free again, nothing of the job is left beside the file printed before
// (which stays byte for byte), and the next print works.
TEST_F(PrintPaperAndFailuresTest, AJobThatCannotBeWrittenOrSentLeavesTheEarlierFile) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  NamedRows(400);
  const std::string chosen = (Folder / "kept.pdf").string();
  plat::Printer()->SetFileName(plat::Utf8ToUnicode(chosen));
  PrintIt("first");
  const std::string first = Bytes(chosen);
  ASSERT_GT(first.size(), 2000u);
  Grid->Cells(0, 0)->SetText(u"changed");
  struct Case {
    const char* Name;
    std::function<void()> Fail;
  } cases[] = {
      {"a folder that does not exist", [] { plat::Printer()->SetFileName(u"/nonexistent_velt_folder/out.pdf"); }},
      {"a folder as the file", [this] { plat::Printer()->SetFileName(plat::Utf8ToUnicode(Folder.string())); }},
      {"the disk full mid-job", [] {}},
      {"a queue that refuses the job", [this] {
         plat::Printer()->SetFileName(u"");
         FileDevice([](const std::string&, const plat::UnicodeString&) { throw plat::EPrinter(u"queue down"); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    plat::Printer()->SetFileName(plat::Utf8ToUnicode(chosen));
    c.Fail();
    {
      std::optional<TFileSizeLimit> full;
      if (std::string(c.Name) == "the disk full mid-job") full.emplace(1000);
      EXPECT_THROW(PrintIt("second"), plat::Exception);
    }
    EXPECT_FALSE(plat::Printer()->GetPrinting());
    EXPECT_EQ(Bytes(chosen), first);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"kept.pdf"});
    FileDevice(nullptr);
  }
  plat::Printer()->SetFileName(u"");
  const std::string after = PrintIt("after");
  EXPECT_EQ(RowsSeen(after).at(400), 1);
}

// Two printers of other resolutions and edges, the printer changed between
// jobs, the printer's mode changed behind the report (as a print dialog
// writes it) or handed over whole, the same paper on a fresh context: each
// document's pages are the report's paper.
TEST_F(PrintPaperAndFailuresTest, EachDocumentTakesTheReportsPaperWhateverTheModeWas) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  plat::TPrinterDevice a = test_support::PdfFileDevice(), b = test_support::PdfFileDevice();
  a.MarginMM10 = 50;
  b.Name = u"PDF 300";
  b.Dpi = 300;
  b.MarginMM10 = 0;
  plat::SetPrinterDevices({a, b});
  plat::TPrinter* printer = plat::Printer();
  printer->SetPrinterIndex(0);
  NamedRows(30);
  // The printer's own mode block, changed as a dialog changes it.
  auto modeTo = [&](short Paper, short Orientation) {
    plat::UnicodeString device, driver, port;
    plat::HGLOBAL mode = nullptr;
    printer->GetPrinter(device, driver, port, mode);
    ASSERT_NE(mode, nullptr);
    auto* m = static_cast<plat::DEVMODEW*>(plat::GlobalLock(mode));
    m->dmPaperSize = Paper;
    m->dmOrientation = Orientation;
    plat::GlobalUnlock(mode);
  };
  enum Before { None, OtherPrinter, DialogMode, HandedMode, FreshContext };
  struct Step {
    Before What;
    short Paper;
    plat::TPrinterOrientation Orientation;
    const char* Size;
  } const steps[] = {
      {None, plat::DMPAPER_A5, plat::poLandscape, "595 x 420"},
      {OtherPrinter, plat::DMPAPER_A5, plat::poLandscape, "595 x 420"},
      {DialogMode, plat::DMPAPER_A5, plat::poLandscape, "595 x 420"},
      {None, plat::DMPAPER_A4, plat::poPortrait, "595 x 842"},
      {DialogMode, plat::DMPAPER_A4, plat::poPortrait, "595 x 842"},
      {OtherPrinter, plat::DMPAPER_A4, plat::poPortrait, "595 x 842"},
      {HandedMode, plat::DMPAPER_A4, plat::poPortrait, "595 x 842"},
      {FreshContext, plat::DMPAPER_A4, plat::poPortrait, "595 x 842"},
      {FreshContext, plat::DMPAPER_A5, plat::poLandscape, "595 x 420"},
      {OtherPrinter, plat::DMPAPER_LETTER, plat::poPortrait, "612 x 792"},
      {DialogMode, plat::DMPAPER_LETTER, plat::poPortrait, "612 x 792"},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << n);
    Print->SetPageSize(s.Paper);
    Print->SetOrientation(s.Orientation);
    Print->SettingPrinter();
    switch (s.What) {
      case None: break;
      case OtherPrinter: printer->SetPrinterIndex(1 - printer->GetPrinterIndex()); break;
      case DialogMode: modeTo(plat::DMPAPER_A3, s.Orientation == plat::poPortrait ? 2 : 1); break;
      case HandedMode: {
        plat::DEVMODEW given{};
        given.dmPaperSize = plat::DMPAPER_LETTER;
        given.dmOrientation = plat::DMORIENT_LANDSCAPE;
        given.dmFields = plat::DM_PAPERSIZE | plat::DM_ORIENTATION;
        plat::HGLOBAL h = plat::GlobalAlloc(plat::GHND, sizeof given);
        *static_cast<plat::DEVMODEW*>(plat::GlobalLock(h)) = given;
        plat::GlobalUnlock(h);
        printer->SetPrinter(printer->GetPrinters()->Strings(printer->GetPrinterIndex()), u"", u"", h);
        plat::GlobalFree(h);
        break;
      }
      case FreshContext: printer->SetPrinterIndex(printer->GetPrinterIndex()); break;
    }
    const std::string file = PrintIt("paper " + std::to_string(n++));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(test_support::PdfPageSize(file, 1), s.Size);
    EXPECT_EQ(test_support::PdfPageSize(file, test_support::PdfPages(file)), s.Size);
  }
}

}  // namespace
}  // namespace velt::testing
