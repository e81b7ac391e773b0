// The papers of a printer through its capability queries: codes with
// their names, cut to the limit asked; an unknown device has none.
#include <gtest/gtest.h>

#include "platform/printers/PaperList.h"
#include "platform/printers/Printers.h"

using namespace plat;

namespace {

TEST(PaperList, CodesComeWithTheirNamesCutToTheLimit) {
  TPrinterDevice D;
  D.Name = u"Papers";
  D.Papers = {DMPAPER_A4, DMPAPER_LETTER, DMPAPER_A3};
  SetPrinterDevices({D});
  auto All = PrinterPapers(u"Papers", u"", nullptr, 255);
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[0].Code, DMPAPER_A4);
  EXPECT_EQ(All[0].Name, FindPaper(DMPAPER_A4)->Name);
  EXPECT_EQ(All[1].Code, DMPAPER_LETTER);
  EXPECT_EQ(PrinterPapers(u"Papers", u"", nullptr, 2).size(), 2u);
  EXPECT_TRUE(PrinterPapers(u"No such printer", u"", nullptr, 255).empty());
  EXPECT_EQ(CurrentPrinterPapers(255).size(), 3u);
  SetPrinterDevices({});
  EXPECT_TRUE(CurrentPrinterPapers(255).empty());
  ReloadPrinterDevices("127.0.0.1:1");
}

}  // namespace
