/*
 * Checks how a TVeltPrint's settings travel as a binary block through streams, files and the
 * grid's own documents. Fill moves a printer away from its defaults and Block saves it to bytes,
 * which are compared with bytes built by hand or with another printer's block. Such a comparison
 * sees only what the block stores, so some getters are checked as well. The reading tests damage
 * or age a block: a refused read has to leave the printer as it was, and a version set beforehand
 * counts for one read. A stream has to go back to position 0 between writing and reading.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/system/AnsiStrings.h"
#include "print/PrintFixture.h"

namespace velt::testing {
namespace {

using plat::TMemoryStream;
using plat::UnicodeString;

// The block's bytes written by hand from the table of its fields.
struct Bytes {
  std::string B;
  // The four bytes as they lie in memory: 297 is 29 01 00 00 on a little-endian machine.
  void I32(int V) { B.append(reinterpret_cast<const char*>(&V), 4); }
  void U8(int V) { B.push_back(char(V)); }
  // The length in front counts bytes, not characters, and no terminator follows: one Chinese
  // character here is the length 2 and then two bytes.
  void Text(const UnicodeString& T) {
    I32(int(T.size() * 2));
    B.append(reinterpret_cast<const char*>(T.data()), T.size() * 2);
  }
  void AnsiText(const plat::AnsiString& T) {
    I32(int(T.size()));
    B.append(T);
  }
  // The name is ANSI even in a current block, where the band texts are UTF-16. The last two bytes
  // stay 0 because the fonts in these tests are given no style but bold and italic.
  void Font(const UnicodeString& Name, int Size, int Charset, int Color, bool Bold, bool Italic) {
    AnsiText(plat::UnicodeToAnsi(Name));
    I32(Size), U8(Charset), I32(Color), U8(Bold), U8(Italic), U8(0), U8(0);
  }
};

// The style set is built anew, so a style passed as false is cleared rather than kept.
void SetFont(plat::TFont* F, const UnicodeString& Name, int Size, int Charset, int Color, bool Bold, bool Italic) {
  F->SetName(Name);
  F->SetSize(Size);
  F->SetCharset(plat::TFontCharset(Charset));
  F->SetColor(Color);
  plat::TFontStyles s;
  if (Bold) s.Include(plat::fsBold);
  if (Italic) s.Include(plat::fsItalic);
  F->SetStyle(s);
}

// Takes the stream's whole memory whatever its position, so a save needs no rewind before this.
std::string StreamBytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

class PrintSettingsTest : public PrintFixture {
 protected:
  // Every setting away from its default, band texts and fonts in Chinese.
  void Fill(TVeltPrint* P) {
    P->SetPageSize(plat::DMPAPER_A3);
    P->SetPageWidth(297);
    P->SetPageHeight(420);
    // Four different margins, so that two swapped fields show up in the bytes.
    P->GetPageMargins()->SetLeft(10), P->GetPageMargins()->SetTop(20);
    P->GetPageMargins()->SetRight(30), P->GetPageMargins()->SetBottom(40);
    // Turning the page must not swap its sides: the byte test still expects width 297 before
    // height 420.
    P->SetOrientation(plat::poLandscape);
    P->GetReportTitle()->SetColor(0x00FFEE);
    SetFont(P->GetReportTitle()->GetFont(), u"宋体", 16, 134, 0xFF, true, false);
    P->GetReportTitle()->SetAlign(plat::taLeftJustify);
    P->GetReportTitle()->SetText(u"月报 Report");
    P->GetPageHeader()->SetText(u"页眉");
    P->GetPageHeader()->SetLeftText(u"左");
    P->GetPageHeader()->SetMiddleText(u"中");
    P->GetPageHeader()->SetRightText(u"右 right");
    SetFont(P->GetPageHeader()->GetDetailFont(), u"黑体", 9, 134, 0x123456, false, true);
    P->GetPageFooter()->SetMiddleText(u"第 &p 页");
    P->GetFooter()->SetLeftText(u"制表人");
    P->GetSummary()->SetRightText(u"合计");
    P->SetTitleRows(2), P->SetFooterRows(1);
    P->SetHorzAutoCenter(false), P->SetVertAutoCenter(true), P->SetColorPrinter(false);
    P->SetDocumentName(u"报表文档");
    P->SetShowProgress(false), P->SetModalPreview(false), P->SetDisablePrint(true);
    P->SetHorzSpaceToBreak(150), P->SetVertSpaceToBreak(120), P->SetPageColumns(2);
    P->SetTitleColumns(1), P->SetFooterColumns(3);
    P->SetDirectToPrinter(true);
    P->SetPrintZoom(125);
    P->SetPrintGridLine(false), P->SetAutoFillPageFooter(true);
  }
  std::string Block(TVeltPrint* P) {
    TMemoryStream s;
    P->SaveToStream(&s);
    return StreamBytes(s);
  }
};

// Pins the order and width of the fields. Reading a block back can't do that, since saving and
// loading could change together and still agree while older files became unreadable.
TEST_F(PrintSettingsTest, TheBlockHasTheFieldsOfTheTableByteForByte) {
  Fill(Print);
  Bytes e;
  e.B = "PrnD";
  // Paper 8 is DMPAPER_A3; width, height and the margins left, top, right and bottom follow, and
  // the byte 1 is landscape.
  e.I32(8), e.I32(297), e.I32(420), e.I32(10), e.I32(20), e.I32(30), e.I32(40), e.U8(1);
  // Report title: section (colour, font), align, text.
  e.I32(0x00FFEE), e.Font(u"宋体", 16, 134, 0xFF, true, false), e.U8(0), e.Text(u"月报 Report");
  // Page header: title part, three texts, detail font.
  const auto band = [&](TSectionParams* S) { e.I32(S->GetColor()), e.Font(u"Arial", 8, S->GetFont()->GetCharset(), S->GetFont()->GetColor(), false, false); };
  // Fill leaves the section fonts of the bands alone, so their face and size are the defaults,
  // while colour and charset are taken from the printer itself.
  band(Print->GetPageHeader());
  // Fill doesn't set the header's alignment, so 2 is its default; the title above was set to the
  // left, which is 0.
  e.U8(2), e.Text(u"页眉"), e.Text(u"左"), e.Text(u"中"), e.Text(u"右 right");
  e.Font(u"黑体", 9, 134, 0x123456, false, true);
  band(Print->GetPageFooter()), e.Text(u""), e.Text(u"第 &p 页"), e.Text(u"");
  band(Print->GetFooter()), e.Text(u"制表人"), e.Text(u""), e.Text(u"");
  band(Print->GetSummary()), e.Text(u""), e.Text(u""), e.Text(u"合计");
  e.I32(2), e.I32(1), e.U8(0), e.U8(1), e.U8(0), e.Text(u"报表文档"), e.U8(0), e.U8(0), e.U8(1);
  // Only two flag bytes follow the zoom of 125, so it starts six bytes before the end of the
  // block. The zoom case of the damaged blocks counts on this.
  e.I32(150), e.I32(120), e.I32(2), e.I32(1), e.I32(3), e.U8(1), e.I32(125), e.U8(0), e.U8(1);
  EXPECT_EQ(Block(Print), e.B);
}

TEST_F(PrintSettingsTest, ABlockReadsBackEqualIntoAFreshPrinter) {
  Fill(Print);
  TMemoryStream s;
  Print->SaveToStream(&s);
  s.SetPosition(0);
  TVeltPrint other(nullptr);
  other.LoadFromStream(&s);
  // The read must end exactly at the end of the block, or whatever follows it in a longer stream
  // would be read from the wrong place.
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(Block(&other), Block(Print));
  EXPECT_EQ(other.GetReportTitle()->GetFont()->GetName(), u"宋体");
  EXPECT_EQ(other.GetPageHeader()->GetRightText(), u"右 right");
  EXPECT_TRUE(other.GetDirectToPrinter()) << "files read as the current version";
}

// The same printer takes each case in turn and must still save its first block afterwards. With
// only the last byte missing nearly all fields can be read, so none may reach the printer before
// the whole block has been accepted.
TEST_F(PrintSettingsTest, ABadTagAShortBlockOrAnAbsurdZoomChangeNothing) {
  Fill(Print);
  const std::string good = Block(Print);
  TVeltPrint fresh(nullptr);
  const std::string before = Block(&fresh);
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"tag", "Prnd" + good.substr(4)},
      {"cut in the title", good.substr(0, 60)},
      {"cut before the last byte", good.substr(0, good.size() - 1)},
      {"text longer than the block", [&] {
         std::string b = good;
         const std::string title(reinterpret_cast<const char*>(u"月报 Report"), 18);
         // Nine UTF-16 characters make 18 bytes, and the text's length sits in the four bytes
         // before them.
         const size_t at = b.find(title);
         // Claims 1048576 bytes of text, far more than the stream holds.
         int lie = 1 << 20;
         std::memcpy(&b[at - 4], &lie, 4);
         return b;
       }()},
      {"zoom", [&] {
         std::string b = good;
         int zero = 0;
         std::memcpy(&b[b.size() - 6], &zero, 4);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    s.WriteBuffer(c.Bytes.data(), plat::Int64(c.Bytes.size()));
    s.SetPosition(0);
    if (std::string(c.Name) == "tag") {
      fresh.LoadFromStream(&s);
      // A wrong tag raises nothing; the read just stops after the tag's four bytes.
      EXPECT_EQ(s.GetPosition(), 4);
    } else {
      EXPECT_THROW(fresh.LoadFromStream(&s), plat::EReadError) << c.Name;
    }
    EXPECT_EQ(Block(&fresh), before) << c.Name;
  }
}

TEST_F(PrintSettingsTest, AnOldDocumentsVersionHoldsForItsOneRead) {
  Fill(Print);
  Print->GetReportTitle()->GetFont()->SetName(u"MS Sans Serif");
  const std::string good = Block(Print);
  auto load = [&](TVeltPrint& P) {
    TMemoryStream s;
    s.WriteBuffer(good.data(), plat::Int64(good.size()));
    s.SetPosition(0);
    P.LoadFromStream(&s);
  };
  TVeltPrint p(nullptr);
  // The version isn't part of the block, so the caller has to set it before the read.
  p.SetVersion(13);
  load(p);
  EXPECT_FALSE(p.GetDirectToPrinter()) << "not kept before version 14";
  EXPECT_EQ(p.GetReportTitle()->GetFont()->GetName(), u"Arial");
  EXPECT_EQ(p.GetReportTitle()->GetText(), u"月报 Report");
  load(p);  // the next read is of the current version again
  EXPECT_TRUE(p.GetDirectToPrinter());

  // Below version 9 band texts are ANSI bytes; the document name stays UTF-16.
  Bytes e;
  e.B = "PrnD";
  // Paper 9 is DMPAPER_A4; width, height and the four margins are 0.
  for (int i = 0; i < 7; ++i) e.I32(i == 0 ? 9 : 0);
  e.U8(0);
  e.I32(0xFFFFFF), e.Font(u"Arial", 8, 1, 0, false, false), e.U8(2), e.AnsiText(plat::UnicodeToAnsi(u"旧标题"));
  e.I32(0xFFFFFF), e.Font(u"Arial", 8, 1, 0, false, false), e.U8(2), e.AnsiText(""), e.AnsiText("L"), e.AnsiText("");
  e.AnsiText(""), e.Font(u"Arial", 8, 1, 0, false, false);
  // Page footer, footer and summary share one layout: a section, then the left, middle and right
  // texts.
  for (int band = 0; band < 3; ++band) e.I32(0xFFFFFF), e.Font(u"Arial", 8, 1, 0, false, false), e.AnsiText(""), e.AnsiText(""), e.AnsiText("");
  e.I32(0), e.I32(0), e.U8(1), e.U8(0), e.U8(1), e.Text(u"名称"), e.U8(1), e.U8(1), e.U8(0);
  // The direct printing flag is present in old blocks too, so it has to be read past to reach the
  // zoom.
  e.I32(200), e.I32(200), e.I32(1), e.I32(0), e.I32(0), e.U8(1), e.I32(100), e.U8(1), e.U8(0);
  TMemoryStream s;
  s.WriteBuffer(e.B.data(), plat::Int64(e.B.size()));
  s.SetPosition(0);
  p.SetVersion(8);
  p.LoadFromStream(&s);
  EXPECT_EQ(p.GetReportTitle()->GetText(), u"旧标题");
  EXPECT_EQ(p.GetPageHeader()->GetLeftText(), u"L");
  EXPECT_EQ(p.GetDocumentName(), u"名称");
  EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST_F(PrintSettingsTest, SettingsFilesAreSavedSafely) {
  const auto dir = std::filesystem::temp_directory_path() / ("velt_prn_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "report.prn").string();
  Fill(Print);
  Print->SaveToFile(plat::Utf8ToUnicode(file));
  TVeltPrint p(nullptr);
  p.LoadFromFile(plat::Utf8ToUnicode(file));
  EXPECT_EQ(Block(&p), Block(Print));
  // A folder that cannot be written: raised, and the file there stays.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Print->SetDocumentName(u"changed");
  // Root may write regardless of the permission bits, so the save would succeed there.
  if (::geteuid() != 0) {
    // The file itself isn't locked, only its folder. A save that rewrote it in place would
    // succeed, so the error shows that saving needs a new entry in the folder.
    EXPECT_THROW(Print->SaveToFile(plat::Utf8ToUnicode(file)), plat::EStreamError);
    TVeltPrint q(nullptr);
    q.LoadFromFile(plat::Utf8ToUnicode(file));
    EXPECT_EQ(q.GetDocumentName(), u"报表文档");
  }
  // Without write permission the folder's entries could not be removed at the end.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  EXPECT_THROW(Print->SaveToFile(plat::Utf8ToUnicode((dir / "no" / "such.prn").string())), plat::EStreamError);
  // A missing file changes nothing.
  TVeltPrint r(nullptr);
  const std::string before = Block(&r);
  r.LoadFromFile(plat::Utf8ToUnicode((dir / "missing.prn").string()));
  EXPECT_EQ(Block(&r), before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Borrows Fill and Block; the inherited tests don't run again under this name.
class PrintDocumentTest : public PrintSettingsTest {};

// Settings changed after the save must be overwritten by the load, which shows that the block went
// through the document into the linked printer.
TEST_F(PrintDocumentTest, TheGridsDocumentsCarryTheLinkedPrintersBlock) {
  Sheet(3, 3, 20, 50);
  Fill(Print);
  plat::TMemoryStream doc;
  Grid->SaveToStream(&doc, true, true);
  const std::string saved = Block(Print);
  Print->GetReportTitle()->SetText(u"changed");
  Print->SetTitleRows(0);
  doc.SetPosition(0);
  Grid->LoadFromStream(&doc);
  EXPECT_EQ(Block(Print), saved);
  EXPECT_EQ(Print->GetVersion(), CurrentPrintDataVersion) << "the document's version held for its read only";
  // A second printer takes the grid's documents; freeing the first leaves that.
  auto* second = new TVeltPrint(nullptr);
  second->SetVeltGrid(Grid);
  EXPECT_EQ(Grid->GetReportSettings(), second);
  delete second;
  // The grid must drop its pointer to the freed printer, and it doesn't fall back to the earlier
  // one.
  EXPECT_EQ(Grid->GetReportSettings(), nullptr);
}

}  // namespace
}  // namespace velt::testing
