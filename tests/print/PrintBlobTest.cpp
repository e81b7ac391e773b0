// A grid bound to a SQLite table whose blob field holds pictures, with the
// blob pictures shown: printed through PrintReport on the "PDF" printer, the
// page holds the picture where the screen shows it and no "(BLOB)" text.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "../support/PdfTools.h"
#include "grid/SQLiteGridFixture.h"
#include "platform/graphics/Bitmap.h"
#include "platform/printers/Printers.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"
#include "support/PdfFilePrinter.h"

namespace velt::testing {
namespace {

class PrintBlobTest : public SQLiteGridFixture {
 protected:
  void SetUp() override {
    SQLiteGridFixture::SetUp();
    Folder = std::filesystem::temp_directory_path() / ("velt_blob_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    plat::SetPrintFolder(plat::Utf8ToUnicode(Folder.string()));
    test_support::UseOnly(test_support::PdfFileDevice());
  }
  void TearDown() override {
    plat::SetPrintFolder(u"");
    std::filesystem::remove_all(Folder);
    SQLiteGridFixture::TearDown();
    plat::ReloadPrinterDevices("127.0.0.1:1");
  }
  std::filesystem::path Folder;
};

// Dark blue pixels in a grey rendering (blue's grey level is about 29, far
// from black text and white paper; anti-aliased edges give only a few).
int BluePixels(const test_support::GrayPage& Page) {
  int n = 0;
  for (unsigned char v : Page.Pixels) n += v >= 18 && v <= 40 ? 1 : 0;
  return n;
}

TEST_F(PrintBlobTest, BlobPicturesPrintInPlaceOfTheirText) {
  if (!test_support::HaveTool("pdftoppm") || !test_support::HaveTool("pdftotext"))
    GTEST_SKIP() << "poppler-utils are not installed";
  plat::TBitmap picture;
  picture.SetSize(48, 40);
  picture.GetCanvas()->GetBrush()->SetColor(plat::TColor(0xFF0000));  // blue
  picture.GetCanvas()->FillRect(plat::TRect(0, 0, 48, 40));
  plat::TMemoryStream bytes;
  picture.SaveToStream(&bytes);
  std::vector<unsigned char> blob(size_t(bytes.GetSize()));
  bytes.SetPosition(0);
  bytes.ReadBuffer(blob.data(), int(blob.size()));
  File.PutBlob("items", "pic", 1, blob);
  File.PutBlob("items", "pic", 3, blob);
  OpenAndBind();
  const int pic = 4;
  Grid->SetColWidth(pic, 60);
  for (int r = 0; r < 3; ++r) Grid->SetRowHeight(r, 48);
  TVeltPrint report(Form);
  report.SetVeltGrid(Grid);
  report.SetColorPrinter(true);
  report.SetShowProgress(false);
  struct Case {
    bool Show;
    int Pictures;  // blue pictures on the page
  } cases[] = {{false, 0}, {true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Show);
    Grid->SetAutoShowBlobField(c.Show);
    report.SetDocumentName(c.Show ? u"shown" : u"plain");
    report.Init();
    report.PrintReport();
    const std::string file = plat::UnicodeToUtf8(plat::Printer()->GetLastFile());
    const std::string text = test_support::PdfText(file);
    // The record without a picture still says what it holds; the two with
    // one print their pictures, not their text.
    EXPECT_NE(text.find("(blob)"), std::string::npos);
    EXPECT_EQ(text.find("(BLOB)") == std::string::npos, c.Show) << text;
    const test_support::GrayPage page = test_support::PdfGray(file, 72);
    ASSERT_GT(page.Width, 0);
    // A picture is 48 x 40 screen pixels, 36 x 30 points on the page: it
    // fills its 60 x 48 cell's inner area as far as that reaches.
    const int blue = BluePixels(page);
    if (c.Pictures == 0) {
      EXPECT_LT(blue, 60);
    } else {
      EXPECT_GT(blue, c.Pictures * 600);
      EXPECT_LT(blue, c.Pictures * 1300);
    }
  }
  // The cells still hold what the screen shows.
  EXPECT_EQ(Grid->GetCellText(1, 1), u"");
  EXPECT_EQ(Grid->GetCellText(2, 1), u"c");
}

}  // namespace
}  // namespace velt::testing
