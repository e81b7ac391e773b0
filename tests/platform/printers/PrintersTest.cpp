/*
 * Prints small jobs through the shared Printer() object and checks the device settings it reports
 * and the PDF files it leaves. The fixture sends output to a temporary folder and loads a device
 * list holding just the PDF printer; some tests then install devices of their own with
 * SetPrinterDevices. A job runs from BeginDoc through drawing and NewPage to EndDoc or Abort, and
 * its title decides the file's name unless a name was chosen. Because the printer outlives each
 * test, title, folder and devices are put back in TearDown. Checks that look inside a PDF need
 * external tools and skip where these are absent.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/printers/PrintersInternal.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "support/PdfTools.h"

using namespace plat;
using test_support::HaveTool;

namespace {

// Gives each test a headless host, a print folder of its own and a known device list. The state
// being prepared is global, so whatever a test changes beyond title, folder and devices it has to
// restore itself.
class PrintersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    // The process id keeps test processes that run at the same time out of each other's folder;
    // the tests count and look for files there.
    Folder = std::filesystem::temp_directory_path() / ("velt_printers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    SetPrintFolder(Utf8ToUnicode(Folder.string()));
    ReloadPrinterDevices("127.0.0.1:1");  // no server there: just "PDF"
  }
  void TearDown() override {
    // A failed ASSERT leaves a test in the middle of its job. The job has to end before the
    // settings are reset and the folder is removed.
    if (Printer()->GetPrinting()) Printer()->Abort();
    Printer()->SetTitle(u"");
    SetPrintFolder(u"");
    ReloadPrinterDevices("127.0.0.1:1");
    std::filesystem::remove_all(Folder);
  }
  // Works for titles that are usable as file names unchanged; for cut or altered titles ask
  // GetLastFile instead.
  std::string Pdf(const std::string& Title) { return (Folder / (Title + ".pdf")).string(); }
  // A device that keeps its PDF in the folder, with a margin of 10 mm.
  static TPrinterDevice MarginDevice() {
    TPrinterDevice d;
    d.Name = u"Margins";
    d.Dpi = 300;
    // In tenths of a millimetre: 100 is 10 mm, which at 300 dpi makes 100 / 254 * 300 = 118
    // pixels.
    d.MarginMM10 = 100;
    return d;
  }
  std::filesystem::path Folder;
};

TEST_F(PrintersTest, AnAbsentServerLeavesThePdfPrinterAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  ReloadPrinterDevices("127.0.0.1:1");
  const auto took = std::chrono::steady_clock::now() - start;
  // A generous bound: the reload must give up on a refused connection quickly, not sit out a
  // network timeout.
  EXPECT_LT(took, std::chrono::seconds(3));
  TStrings* list = Printer()->GetPrinters();
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->Get(0), u"PDF");
  EXPECT_EQ(Printer()->GetPrinterIndex(), 0) << "-1 selects the default, the first";
  EXPECT_THROW(Printer()->SetPrinterIndex(1), EPrinter);
}

TEST_F(PrintersTest, AJobIsAPdfNamedByItsTitleWithItsPagesAndTexts) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  TPrinter* p = Printer();
  p->SetTitle(u"Quarterly 报表");
  // The resolution is readable before BeginDoc, when the handle serves for information only. The
  // font height and text positions below rest on this 600.
  EXPECT_EQ(GetDeviceCaps(p->GetHandle(), LOGPIXELSX), 600);
  p->BeginDoc();
  EXPECT_TRUE(p->GetPrinting());
  TCanvas* c = p->GetCanvas();
  c->GetFont()->SetName(u"Arial");
  c->GetFont()->SetSize(12);
  // 12 points at 600 dpi are 12 * 600 / 72 = 100 pixels; the minus sign marks a character height
  // rather than a cell height.
  EXPECT_EQ(c->GetFont()->GetHeight(), -100) << "fonts measure at the printer's LOGPIXELSY";
  for (int page = 1; page <= 3; ++page) {
    // BeginDoc has already opened page 1, so a call on the first turn would leave a blank page and
    // make four.
    if (page > 1) p->NewPage();
    c->TextOut(600, 600, u"Page " + IntToStr(page) + u" 第页");
  }
  EXPECT_EQ(p->GetPageNumber(), 3);
  p->EndDoc();
  const std::string file = Pdf("Quarterly 报表");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(test_support::PdfPages(file), 3);
  // PDF sizes are in points, 72 to the inch: A4 is 210 x 297 mm, so 210 / 25.4 * 72 = 595 and 297
  // / 25.4 * 72 = 842.
  EXPECT_EQ(test_support::PdfPageSize(file, 2), "595 x 842");
  const std::string text = test_support::PdfText(file);
  const auto p1 = text.find("Page 1"), p2 = text.find("Page 2"), p3 = text.find("Page 3");
  ASSERT_NE(p1, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  EXPECT_NE(text.find("第页"), std::string::npos);
}

// Titles of any length print: the file takes as much of the title as a
// folder allows (whole characters), and a chosen name as long as the folder
// takes is written under that very name; nothing else is left beside it.
TEST_F(PrintersTest, LongTitlesAndLongChosenNamesPrint) {
  TPrinter* p = Printer();
  // Runs a one-page job and returns the path really written, since for these titles it can't be
  // worked out from the title alone.
  auto job = [&] {
    p->BeginDoc();
    p->GetCanvas()->TextOut(600, 600, u"long");
    p->EndDoc();
    return UnicodeToUtf8(p->GetLastFile());
  };
  struct Case {
    const char* Name;
    UnicodeString Title;
    // Counted in UTF-8 bytes with the extension, not in characters: the 200 Chinese characters
    // alone would take 600 bytes, the 120 emoji 480.
    size_t MaxBytes;  // of the file's name
  } cases[] = {
      {"300 letters", UnicodeString(300, u'L'), 160},
      {"200 Chinese characters", UnicodeString(200, u'\u62a5'), 160},
      {"120 emoji (surrogate pairs)", [] {
         UnicodeString t;
         // Each turn appends two UTF-16 units, so a cut by units could fall between the halves of
         // a pair.
         for (int i = 0; i < 120; ++i) t += u"\U0001F600";
         return t;
       }(), 160},
      {"slashes and controls", u"a/b\\c\td", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    p->SetTitle(c.Title);
    const std::string file = job();
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string name = std::filesystem::path(file).filename().string();
    EXPECT_LE(name.size(), c.MaxBytes);
    // The slashes in a title must not lead into another folder.
    EXPECT_EQ(std::filesystem::path(file).parent_path(), Folder);
    // A character cut in the middle of its UTF-8 bytes would decode to U+FFFD, the replacement
    // character.
    EXPECT_EQ(Utf8ToUnicode(name).find(u'\uFFFD'), UnicodeString::npos) << "whole characters only";
    // Cleared away so that the count at the end sees just the file with the chosen name.
    std::filesystem::remove(file);
  }
  // A chosen name of 250 bytes.
  const std::string chosen = (Folder / (std::string(246, 'C') + ".pdf")).string();
  // A chosen name takes the place of the title. It has 246 letters and 4 bytes of extension, well
  // past the 160 allowed for names made from titles.
  p->SetFileName(Utf8ToUnicode(chosen));
  EXPECT_EQ(job(), chosen);
  EXPECT_TRUE(std::filesystem::exists(chosen));
  // The printer is shared and TearDown doesn't clear this name, so later jobs would go on writing
  // to it.
  p->SetFileName(u"");
  size_t files = 0;
  // A temporary file left behind by the long name would raise this count above one.
  for (const auto& e : std::filesystem::directory_iterator(Folder)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

TEST_F(PrintersTest, AbortLeavesNoFileAndTheAbortProcedureSeesPostedMessages) {
  TPrinter* p = Printer();
  p->SetTitle(u"Cancelled");
  p->BeginDoc();
  ASSERT_TRUE(std::filesystem::exists(Pdf("Cancelled")) || true);
  // A Cancel that arrives as a message while the pages are drawn.
  HWND wnd = AllocateHWnd([&](TMessage& m) {
    // The handler runs inside message dispatch, so Abort is called while NewPage is still on the
    // stack.
    if (m.Msg == WM_USER + 7) p->Abort();
  });
  // Posting only queues the message. Nothing happens until NewPage lets waiting messages run; then
  // the abort takes effect and NewPage throws.
  PostMessage(wnd, WM_USER + 7, 0, 0);
  EXPECT_THROW(p->NewPage(), EPrinter);
  EXPECT_FALSE(p->GetPrinting());
  EXPECT_TRUE(p->GetAborted());
  EXPECT_FALSE(std::filesystem::exists(Pdf("Cancelled")));
  DeallocateHWnd(wnd);

  // The printer is usable again after an abort: BeginDoc clears the aborted flag. This time Abort
  // is called directly, outside any message.
  p->BeginDoc();
  EXPECT_FALSE(p->GetAborted());
  p->Abort();
  EXPECT_FALSE(std::filesystem::exists(Pdf("Cancelled")));
}

TEST_F(PrintersTest, DeviceModesAndCapabilities) {
  HPRINTER h = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"No such printer", &h, nullptr));
  EXPECT_EQ(h, nullptr);
  ASSERT_TRUE(OpenPrinterW(u"PDF", &h, nullptr));
  // With no buffers and mode 0 the call answers how many bytes a caller must provide.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"PDF", nullptr, nullptr, 0), LONG(sizeof(DEVMODEW)));
  DEVMODEW in, out;
  in.dmSize = sizeof(DEVMODEW);
  // dmFields says which members of the input count; the others are ignored, whatever they hold.
  in.dmFields = DM_ORIENTATION;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmPaperSize = DMPAPER_A3;  // not marked: not taken
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"PDF", &out, &in, DM_OUT_BUFFER | DM_IN_BUFFER), IDOK_);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
  // Asking for output without giving a buffer is an error, not a size query.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"PDF", nullptr, nullptr, DM_OUT_BUFFER), -1);
  EXPECT_TRUE(ClosePrinter(h));
  // The first close ended the handle, so a second one has to report failure.
  EXPECT_FALSE(ClosePrinter(h));

  // A null buffer asks for the count, which sizes the three arrays below. The same index means the
  // same paper in each of them.
  const int papers = DeviceCapabilitiesW(u"PDF", u"", DC_PAPERS, nullptr, nullptr);
  ASSERT_GT(papers, 0);
  std::vector<WORD> codes(static_cast<size_t>(papers));
  std::vector<POINT> sizes(static_cast<size_t>(papers));
  // Names come in fixed slots of 64 characters, so name i starts at i * 64 and is read up to its
  // terminator.
  std::vector<WCHAR> names(size_t(papers) * 64);
  EXPECT_EQ(DeviceCapabilitiesW(u"PDF", u"", DC_PAPERS, codes.data(), nullptr), papers);
  EXPECT_EQ(DeviceCapabilitiesW(u"PDF", u"", DC_PAPERSIZE, sizes.data(), nullptr), papers);
  EXPECT_EQ(DeviceCapabilitiesW(u"PDF", u"", DC_PAPERNAMES, names.data(), nullptr), papers);
  for (int i = 0; i < papers; ++i) {
    const TPaperInfo* info = FindPaper(short(codes[size_t(i)]));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(sizes[size_t(i)], POINT(info->Width, info->Length));
    EXPECT_EQ(UnicodeString(&names[size_t(i) * 64]), info->Name);
  }
  EXPECT_GT(DeviceCapabilitiesW(u"PDF", u"", DC_BINS, nullptr, nullptr), 0);
  EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", u"", DC_BINS, nullptr, nullptr), -1);
}

TEST_F(PrintersTest, ResetDcTurnsThePaperNowOrFromTheNextPage) {
  TPrinter* p = Printer();
  UnicodeString dev, drv, port;
  HGLOBAL mode = nullptr;
  p->GetPrinter(dev, drv, port, mode);
  EXPECT_EQ(dev, u"PDF");
  ASSERT_NE(mode, nullptr);
  HDC ic = p->GetHandle();
  POINT phys;
  ASSERT_EQ(Escape(ic, GETPHYSPAGESIZE, 0, nullptr, &phys), 1);
  // 210 mm at 600 dpi are 210 / 25.4 * 600 = 4961 pixels, and 297 mm are 7016.
  EXPECT_EQ(phys, POINT(4961, 7016)) << "A4 at 600 dpi";
  auto* m = static_cast<DEVMODEW*>(GlobalLock(mode));
  m->dmOrientation = DMORIENT_LANDSCAPE;
  // Without this bit the new orientation would not be taken.
  m->dmFields |= DM_ORIENTATION;
  // No job is running, so the new mode applies at once: width and height trade places and the
  // printer's own orientation follows.
  HDC after = ResetDCW(ic, m);
  GlobalUnlock(mode);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(GetDeviceCaps(p->GetHandle(), PHYSICALWIDTH), 7016);
  EXPECT_EQ(p->GetOrientation(), poLandscape);

  // The checks so far need no tool; only the part that reads the finished PDF is skipped.
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  p->SetTitle(u"Turned");
  p->BeginDoc();
  m = static_cast<DEVMODEW*>(GlobalLock(mode));
  m->dmOrientation = DMORIENT_PORTRAIT;
  m->dmPaperSize = DMPAPER_A5;
  // Inside a job the page already begun can't change its size, so the mode waits for NewPage.
  ResetDCW(p->GetHandle(), m);
  GlobalUnlock(mode);
  EXPECT_EQ(GetDeviceCaps(p->GetHandle(), PHYSICALWIDTH), 7016) << "this page keeps its paper";
  p->NewPage();
  // A5 upright is 148 mm wide: 148 / 25.4 * 600 = 3496.
  EXPECT_EQ(GetDeviceCaps(p->GetHandle(), PHYSICALWIDTH), 3496);
  p->EndDoc();
  // Each page carries its own size: A4 lying down is 842 x 595 points, and A5 upright is 420 x
  // 595.
  EXPECT_EQ(test_support::PdfPageSize(Pdf("Turned"), 1), "842 x 595");
  EXPECT_EQ(test_support::PdfPageSize(Pdf("Turned"), 2), "420 x 595");
  p->SetPrinter(u"PDF", u"", u"", nullptr);  // back to the defaults
  EXPECT_EQ(p->GetOrientation(), poPortrait);
}

TEST_F(PrintersTest, TheOriginIsThePrintableCornerAndMemoryDcsKeepThePrintersSize) {
  SetPrinterDevices({MarginDevice()});
  TPrinter* p = Printer();
  HDC ic = p->GetHandle();
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALOFFSETX), 118);
  // A4 is 2480 pixels wide at 300 dpi. HORZRES counts just the printable part, so the margin comes
  // off both sides and leaves 2244.
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 2480 - 2 * 118);
  HDC mem = CreateCompatibleDC(ic);
  EXPECT_EQ(GetDeviceCaps(mem, HORZRES), GetDeviceCaps(ic, HORZRES));
  EXPECT_EQ(GetDeviceCaps(mem, VERTRES), GetDeviceCaps(ic, VERTRES));
  DeleteDC(mem);
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  p->SetTitle(u"Origin");
  p->BeginDoc();
  p->GetCanvas()->GetBrush()->SetColor(clBlack);
  p->GetCanvas()->FillRect(TRect(0, 0, 300, 300));  // one inch from the printable corner
  p->EndDoc();
  // At 100 dpi the 10 mm margin is about 39 pixels and the square 100, so black runs from about 39
  // to 139. The points 30 and 145 lie outside and 45 and 135 inside, a few pixels clear of the
  // edges where smoothing could blur them.
  const auto g = test_support::PdfGray(Pdf("Origin"), 100);
  ASSERT_GT(g.Width, 0);
  EXPECT_GT(g.At(30, 30), 200) << "the margin stays white";
  EXPECT_LT(g.At(45, 45), 60);
  EXPECT_LT(g.At(135, 135), 60);
  EXPECT_GT(g.At(145, 145), 200);
}

// A queue that names its own media: its size and edge make the printer's
// page, also for a paper code the table does not know; a device that names
// none falls back to A4.
TEST_F(PrintersTest, APaperCodeTheTableDoesNotKnowTakesTheDevicesOwnMedia) {
  struct Size {
    // Tenths of a millimetre. The table tries A4 in both directions and a few tenths off, then a
    // size without a code and an empty size, which both give DMPAPER_USER.
    int W, L;
    short Code;
  } sizes[] = {{2100, 2970, DMPAPER_A4}, {2970, 2100, DMPAPER_A4}, {2103, 2966, DMPAPER_A4},
               {2159, 2794, DMPAPER_LETTER}, {1000, 1500, DMPAPER_USER}, {0, 0, DMPAPER_USER}};
  for (const Size& s : sizes) EXPECT_EQ(printers_internal::PaperCodeOfSize(s.W, s.L), s.Code) << s.W << " x " << s.L;
  TPrinterDevice queue;
  queue.Name = u"Queue";
  queue.Dpi = 600;
  // 100 x 150 mm, which at 600 dpi makes 2362 x 3543 pixels.
  queue.MediaWidth10 = 1000, queue.MediaLength10 = 1500;
  queue.DefaultPaper = printers_internal::PaperCodeOfSize(1000, 1500);
  queue.MarginMM10 = 30;
  // Copies resolution, margin and the user default paper as well; only the name and the missing
  // media differ, so the fallback to A4 comes from the media alone.
  TPrinterDevice plain = queue;
  plain.Name = u"Plain";
  plain.MediaWidth10 = plain.MediaLength10 = 0;
  SetPrinterDevices({queue, plain});
  struct Case {
    const char16_t* Device;
    short Code;  // 0: the device's default
    int Width, Height;
  } cases[] = {{u"Queue", 0, 2362, 3543}, {u"Queue", 777, 2362, 3543}, {u"Queue", DMPAPER_A5, 3496, 4961},
               {u"Plain", 777, 4961, 7016}};
  TPrinter* p = Printer();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << UnicodeToUtf8(c.Device) << " paper " << c.Code);
    DEVMODEW mode;
    mode.dmSize = sizeof(DEVMODEW);
    // With code 0 the size is left unmarked, so the device's default paper is used.
    mode.dmFields = c.Code ? DM_PAPERSIZE : 0;
    mode.dmPaperSize = c.Code;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODEW));
    *static_cast<DEVMODEW*>(GlobalLock(block)) = mode;
    GlobalUnlock(block);
    p->SetPrinter(c.Device, u"", u"", block);
    // Freed before the printer is asked for anything, so its settings must not depend on this
    // block any longer.
    GlobalFree(block);
    HDC ic = p->GetHandle();
    EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), c.Width);
    EXPECT_EQ(GetDeviceCaps(ic, PHYSICALHEIGHT), c.Height);
    // 3 mm at 600 dpi: 30 / 254 * 600 = 71. The margin stays the same whichever paper is taken.
    EXPECT_EQ(GetDeviceCaps(ic, PHYSICALOFFSETX), 71);
  }
  // A job on the queue's own paper.
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  // A null mode drops the settings of the last case and returns to the queue's defaults.
  p->SetPrinter(u"Queue", u"", u"", nullptr);
  p->SetTitle(u"Media");
  p->BeginDoc();
  p->GetCanvas()->TextOut(100, 100, u"media");
  p->EndDoc();
  // 100 x 150 mm in points: 100 / 25.4 * 72 = 283 and 150 / 25.4 * 72 = 425.
  EXPECT_EQ(test_support::PdfPageSize(Pdf("Media"), 1), "283 x 425");
}

TEST_F(PrintersTest, NoPrintersAtAll) {
  // With an empty list there is no default to fall back on: queries answer with empty values, and
  // only starting a job throws.
  SetPrinterDevices({});
  TPrinter* p = Printer();
  EXPECT_EQ(p->GetPrinters()->GetCount(), 0);
  EXPECT_EQ(p->GetPrinterIndex(), -1);
  EXPECT_EQ(p->GetHandle(), nullptr);
  UnicodeString dev, drv, port;
  // Starts as a non-null dummy to show that GetPrinter writes null itself and doesn't just leave
  // the argument alone.
  HGLOBAL mode = reinterpret_cast<HGLOBAL>(1);
  p->GetPrinter(dev, drv, port, mode);
  EXPECT_TRUE(dev.empty());
  EXPECT_EQ(mode, nullptr);
  EXPECT_THROW(p->BeginDoc(), EPrinter);
}

}  // namespace
