// .xlsx files of the spreadsheet application: what we write, other readers
// find; what others write, we read; damaged and hostile files are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "platform/spreadsheet/SpreadsheetApp.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/system/SysUtils.h"
#include "support/XlsxTools.h"

using namespace plat;
using namespace test_support;

namespace {

// Drives the .xlsx reader and writer from both sides: workbooks built through the automation
// members or by hand as zip parts are saved, loaded and compared with the model, and a second
// reader confirms them when such tools are at hand. Automation rows, columns and sheets count from
// 1, while the model's Find, TXlsArea and Sheets count from 0, so Cells(2, 1) is Find(1, 0). Tests
// of hand-made packages pass their bytes straight to ReadXlsx through ReadString, with read limits
// where a refusal depends on them. The others work on temporary files, which they remove at the
// end.
std::unique_ptr<TXlsWorkbook> ReadString(const std::string& Bytes, const TXlsReadLimits& L = TXlsReadLimits()) {
  return ReadXlsx(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), L);
}

// A workbook made through the automation members, saved as File.
void WriteSample(const std::string& File) {
  auto app = CreateOleObject(u"Excel.Application");
  // Add gives a book that already has sheets, so the sample renames the first one instead of
  // adding its own; the read-back test counts three.
  auto book = app.Get(u"WorkBooks").Get(u"Add");
  auto s = book.Get(u"Sheets", {1});
  s.Set(u"Name", u"Grid");
  // The text format goes in before the value. Twenty digits are more than a double can hold
  // exactly, so the number would lose its tail if the cell took them as a figure; the tests expect
  // the string back digit for digit.
  s.Get(u"Cells", {1, 1}).Set(u"NumberFormatLocal", u"@");
  s.Get(u"Cells", {1, 1}).Set(u"Value", u"12345678901234567890");
  // The blank after the underscore belongs to the format. The value is handed over as text, yet B1
  // has to arrive as the number 3.14159, in contrast to A1 beside it.
  s.Get(u"Cells", {1, 2}).Set(u"NumberFormatLocal", u"0.00_ ");
  s.Get(u"Cells", {1, 2}).Set(u"Value", u"3.14159");
  // The equals sign is part of the automation spelling only: the model keeps the formula as B1*2,
  // and openpyxl shows it with the sign again.
  s.Get(u"Cells", {2, 1}).Set(u"Formula", u"=B1*2");
  s.Get(u"Range", {u"A3:C4"}).Call(u"Merge");
  // A3 is the top left cell of the merged area A3:C4, the one whose value a merged area shows.
  s.Get(u"Cells", {3, 1}).Set(u"Value", u"merged");
  // Colours here carry red in the lowest byte and blue in the highest, the reverse of the file's
  // order. 0xFF0000 is therefore blue and must turn up in the file as FF0000FF: alpha, red, green,
  // blue.
  auto f = s.Get(u"Cells", {2, 2}).Get(u"Font");
  f.Set(u"Name", u"DejaVu Sans");
  f.Set(u"Size", 14);
  f.Set(u"Bold", true);
  f.Set(u"Italic", true);
  f.Set(u"Underline", 2);
  f.Set(u"Color", 0xFF0000);  // blue
  s.Get(u"Cells", {2, 2}).Set(u"Value", u"styled");
  s.Get(u"Cells", {2, 2}).Get(u"Interior").Set(u"Color", 0x00FFFF);  // yellow
  s.Get(u"Cells", {2, 2}).Get(u"Interior").Set(u"Pattern", 1);
  // Reads back as xlRight in the model and as "right" in openpyxl.
  s.Get(u"Cells", {2, 2}).Set(u"HorizontalAlignment", -4152);
  s.Get(u"Cells", {2, 2}).Set(u"WrapText", true);
  // Border 9 of the range is its bottom edge: openpyxl finds it as border.bottom and our model
  // holds it in Borders[2]. Line style and weight are two settings here but one word in the file,
  // "mediumDashed", which the reader has to split into xlDash and xlMedium again.
  auto b = s.Get(u"Range", {u"B2:B2"}).Get(u"Borders", {9});
  b.Set(u"LineStyle", -4115);
  b.Set(u"Weight", -4138);
  b.Set(u"Color", 0x0000FF);
  // AddComment comes first because the Comment object whose Text is set on the next line belongs
  // to the note it makes.
  s.Get(u"Cells", {2, 2}).Call(u"AddComment");
  s.Get(u"Cells", {2, 2}).Get(u"Comment").Call(u"Text", {u"note"});
  // The width is in characters, without the cell's padding. The file's number includes it: 20
  // characters of 7 pixels plus 5 pixels are 145 pixels, and 145 / 7 gives the 20.71 that openpyxl
  // reports.
  s.Get(u"Columns", {2}).Set(u"ColumnWidth", 20.0);
  s.Get(u"Rows", {2}).Set(u"RowHeight", 30.0);
  book.Call(u"SaveAs", {Utf8ToUnicode(File)});
  app.Call(u"Quit");
}

// Writing the sample is exercised in every run that gets past the tool check; reading it with
// openpyxl depends on RereadWithTools, and only then is the tool asked for.
TEST(XlsxFile, OpenpyxlFindsWhatWeWrite) {
  if (RereadWithTools()) VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  std::string file = TempName(".xlsx");
  WriteSample(file);
  // Without a second reader there is nothing to compare, so the test ends here and still removes
  // its file. The cast lets a void test body return the call's result.
  if (!RereadWithTools()) return (void)std::remove(file.c_str());
  // The script prints one labelled line for each property, so each check below can look for its
  // own line and a failure shows the whole output.
  std::string out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Grid"]
a1 = ws["A1"]; b1 = ws["B1"]; b2 = ws["B2"]
print("A1", repr(a1.value), a1.number_format)
print("B1", repr(b1.value), b1.number_format)
print("A2", ws["A2"].value)
print("merge", [str(m) for m in ws.merged_cells.ranges])
print("A3", ws["A3"].value)
f = b2.font
print("font", f.name, f.sz, f.b, f.i, f.u, f.color.rgb)
print("fill", b2.fill.patternType, b2.fill.fgColor.rgb)
print("align", b2.alignment.horizontal, b2.alignment.wrap_text)
print("border", b2.border.bottom.style, b2.border.bottom.color.rgb)
print("comment", b2.comment.text)
print("width", round(ws.column_dimensions["B"].width, 2))
print("height", ws.row_dimensions[2].height)
)",
                              file);
  // The quotes come from Python's repr and prove that the cell holds a string; the figure in B1 on
  // the next line must come without them.
  EXPECT_NE(out.find("A1 '12345678901234567890' @"), std::string::npos) << out;
  EXPECT_NE(out.find("B1 3.14159 0.00_ "), std::string::npos) << out;
  EXPECT_NE(out.find("A2 =B1*2"), std::string::npos) << out;
  EXPECT_NE(out.find("merge ['A3:C4']"), std::string::npos) << out;
  EXPECT_NE(out.find("A3 merged"), std::string::npos) << out;
  // Size 14 prints as 14.0 because openpyxl holds it as a float, and underline 2 comes out as
  // "single".
  EXPECT_NE(out.find("font DejaVu Sans 14.0 True True single FF0000FF"), std::string::npos) << out;
  EXPECT_NE(out.find("fill solid FFFFFF00"), std::string::npos) << out;
  EXPECT_NE(out.find("align right True"), std::string::npos) << out;
  EXPECT_NE(out.find("border mediumDashed FFFF0000"), std::string::npos) << out;
  EXPECT_NE(out.find("comment note"), std::string::npos) << out;
  EXPECT_NE(out.find("width 20.71"), std::string::npos) << out;
  EXPECT_NE(out.find("height 30"), std::string::npos) << out;
  std::remove(file.c_str());
}

TEST(XlsxFile, LibreOfficeReadsTheValues) {
  if (RereadWithTools()) VELT_REQUIRE_TOOL(HaveLibreOffice(), "LibreOffice (libreoffice-calc-nogui)");
  std::string file = TempName(".xlsx");
  WriteSample(file);
  if (!RereadWithTools()) return (void)std::remove(file.c_str());
  std::string csv = LibreOfficeCsv(file);
  // Both values are looked for as one piece, which also shows that A1 and B1 are neighbours in the
  // row and that none of the twenty digits was rounded away.
  EXPECT_NE(csv.find("12345678901234567890,3.14"), std::string::npos) << csv;
  EXPECT_NE(csv.find("merged"), std::string::npos) << csv;
  std::remove(file.c_str());
}

// The round trip through our own writer and reader needs no outside tool, so it runs everywhere
// and covers the same properties as the openpyxl test.
TEST(XlsxFile, OurFileReadsBackTheSame) {
  std::string file = TempName(".xlsx");
  WriteSample(file);
  auto book = LoadXlsx(Utf8ToUnicode(file));
  ASSERT_EQ(book->Sheets.size(), 3u);
  const auto& s = *book->Sheets[0];
  EXPECT_EQ(s.Name, u"Grid");
  EXPECT_EQ(s.Find(0, 0)->Value.AsString(), u"12345678901234567890");
  EXPECT_EQ(s.Find(1, 0)->Formula, u"B1*2");
  // The cell does not give its look by itself: the workbook resolves it through StyleOf, here for
  // B2, the styled cell.
  const auto& st = book->StyleOf(s.Find(1, 1));
  EXPECT_TRUE(st.Font.Bold);
  EXPECT_EQ(st.Font.Color, 0xFF0000);
  // Fill is optional. The fallback of -1 is no colour, so a lost fill fails this comparison with a
  // readable message instead of throwing.
  EXPECT_EQ(st.Fill.value_or(-1), 0x00FFFF);
  EXPECT_EQ(st.Borders[2].LineStyle, xlDash);
  EXPECT_EQ(st.Borders[2].Weight, xlMedium);
  EXPECT_EQ(st.HorizontalAlignment, xlRight);
  ASSERT_EQ(s.Merges.size(), 1u);
  // The parentheses keep the macro from taking the commas inside the braces for further arguments.
  // A3:C4 becomes rows 2 to 3 and columns 0 to 2.
  EXPECT_EQ(s.Merges[0], (TXlsArea{2, 0, 3, 2}));
  // The padding added on writing must be taken off again on reading: 20.714 * 7 - 5 = 140 pixels,
  // which are 20 characters.
  EXPECT_NEAR(s.ColWidth(1), 20.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.RowHeight(1), 30);
  // Notes are kept by row and column apart from the cells, and at() throws when the note is
  // missing, which fails the test.
  EXPECT_EQ(s.Comments.at({1, 1}), u"note");
  std::remove(file.c_str());
}

// Here openpyxl makes the input, so the test cannot run in part without it, unlike the tests of
// files we write ourselves.
TEST(XlsxFile, ReadsWhatOpenpyxlWrites) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  std::string file = TempName(".xlsx");
  std::string png = TempName(".png");
  // The script puts a 2 by 2 red PNG together from zlib and struct alone, so drawing it needs no
  // imaging library. Adding it to the sheet may still fail for want of one; that step is caught
  // and reported as "noimage", and the rest of the workbook is saved all the same.
  std::string out = RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
from openpyxl.comments import Comment
import zlib, struct
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
raw = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))
open(sys.argv[2], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
                             + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "In"
ws["C5"] = "text"; ws["D6"] = 2.5; ws["E9"] = "=D6*2"
ws["D6"].font = Font(name="Arial", sz=12, b=True, color="FF00FF00")
ws["D6"].fill = PatternFill("solid", fgColor="FF0000FF")
ws["D6"].border = Border(left=Side("thick", color="FFFF0000"))
ws["D6"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
ws["C5"].comment = Comment("hello", "me")
ws.merge_cells("C7:D8")
ws.column_dimensions["C"].width = 15
ws.row_dimensions[5].height = 22.5
try:
    from openpyxl.drawing.image import Image
    ws.add_image(Image(sys.argv[2]), "D4")
except Exception as e:
    print("noimage", e)
wb.save(sys.argv[1]); print("ok")
)",
                              file + " " + png);
  // "ok" is printed after the save, so finding it means the script ran to its end and the file is
  // there.
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  auto book = LoadXlsx(Utf8ToUnicode(file));
  const auto& s = *book->Sheets[0];
  EXPECT_EQ(s.Name, u"In");
  // C5 to E9, the outermost cells with content. The picture at D4 lies one row above and must not
  // stretch the area.
  EXPECT_EQ(s.UsedArea(), (TXlsArea{4, 2, 8, 4}));
  EXPECT_EQ(s.Find(4, 2)->Value.AsString(), u"text");
  EXPECT_DOUBLE_EQ(s.Find(5, 3)->Value.AsDouble(), 2.5);
  EXPECT_EQ(s.Find(8, 4)->Formula, u"D6*2");
  const auto& st = book->StyleOf(s.Find(5, 3));
  EXPECT_EQ(st.Font.Name, u"Arial");
  EXPECT_TRUE(st.Font.Bold);
  EXPECT_EQ(st.Font.Color, 0x00FF00);
  // The file's FF0000FF is opaque blue, and blue sits in the high byte of our colours; the red
  // border FFFF0000 turns into 0x0000FF in the same way.
  EXPECT_EQ(st.Fill.value_or(-1), 0xFF0000);
  // Borders[0] is the left edge. The single word "thick" of the file must arrive as a weight.
  EXPECT_EQ(st.Borders[0].Weight, xlThick);
  EXPECT_EQ(st.Borders[0].Color.value_or(-1), 0x0000FF);
  EXPECT_EQ(st.HorizontalAlignment, xlCenter);
  EXPECT_EQ(st.VerticalAlignment, xlTop);
  EXPECT_TRUE(st.WrapText);
  EXPECT_EQ(s.Comments.at({4, 2}), u"hello");
  EXPECT_EQ(s.Merges.at(0), (TXlsArea{6, 2, 7, 3}));
  EXPECT_DOUBLE_EQ(s.RowHeight(4), 22.5);
  // 15 in the file includes 5 pixels of padding on 7-pixel digits, which leaves about 14.29
  // characters. The tolerance of 0.15 is just over one pixel (1/7), as widths are rounded to whole
  // pixels on the way.
  EXPECT_NEAR(s.ColWidth(2), 15 - 5.0 / 7, 0.15);
  // The picture is checked only if the script could add it; D4 is row 3, column 3.
  if (out.find("noimage") == std::string::npos) {
    ASSERT_EQ(s.Pictures.size(), 1u);
    EXPECT_EQ(s.Pictures[0].Row, 3);
    EXPECT_EQ(s.Pictures[0].Col, 3);
  }
  std::remove(file.c_str());
  std::remove(png.c_str());
}

// Pictures both ways: one openpyxl anchors with offsets comes in at its
// cell and offsets with its bytes; saved again, openpyxl finds it there.
TEST(XlsxFile, PicturesAndTheirAnchorsBothWaysWithOpenpyxl) {
  VELT_REQUIRE_TOOL(HaveOpenpyxlPictures(), "python3-openpyxl or python3-pil");
  std::string file = TempName(".xlsx"), png = TempName(".png"), again = TempName(".xlsx");
  // The first picture is anchored by hand, with row and column counted from 0 and offsets in EMU,
  // 12,700 to a point and 9,525 to a pixel. 47625 across is 3.75 points or 5 pixels, 88900 down is
  // 7 points, and the extent of 57150 by 38100 is the picture's own 6 by 4 pixels. The second
  // takes the plain way of naming a cell.
  std::string out = RunPython(R"(
import sys, openpyxl
from PIL import Image as PilImage
from openpyxl.drawing.image import Image
from openpyxl.drawing.spreadsheet_drawing import OneCellAnchor, AnchorMarker
from openpyxl.drawing.xdr import XDRPositiveSize2D
PilImage.new("RGB", (6, 4), (255, 0, 0)).save(sys.argv[2])
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = "with pictures"
first = Image(sys.argv[2])
first.anchor = OneCellAnchor(_from=AnchorMarker(col=3, colOff=47625, row=6, rowOff=88900),
                             ext=XDRPositiveSize2D(57150, 38100))
ws.add_image(first)
ws.add_image(Image(sys.argv[2]), "B2")
wb.save(sys.argv[1]); print("ok")
)",
                              file + " " + png);
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  // Kept for comparison: the picture's bytes must come through the workbook unaltered, not decoded
  // and encoded again.
  const std::vector<unsigned char> pngBytes = ReadBytes(png);
  auto book = LoadXlsx(Utf8ToUnicode(file));
  const auto& pics = book->Sheets[0]->Pictures;
  ASSERT_EQ(pics.size(), 2u);
  // D7, 5 pixels (3.75 points) across and 7 points down.
  EXPECT_EQ(pics[0].Row, 6);
  EXPECT_EQ(pics[0].Col, 3);
  EXPECT_DOUBLE_EQ(pics[0].OffsetX, 3.75);
  EXPECT_DOUBLE_EQ(pics[0].OffsetY, 7);
  // This form of std::equal takes both ends of both ranges, so a picture cut short or with bytes
  // added fails as well.
  EXPECT_TRUE(std::equal(pics[0].Data.begin(), pics[0].Data.end(), pngBytes.begin(), pngBytes.end()));
  EXPECT_EQ(pics[1].Row, 1);
  EXPECT_EQ(pics[1].Col, 1);
  EXPECT_DOUBLE_EQ(pics[1].OffsetX, 0);

  // Sorting by row makes the output independent of the order in which the drawing lists its
  // pictures: B2 comes before D7. The same script serves both saves below.
  const char* list = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for img in sorted(ws._images, key=lambda i: i.anchor._from.row):
    f = img.anchor._from
    print("picture", f.row, f.col, f.rowOff, f.colOff, img.width, img.height, img.format)
)";
  // Saved again unchanged, the drawing is the one read.
  SaveXlsx(*book, Utf8ToUnicode(again));
  if (RereadWithTools()) {
    out = RunPython(list, again);
    EXPECT_NE(out.find("picture 1 1 0 0 6 4 png"), std::string::npos) << out;
    // The full 88900 is still there because the drawing was carried over; the second save, which
    // goes through pixels, gives another number.
    EXPECT_NE(out.find("picture 6 3 88900 47625 6 4 png"), std::string::npos) << out;
  }
  // Written whole by our writer, offsets go through whole pixels: 7 points
  // are 9 pixels (85725 EMU).
  book->Origin.reset();
  // With Origin gone the book has no source package to copy from, so the drawing is made from the
  // model. 7 points are 9.33 pixels, cut to 9, and 9 * 9525 = 85725, while 3.75 points are exactly
  // 5 pixels and keep their 47625.
  SaveXlsx(*book, Utf8ToUnicode(again));
  if (RereadWithTools()) {
    out = RunPython(list, again);
    EXPECT_NE(out.find("picture 1 1 0 0 6 4 png"), std::string::npos) << out;
    EXPECT_NE(out.find("picture 6 3 85725 47625 6 4 png"), std::string::npos) << out;
  }
  for (const auto& f : {file, png, again}) std::remove(f.c_str());
}

TEST(XlsxFile, SharedFormulasInlineStringsAndThemeColours) {
  // B1 holds the shared formula's text and its range, and B2 and B3 refer to it by si alone. The
  // last row carries no number and its cells no references, so their places follow from the order:
  // row 4, columns A and B.
  auto parts = WorkbookParts(
      R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" si="0" ref="B1:B3">A1*2+$A$1</f><v>3</v></c></row>)"
      R"(<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/></c></row>)"
      R"(<row r="3"><c r="B3" s="1"><f t="shared" si="0"/></c><c r="C3" t="inlineStr"><is><t>in</t><r><t>line</t></r></is></c></row>)"
      R"(<row><c t="s"><v>0</v></c><c t="b"><v>1</v></c></row>)",
      R"(<si><t>shared</t></si>)");
  // The styles and the theme are found through relationships, so both are entered in the
  // workbook's list, before its closing tag, besides being added as parts.
  parts["xl/_rels/workbook.xml.rels"].insert(
      parts["xl/_rels/workbook.xml.rels"].find("</Relationships>"),
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
      R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)");
  // B3 names s="1", the second cellXfs record, which leads by position to the second font, the
  // third fill and number format 10. That format is built in, so the part defines no numFmt for
  // it.
  parts["xl/styles.xml"] =
      R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><color theme="4" tint="0.5"/><sz val="9"/><name val="Arial"/></font></fonts>)"
      R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
      R"(<fill><patternFill patternType="solid"><fgColor indexed="10"/></patternFill></fill></fills>)"
      R"(<borders count="1"><border/></borders>)"
      R"(<cellXfs count="2"><xf/><xf fontId="1" fillId="2" numFmtId="10"/></cellXfs></styleSheet>)";
  // The font's theme="4" is an index into this colour scheme counted from 0, which makes it
  // accent1, the fifth entry.
  parts["xl/theme/theme1.xml"] =
      R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements><a:clrScheme name="x">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2><a:accent1><a:srgbClr val="4F81BD"/></a:accent1>)"
      R"(</a:clrScheme></a:themeElements></a:theme>)";
  auto book = ReadString(ZipParts(parts));
  const auto& s = *book->Sheets[0];
  // Moving one row down from B1 shifts the relative A1 to A2 and leaves the absolute $A$1 alone;
  // one row further it is A3.
  EXPECT_EQ(s.Find(1, 1)->Formula, u"A2*2+$A$1");
  EXPECT_EQ(s.Find(2, 1)->Formula, u"A3*2+$A$1");
  // An inline string may mix plain text and runs, and the pieces "in" and "line" are joined in
  // order.
  EXPECT_EQ(s.Find(2, 2)->Value.AsString(), u"inline");
  EXPECT_EQ(s.Find(3, 0)->Value.AsString(), u"shared");
  EXPECT_TRUE(s.Find(3, 1)->Value.AsBoolean());
  const auto& st = book->StyleOf(s.Find(2, 1));
  EXPECT_EQ(st.NumberFormat, u"0.00%");
  EXPECT_TRUE(st.Font.Bold);
  // accent1 4F81BD lightened halfway: A7C0DE, as TColor.
  EXPECT_EQ(st.Font.Color, 0xDEC0A7);
  EXPECT_EQ(st.Fill.value_or(-1), 0x0000FF);  // indexed 10: red
}

TEST(XlsxFile, PartsTheModelCannotCarryImportButRefuseToSave) {
  auto parts = WorkbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "",
                             R"(<conditionalFormatting sqref="A1"><cfRule type="cellIs" priority="1"/></conditionalFormatting>)");
  parts["xl/charts/chart1.xml"] = "<chartSpace/>";
  std::string file = TempName(".xlsx");
  WriteBytes(file, ZipParts(parts));
  // Taken before the application opens the file, so the comparison at the end would catch a change
  // made by opening as well as one made by the failed save.
  auto before = ReadBytes(file);
  auto app = CreateOleObject(u"Excel.Application");
  auto book = app.Get(u"WorkBooks").Call(u"Open", {Utf8ToUnicode(file)});
  EXPECT_DOUBLE_EQ(book.Get(u"Sheets", {1}).Get(u"Cells", {1, 1}).Get(u"Value").Value().AsDouble(), 1);
  // The edit matters: it makes the sheet one that has to be written anew. Left unchanged, it could
  // be copied as it was, conditional format included.
  book.Get(u"Sheets", {1}).Get(u"Cells", {1, 1}).Set(u"Value", 2);
  // Caught by hand rather than with EXPECT_THROW, because the message must also name what stands
  // in the way.
  try {
    book.Call(u"Save");
    FAIL() << "saved";
  } catch (const EOleError& e) {
    // The sheet written holds the conditional format (the chart part, which
    // no sheet shows, would have been kept).
    EXPECT_NE(e.Message().find(u"conditional format"), UnicodeString::npos);
  }
  EXPECT_EQ(ReadBytes(file), before);
  std::remove(file.c_str());
}

// Each part the model cannot carry on its own: the workbook opens and
// reads, but neither Save nor SaveAs writes it, and the file stays as it was.
TEST(XlsxFile, EachPartTheModelCannotCarryRefusesToSave) {
  // The same single cell in each case, so that the added part is the one difference between them.
  const std::string cell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
  // The one-cell workbook with one more part.
  auto with = [&](const char* Name, const std::string& Body) {
    auto p = WorkbookParts(cell);
    p[Name] = Body;
    return p;
  };
  // Part does double duty: it is the name the reader must list in Foreign.Names and the words that
  // a refused save must have in its message.
  struct Case {
    const char* Part;
    std::map<std::string, std::string> Parts;
  } cases[] = {
      {"chart", with("xl/charts/chart1.xml", "<chartSpace/>")},
      {"chart", with("xl/chartsheets/sheet1.xml", "<chartsheet/>")},
      {"pivot table", with("xl/pivotTables/pivotTable1.xml", "<pivotTableDefinition/>")},
      {"pivot table", with("xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition/>")},
      {"macros", with("xl/vbaProject.bin", std::string("\xD0\xCF\x11\xE0 not really a project"))},
      {"conditional format",
       WorkbookParts(cell, "",
                     R"(<conditionalFormatting sqref="A1"><cfRule type="cellIs" priority="1"/></conditionalFormatting>)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Part);
    std::string file = TempName(".xlsx"), other = TempName(".xlsx");
    WriteBytes(file, ZipParts(c.Parts));
    const auto before = ReadBytes(file);
    auto model = LoadXlsx(Utf8ToUnicode(file));
    // Compared as a whole list, so an extra name or the same name twice fails too.
    ASSERT_EQ(model->Foreign.Names, std::vector<std::string>{c.Part});
    // Charts, chart sheets and pivot tables outside the sheet written stay
    // as they are: the book saves, and they are in the new file.
    const bool keeps = std::string(c.Part) != "macros" && std::string(c.Part) != "conditional format";
    // These books have the sheet edited and saved under a new name; the copy must hold the new
    // value and still list the foreign part, and the source must keep its bytes. The refusal
    // checks further down do not apply to them, hence the continue.
    if (keeps) {
      auto app = CreateOleObject(u"Excel.Application");
      auto book = app.Get(u"WorkBooks").Call(u"Open", {Utf8ToUnicode(file)});
      book.Get(u"Sheets", {1}).Get(u"Cells", {1, 1}).Set(u"Value", 2);
      book.Call(u"SaveAs", {Utf8ToUnicode(other)});
      app.Call(u"Quit");
      auto saved = LoadXlsx(Utf8ToUnicode(other));
      EXPECT_EQ(saved->Foreign.Names, std::vector<std::string>{c.Part});
      EXPECT_DOUBLE_EQ(saved->Sheets[0]->Find(0, 0)->Value.AsDouble(), 2);
      EXPECT_EQ(ReadBytes(file), before);
      std::remove(file.c_str());
      std::remove(other.c_str());
      continue;
    }
    if (std::string(c.Part) == "conditional format") {
      // Unchanged, the sheet holding it is copied as it was.
      SaveXlsx(*model, Utf8ToUnicode(other));
      EXPECT_EQ(ReadBytes(other), before);
      // Removed at once, since the loop's end checks that a refused SaveAs left no file under this
      // name.
      std::remove(other.c_str());
    } else {
      // A macro project is refused even when nothing was changed, unlike the conditional format
      // above.
      EXPECT_THROW(SaveXlsx(*model, Utf8ToUnicode(other)), EXlsError);
    }
    auto app = CreateOleObject(u"Excel.Application");
    auto book = app.Get(u"WorkBooks").Call(u"Open", {Utf8ToUnicode(file)});
    auto a1 = book.Get(u"Sheets", {1}).Get(u"Cells", {1, 1});
    EXPECT_DOUBLE_EQ(a1.Get(u"Value").Value().AsDouble(), 1);
    a1.Set(u"Value", 2);
    // Save is tried first and SaveAs after it on the same open book, so a refused save must leave
    // the book able to refuse again with the same reason.
    for (bool As : {false, true}) {
      try {
        if (As) book.Call(u"SaveAs", {Utf8ToUnicode(other)});
        else book.Call(u"Save");
        ADD_FAILURE() << "saved";
      } catch (const EOleError& e) {
        EXPECT_NE(e.Message().find(Utf8ToUnicode(c.Part)), UnicodeString::npos) << UnicodeToUtf8(e.Message());
      }
    }
    EXPECT_EQ(ReadBytes(file), before);
    // A refusal must come before the target appears: not even an empty or partial file may be
    // left.
    EXPECT_FALSE(FileExists(Utf8ToUnicode(other)));
    app.Call(u"Quit");
    std::remove(file.c_str());
    std::remove(other.c_str());
  }
}

// The limits themselves read; one past them is refused, however the file
// spells it (shared or inline strings, runs, cells, merges, comments).
TEST(XlsxFile, TextsAndReferencesAtAndPastTheLimits) {
  // 32,767 characters is the longest text a cell takes. It is tried as one shared string and as an
  // inline string in two runs of 20,000 and 12,767, which together just reach the limit.
  const std::string longest(32767, 'x');
  auto book = ReadString(ZipParts(WorkbookParts(
      R"(<row r="1048576"><c r="XFD1048576" t="s"><v>0</v></c></row>)"
      R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>)" + longest.substr(0, 20000) + R"(</t></r><r><t>)" +
          longest.substr(20000) + R"(</t></r></is></c></row>)",
      "<si><t>" + longest + "</t></si>")));
  const auto& s = *book->Sheets[0];
  // XFD1048576, the sheet's last cell, counted from 0. Its row is listed before row 1 in the file,
  // which must not matter.
  EXPECT_EQ(s.Find(1048575, 16383)->Value.AsString().size(), 32767u);
  EXPECT_EQ(s.Find(0, 0)->Value.AsString().size(), 32767u);

  const std::string over(32768, 'y');
  // Builds a package whose sheet has one comment. The sheet finds the comments part through its
  // own relationships part, so both are added.
  auto comments = [](const std::string& Ref, const std::string& Text) {
    auto p = WorkbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    p["xl/worksheets/_rels/sheet1.xml.rels"] =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="../comments1.xml"/></Relationships>)";
    p["xl/comments1.xml"] = R"(<comments><authors><author>a</author></authors><commentList><comment ref=")" + Ref +
                            R"(" authorId="0"><text><t>)" + Text + "</t></text></comment></commentList></comments>";
    return ZipParts(p);
  };
  EXPECT_EQ(ReadString(comments("XFD1048576", "fine"))->Sheets[0]->Comments.at({1048575, 16383}), u"fine");
  EXPECT_EQ(ReadString(comments("A1", longest))->Sheets[0]->Comments.at({0, 0}).size(), 32767u);
  // Each case is one step past a limit or far beyond it. Two runs of 32,767 and 1 are each allowed
  // but make 32,768 together, so the joined length has to be checked. The twenty-digit row number
  // does not fit in 64 bits, so it must be refused rather than wrapped round to a valid row. The
  // merges start inside the sheet and pass its edge with their second corner, so both corners
  // count.
  struct Case {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"a shared string of 32,768", ZipParts(WorkbookParts(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                                                           "<si><t>" + over + "</t></si>"))},
      {"a shared string of runs over the limit",
       ZipParts(WorkbookParts(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                              "<si><r><t>" + longest + "</t></r><r><t>z</t></r></si>"))},
      {"an inline string of 32,768",
       ZipParts(WorkbookParts(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + over + "</t></is></c></row>"))},
      {"a formula text of 32,768",
       ZipParts(WorkbookParts(R"(<row r="1"><c r="A1" t="str"><v>)" + over + "</v></c></row>"))},
      {"a column past XFD", ZipParts(WorkbookParts(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"))},
      {"a row past 1048576", ZipParts(WorkbookParts(R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)"))},
      {"a reference of digits without end",
       ZipParts(WorkbookParts(R"(<row r="1"><c r="A99999999999999999999"><v>1</v></c></row>)"))},
      {"a merge past XFD1048576",
       ZipParts(WorkbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "",
                              R"(<mergeCells><mergeCell ref="A1:XFE2"/></mergeCells>)"))},
      {"a merge past the last row",
       ZipParts(WorkbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "",
                              R"(<mergeCells><mergeCell ref="A1048576:B1048577"/></mergeCells>)"))},
      {"a comment past XFD1048576", comments("XFE1", "x")},
      {"a comment of 32,768", comments("A1", over)},
  };
  for (const auto& c : cases) EXPECT_THROW(ReadString(c.Bytes), EXlsError) << c.What;
}

// A sheet may list its rows and cells in any order and name a cell twice:
// every cell lands at its place, the later of two at one place stays, and a
// row of 16,384 cells listed backwards reads in proportion to the file (not
// one shift of the row per cell). Saved and read again, the same cells.
TEST(XlsxFile, CellsListedInAnyOrderLandAtTheirPlaces) {
#ifdef VELT_SANITIZED
  constexpr int Wide = 2000, WideRows = 2;  // the instrumented build finds nothing more in more
#else
  // 16,384 columns in 8 rows are 131,072 cells, enough for work that grows with the square of the
  // row's length to show in the running time.
  constexpr int Wide = XlsMaxCols, WideRows = 8;
#endif
  // Takes row and column counted from 0 and writes the label, so cell(2, 2, 4) gives C3 with the
  // value 4.
  auto cell = [](int r, int c, int v) {
    return "<c r=\"" + UnicodeToUtf8(XlsCellLabel(r, c)) + "\"><v>" + std::to_string(v) + "</v></c>";
  };
  std::string rows;
  // Rows 10..10+WideRows backwards, each listing its columns backwards.
  for (int r = 10 + WideRows - 1; r >= 10; --r) {
    rows += "<row r=\"" + std::to_string(r + 1) + "\">";
    // The value encodes the place: row 10, column 5 holds 1000005. Columns stay below 100,000, so
    // no two cells share a value and one that landed in the wrong place shows itself.
    for (int c = Wide - 1; c >= 0; --c) rows += cell(r, c, r * 100000 + c);
    rows += "</row>";
  }
  // A short row in no order, C3 named twice, then an earlier row.
  rows += "<row r=\"3\">" + cell(2, 4, 1) + cell(2, 2, 2) + cell(2, 7, 3) + cell(2, 2, 4) + cell(2, 0, 5) + "</row>";
  rows += "<row r=\"1\">" + cell(0, 1, 6) + "</row>";
  auto book = ReadString(ZipParts(WorkbookParts(rows)));
  // Run on the book as read and again after a save. An ASSERT that fails inside leaves only this
  // lambda, so the second pass still takes place; Pass tells the two apart in the output.
  auto check = [&](const TXlsSheet& s, const char* Pass) {
    // The 5 are the four places of row 3, where C3 is listed twice and counts once, and B1.
    ASSERT_EQ(s.Cells.size(), static_cast<std::size_t>(Wide) * WideRows + 5) << Pass;
    for (int r = 10; r < 10 + WideRows; ++r)
      for (int c = 0; c < Wide; ++c) {
        const TXlsCell* x = s.Find(r, c);
        ASSERT_TRUE(x) << Pass << " " << r << "," << c;
        ASSERT_EQ(x->Value.AsDouble(), r * 100000.0 + c) << Pass << " " << r << "," << c;
      }
    // Columns and values expected in row 3. C3 was given 2 and later 4, so 4 stays.
    const std::map<int, int> row3{{0, 5}, {2, 4}, {4, 1}, {7, 3}};
    // Goes through the gaps between the cells and one column past the last, so a cell that strayed
    // into an empty place is found.
    for (int c = 0; c < 9; ++c) {
      const TXlsCell* x = s.Find(2, c);
      if (row3.count(c)) {
        ASSERT_TRUE(x) << Pass << " C" << c;
        EXPECT_EQ(x->Value.AsDouble(), row3.at(c)) << Pass << " C" << c;
      } else {
        EXPECT_FALSE(x) << Pass << " C" << c;
      }
    }
    EXPECT_EQ(s.Find(0, 1)->Value.AsDouble(), 6) << Pass;
    EXPECT_FALSE(s.Find(1, 1)) << Pass;
    // No cell stands at A1: the first row comes from B1 and the first column from A3, and the area
    // is the smallest that holds both along with the wide rows.
    EXPECT_EQ(s.UsedArea(), (TXlsArea{0, 0, 10 + WideRows - 1, Wide - 1})) << Pass;
    // Visited row after row, each in column order.
    std::vector<std::pair<int, int>> seen;
    s.Cells.ForEach([&](int r, int c, const TXlsCell&) { seen.emplace_back(r, c); });
    // Pairs compare by row first and by column within a row, which is just the order wanted.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << Pass;
    EXPECT_EQ(seen.size(), s.Cells.size()) << Pass;
  };
  check(*book->Sheets[0], "read");
  const std::string file = TempName(".xlsx");
  // Without its origin the book is written from the cells in the model, so the second pass tests
  // our writer and not a copy of the input.
  book->Origin.reset();
  SaveXlsx(*book, Utf8ToUnicode(file));
  // The loaded book is a temporary that lives until the whole call has ended, so the sheet passed
  // by reference stays valid during the check.
  check(*LoadXlsx(Utf8ToUnicode(file))->Sheets[0], "saved and read again");
  std::remove(file.c_str());
}

TEST(XlsxFile, HostileFilesAreRefused) {
  const std::string cell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
  // Replaces or adds one part in an otherwise good package, so a refusal comes from that part.
  auto spoil = [&](const std::string& part, const std::string& xml) {
    auto p = WorkbookParts(cell, "<si><t>x</t></si>");
    p[part] = xml;
    return ZipParts(p);
  };
  // A workbook whose styles part is Xml.
  auto styled = [&](const std::string& xml) {
    auto p = WorkbookParts(cell);
    AddStylesPart(p, xml);
    return ZipParts(p);
  };
  std::string good = ZipParts(WorkbookParts(cell));
  // The controls: the plain package and a small styles part must read, or the refusals below would
  // prove nothing about what was spoiled.
  ASSERT_NO_THROW(ReadString(good));
  ASSERT_NO_THROW(ReadString(styled("<styleSheet><fonts><font/></fonts></styleSheet>")));
  std::string deep;
  // 200 elements opened and none closed; the reader has to give up on the depth or on the missing
  // ends, with EXlsError either way.
  for (int i = 0; i < 200; ++i) deep += "<x>";
  // Limits low enough for small inputs to pass them: 1 MiB unpacked and 3 cells. The bomb unpacks
  // to over 4 MiB of blanks, which compress to next to nothing, and the five one-cell rows and the
  // four empty shared strings each exceed the 3.
  TXlsReadLimits small;
  small.MaxInflatedBytes = 1 << 20;
  small.MaxCells = 3;
  std::string crc = good;
  crc[crc.find("<v>1") + 3] = '2';  // stored entry below: a byte changed under its CRC
  // Stored without compression, the sheet's text can be found in the package's bytes. The digit
  // changed below leaves well-formed XML with a valid number, so the checksum is the one thing
  // that tells of the damage.
  std::string stored = ZipParts(WorkbookParts(cell), 0);
  std::string bad = stored;
  bad[bad.find("<v>1") + 3] = '7';
  std::string many;
  for (int i = 1; i <= 5; ++i) many += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
  auto repeat = [](const std::string& x, int n) {
    std::string out;
    out.reserve(x.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += x;
    return out;
  };
  // One style record past the limit (the default one in the normal build).
#ifdef VELT_SANITIZED
  TXlsReadLimits few;
  // With the instrumented build a limit of 1,000 keeps the generated style parts short; the check
  // is the same at any size.
  few.MaxStyleRecords = 1000;
  const TXlsReadLimits* styleLimits = &few;
#else
  const TXlsReadLimits* styleLimits = nullptr;
#endif
  // Read from the limits in force, so the cases keep to one record past the limit if the default
  // changes.
  const int Records = static_cast<int>((styleLimits ? *styleLimits : TXlsReadLimits()).MaxStyleRecords);
  std::string numFmts;
  // The loop includes Records itself and so writes one format more than allowed. Each has an id of
  // its own, from 200 up, so they cannot be taken for repeats of one format.
  for (int i = 0; i <= Records; ++i) numFmts += "<numFmt numFmtId=\"" + std::to_string(200 + i) + "\" formatCode=\"0\"/>";
  // A null Limits stands for the default limits; the loop after the table puts them in.
  struct Case {
    const char* What;
    std::string Bytes;
    const TXlsReadLimits* Limits;
  } cases[] = {
      {"not a zip", "hello, this is not a workbook at all", nullptr},
      {"truncated", good.substr(0, good.size() / 2), nullptr},
      {"CRC mismatch", bad, nullptr},
      {"a bomb", ZipParts({{"[Content_Types].xml", "<Types/>"},
                           {"xl/workbook.xml", "<workbook><sheets>" + std::string(4 << 20, ' ') + "</sheets></workbook>"}}),
       &small},
      {"DOCTYPE", spoil("xl/worksheets/sheet1.xml", "<!DOCTYPE x [<!ENTITY a \"b\">]><worksheet/>"), nullptr},
      {"entity", spoil("xl/sharedStrings.xml", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaa\">]><sst><si><t>&a;</t></si></sst>"),
       nullptr},
      {"deep nesting", spoil("xl/worksheets/sheet1.xml", "<worksheet>" + deep), nullptr},
      {"long string", spoil("xl/sharedStrings.xml", "<sst><si><t>" + std::string(40000, 'x') + "</t></si></sst>"),
       nullptr},
      {"beyond XFD", ZipParts(WorkbookParts(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")), nullptr},
      {"beyond the last row", ZipParts(WorkbookParts(R"(<row r="1048577"><c><v>1</v></c></row>)")), nullptr},
      {"string index", ZipParts(WorkbookParts(R"(<row r="1"><c r="A1" t="s"><v>5</v></c></row>)", "<si><t>x</t></si>")),
       nullptr},
      {"style index", ZipParts(WorkbookParts(R"(<row r="1"><c r="A1" s="9"><v>1</v></c></row>)")), nullptr},
      {"overlapping merges",
       ZipParts(WorkbookParts(cell, "",
                              R"(<mergeCells><mergeCell ref="A1:B2"/><mergeCell ref="B2:C3"/></mergeCells>)")),
       nullptr},
      {"cell budget", ZipParts(WorkbookParts(many)), &small},
      // Records that cost memory well beyond their bytes: a few hundred
      // kilobytes of file took 30 seconds and 2 GB before.
      {"more shared strings than the cell budget", ZipParts(WorkbookParts(cell, "<si/><si/><si/><si/>")), &small},
      {"a font past the limit", styled("<styleSheet><fonts>" + repeat("<font/>", Records + 1) +
                                                             "</fonts></styleSheet>"), styleLimits},
      {"a border past the limit", styled("<styleSheet><borders>" + repeat("<border/>", Records + 1) +
                                                               "</borders></styleSheet>"), styleLimits},
      {"a fill past the limit", styled("<styleSheet><fills>" + repeat("<fill/>", Records + 1) +
                                                             "</fills></styleSheet>"), styleLimits},
      {"a cell style past the limit", styled("<styleSheet><cellXfs>" + repeat("<xf/>", Records + 1) +
                                                                   "</cellXfs></styleSheet>"), styleLimits},
      {"a number format past the limit",
       styled("<styleSheet><numFmts>" + numFmts + "</numFmts></styleSheet>"), styleLimits},
      {"no sheets", spoil("xl/workbook.xml", "<workbook><sheets/></workbook>"), nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ReadString(c.Bytes, c.Limits ? *c.Limits : TXlsReadLimits()), EXlsError) << c.What;
  }
  (void)crc;
}

// A reader given a budget for one sheet's range stops at the cell that
// passes it: the rest of the sheet (here malformed) and the shared strings
// (here damaged) are never read, and the refusal names the budget. Within
// the budget, and on the other sheets, nothing changes.
TEST(XlsxFile, ASheetOverItsBudgetIsRefusedAtTheCellThatPassesIt) {
  // Rows 1-4 of cells A..C, then a tail no reader can parse.
  std::string rows;
  // Each row has three cells without references, so they fall in A, B and C, and the first one
  // points at shared string 0. That makes 12 cells in all.
  for (int r = 1; r <= 4; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c><c><v>2</v></c><c><v>3</v></c></row>";
  // Both the fifth row and the shared strings break off in the middle. A reader that went on to
  // either would fail with an error of another kind, so the message shows where it stopped.
  auto spoiled = WorkbookParts(rows + "<row r=\"5\"><c><v>1</v></c><broken", "<si><t>never read");
  const std::string bytes = ZipParts(spoiled);
  // Sheet counts from 0, and Range is the area of that sheet whose cells are counted against
  // Positions.
  auto budget = [](int Sheet, TXlsArea Range, long long Positions) {
    TXlsReadLimits l;
    l.BudgetSheet = Sheet;
    l.BudgetRange = Range;
    l.BudgetPositions = Positions;
    return l;
  };
  const TXlsArea all{0, 0, XlsMaxRows - 1, XlsMaxCols - 1};
  // Each budget is one less than the cells of A1:C4 inside its range: 4 rows of 3 are 12, rows 2
  // to 4 hold 9, columns B and C hold 8, and rows 1 to 3 of B and C hold 6. Cells outside the
  // range must not count, or the numbers would not fit.
  struct Case {
    const char* What;
    TXlsReadLimits Limits;
  } refused[] = {
      {"12 cells against 11", budget(0, all, 11)},
      {"rows 2 on, 9 positions against 8", budget(0, {1, 0, XlsMaxRows - 1, XlsMaxCols - 1}, 8)},
      {"columns B on, 8 against 7", budget(0, {0, 1, XlsMaxRows - 1, XlsMaxCols - 1}, 7)},
      {"rows 1-3 of B-C, 6 against 5", budget(0, {0, 1, 2, 2}, 5)},
  };
  for (const auto& c : refused) {
    try {
      ReadString(bytes, c.Limits);
      ADD_FAILURE() << c.What << ": read";
    } catch (const EXlsError& e) {
      // Any broken file gives EXlsError here, so the type alone proves little; the word in the
      // message shows that the budget stopped the reading.
      EXPECT_NE(UnicodeToUtf8(e.Message()).find("budget"), std::string::npos) << c.What << ": " << UnicodeToUtf8(e.Message());
    }
  }
  // A budget met exactly, or another sheet's, reads on (and meets the tail).
  for (const auto& l : {budget(0, {0, 0, 3, 2}, 12), budget(1, all, 1), budget(0, {0, 1, 1, 2}, 4)}) {
    // 12 cells against 12 and 4 against 4 are still within the budget, and the budget for sheet 1
    // does not touch sheet 0. Reading therefore goes on to the broken tail and fails there,
    // without a word about a budget.
    try {
      ReadString(bytes, l);
      ADD_FAILURE() << "read a malformed sheet";
    } catch (const EXlsError& e) {
      EXPECT_EQ(UnicodeToUtf8(e.Message()).find("budget"), std::string::npos) << UnicodeToUtf8(e.Message());
    }
  }
  // A sound workbook within its budget reads whole, its shared strings in.
  auto book = ReadString(ZipParts(WorkbookParts(rows, "<si><t>first</t></si>")), budget(0, all, 12));
  // The same 12 cells and the same budget without the tail: a budget used up to the last position
  // still gives the whole sheet.
  ASSERT_EQ(book->Sheets[0]->Cells.size(), 12u);
  EXPECT_EQ(book->Sheets[0]->Find(3, 0)->Value.AsString(), u"first");
  EXPECT_EQ(book->Sheets[0]->Find(3, 2)->Value.AsDouble(), 3.0);
}

// A sheet of 300,000 merged areas and 100,000 column ranges, each over
// thousands of columns, reads in time in proportion to its bytes: the
// merges are checked against each other and the ranges applied in passes
// over the areas and the columns, not over every pair or every column of
// every range. A later range overrides an earlier one; overlapping areas
// are refused as they are among few.
TEST(XlsxFile, ManyMergesAndWideColumnRangesReadInProportionToTheFile) {
#ifdef VELT_SANITIZED
  constexpr int N = 30000, Ranges = 10000;  // the instrumented build finds nothing more in more
#else
  constexpr int N = 300000, Ranges = 100000;
#endif
  std::string cols = "<cols>";
  // All ranges cover columns 1 to 4095, with widths going round from 10 to 16. Applied column by
  // column they would mean some 400 million steps in the normal build.
  for (int i = 0; i < Ranges; ++i) cols += "<col min=\"1\" max=\"4095\" width=\"" + std::to_string(10 + i % 7) + "\"/>";
  // A single column inside the wide ranges and listed after them, so its width of 30 must win for
  // column 10 alone.
  cols += R"(<col min="10" max="10" width="30"/></cols>)";
  std::string merges;
  for (int r = 1; r <= N; ++r) merges += "<mergeCell ref=\"A" + std::to_string(r) + ":B" + std::to_string(r) + "\"/>";
  // C1:D1048576 runs beside every A:B area and shares rows with each of them but no column, so a
  // check by rows alone would refuse a sound file. It also gives the last case below its target, a
  // single cell in its bottom row.
  merges += R"(<mergeCell ref="C1:D1048576"/>)";
  auto parts = [&](const std::string& last) {
    auto p = WorkbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "",
                           "<mergeCells>" + merges + last + "</mergeCells>");
    std::string& sheet = p["xl/worksheets/sheet1.xml"];
    // The column definitions have to stand before the sheet's data in the file format, so they are
    // put in at that point.
    sheet.insert(sheet.find("<sheetData>"), cols);
    return ZipParts(p);
  };
  // E5:F6 touches none of the others, so this file reads. The refusals at the end differ from it
  // in this last area only.
  auto book = ReadString(parts(R"(<mergeCell ref="E5:F6"/>)"));
  const TXlsSheet& s = *book->Sheets[0];
  ASSERT_EQ(s.Merges.size(), static_cast<std::size_t>(N) + 2);
  // Merges keep the file's order: index N - 1 is the area of row N, and the tall one follows at N.
  EXPECT_EQ(s.Merges[N - 1], (TXlsArea{N - 1, 0, N - 1, 1}));
  EXPECT_EQ(s.Merges[N], (TXlsArea{0, 2, XlsMaxRows - 1, 3}));
  // One entry for each column from 1 to 4095; column 10 changes its entry instead of adding one.
  EXPECT_EQ(s.ColWidths.size(), 4095u);
  // The file's widths hold the padding: 5 pixels of a 7-pixel digit.
  auto chars = [](double w) { return (std::floor(w * 7 + 0.5) - 5) / 7; };
  // In the normal build 99,999 % 7 is 4, so the last range has width 14, which is 98 pixels; less
  // 5 of padding that leaves 93 / 7, about 13.29 characters.
  const double last = chars(10 + (Ranges - 1) % 7);  // the last of the wide ranges
  EXPECT_NEAR(s.ColWidth(0), last, 0.01);
  EXPECT_NEAR(s.ColWidth(4094), last, 0.01);
  EXPECT_NEAR(s.ColWidth(9), chars(30), 0.01);
  // Index 4095 is the first column past the ranges and keeps the default width.
  EXPECT_NEAR(s.ColWidth(4095), TXlsSheet::DefaultColWidth, 0.01);
  // One area over another, wherever it comes, refuses the whole file.
  for (const char* last : {R"(<mergeCell ref="B7:C7"/>)", R"(<mergeCell ref="D1048576"/>)"})
    EXPECT_THROW(ReadString(parts(last)), EXlsError) << last;
}

// A workbook read from a file and saved again keeps what the model does not
// carry: sheets deleted, added and edited through the automation members
// rewrite only themselves and what they share.
TEST(XlsxFile, SavingAWorkbookReadKeepsItsOtherParts) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  std::string file = TempName(".xlsx");
  // The three sheets each have a part to play: One is deleted, Two is edited, and Three is hidden
  // and must survive with its styles, frozen panes and formula. The print titles of One and Three
  // are names tied to a sheet's position, so deleting the first sheet must drop one and keep the
  // other with its own sheet.
  std::string made = RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
one = wb.active; one.title = "One"; one["A1"] = "gone"; one.print_title_rows = "3:3"
two = wb.create_sheet("Two"); two["A1"] = "text"; two["B1"] = 1.5
three = wb.create_sheet("Three"); three["A1"] = "head"; three["B2"] = 2.25
three["B2"].font = Font(b=True, color="FF0000FF"); three["B2"].number_format = "0.000"
three.freeze_panes = "A2"; three.print_title_rows = "1:1"; three.sheet_state = "hidden"
three["C1"] = "=B2*2"
wb.active = 1
wb.save(sys.argv[1]); print("ok")
)",
                               file);
  ASSERT_NE(made.find("ok"), std::string::npos) << made;
  auto app = CreateOleObject(u"Excel.Application");
  // Opened and saved as it is: the file keeps its bytes.
  {
    auto before = ReadBytes(file);
    auto book = app.Get(u"WorkBooks").Call(u"Open", {Utf8ToUnicode(file)});
    book.Call(u"Save");
    book.Call(u"Close");
    EXPECT_EQ(ReadBytes(file), before);
  }
  auto book = app.Get(u"WorkBooks").Call(u"Open", {Utf8ToUnicode(file)});
  // The first sheet goes before any edit, so the positions of the others move up; the next sheet
  // is therefore fetched by name.
  book.Get(u"Sheets", {1}).Call(u"Delete");
  auto two = book.Get(u"Sheets", {u"Two"});
  two.Get(u"Cells", {1, 1}).Set(u"NumberFormatLocal", u"0.0%");
  two.Get(u"Cells", {1, 1}).Set(u"Value", 0.25);
  two.Get(u"Cells", {1, 1}).Get(u"Font").Set(u"Italic", true);
  // A3 is new, and so are its text and its note: the save has to extend the shared strings and
  // give the sheet a comments part it did not have.
  two.Get(u"Cells", {3, 1}).Set(u"Value", u"a new text");
  two.Get(u"Cells", {3, 1}).Call(u"AddComment");
  two.Get(u"Cells", {3, 1}).Get(u"Comment").Call(u"Text", {u"a note"});
  two.Call(u"Select");
  // Two has just been selected. The new sheet is expected in front of it, and Two is expected to
  // stay the active one.
  auto added = book.Get(u"Sheets").Call(u"Add");
  added.Set(u"Name", u"Added");
  added.Get(u"Cells", {2, 2}).Set(u"Value", u"fresh");
  book.Call(u"Save");
  app.Call(u"Quit");
  // Without the tools the output stays empty and the loop below skips its checks; what our own
  // reader finds is checked in either case.
  const std::string out = RereadWithTools() ? RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets", wb.sheetnames, "active", wb.active.title)
three, two, added = wb["Three"], wb["Two"], wb["Added"]
print("three", three.sheet_state, three.freeze_panes, three.print_title_rows, three["C1"].value)
b2 = three["B2"]
print("style", b2.value, b2.number_format, b2.font.b, b2.font.color.rgb)
a1 = two["A1"]
print("two", a1.value, a1.number_format, a1.font.i, two["B1"].value, two["A3"].value, two["A3"].comment.text)
print("added", added["B2"].value)
)",
                                                              file)
                                              : std::string();
  const std::pair<const char*, const char*> expected[] = {
      {"sheets in order", "sheets ['Added', 'Two', 'Three'] active Two"},
      {"the untouched sheet", "three hidden A2 1:1 =B2*2"},
      {"its styles", "style 2.25 0.000 True FF0000FF"},
      {"the edited sheet", "two 0.25 0.0% True 1.5 a new text a note"},
      {"the added sheet", "added fresh"},
  };
  for (const auto& [what, line] : expected)
    if (RereadWithTools()) {
      EXPECT_NE(out.find(line), std::string::npos) << what << "\n" << out;
    }
  // Our reader agrees.
  auto model = LoadXlsx(Utf8ToUnicode(file));
  // Added, Two and Three, in this order, so Sheets[2] is the sheet that was not edited and
  // Sheets[1] the one that was.
  ASSERT_EQ(model->Sheets.size(), 3u);
  EXPECT_EQ(model->Sheets[2]->Find(1, 1)->Value.AsDouble(), 2.25);
  EXPECT_EQ(model->StyleOf(model->Sheets[1]->Find(0, 0)).NumberFormat, u"0.0%");
  std::remove(file.c_str());
}

// A package of the least parts (no styles, no content type of its own for
// a sheet) takes the styles and sheets a save adds.
TEST(XlsxFile, ALeanPackageTakesTheStylesAndSheetsASaveAdds) {
  std::string file = TempName(".xlsx");
  auto parts = WorkbookParts(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>7</v></c></row>)",
                             "<si><t>kept</t></si>");
  // The content types other readers need to find the workbook.
  const std::string ml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  parts["[Content_Types].xml"] =
      R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType=")" + ml + R"(sheet.main+xml"/>)"
      R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + ml + R"(worksheet+xml"/>)"
      R"(<Override PartName="/xl/sharedStrings.xml" ContentType=")" + ml + R"(sharedStrings+xml"/></Types>)";
  WriteBytes(file, ZipParts(parts));
  auto app = CreateOleObject(u"Excel.Application");
  auto book = app.Get(u"WorkBooks").Call(u"Open", {Utf8ToUnicode(file)});
  auto data = book.Get(u"Sheets", {1});
  // The new text needs a second shared string, while A1 refers to the first by its index; "kept"
  // must still be found there after the save.
  data.Get(u"Cells", {2, 1}).Set(u"Value", u"bold");
  // Bold needs a styles part, and this package has none, so the save must add the part along with
  // its relationship and content type.
  data.Get(u"Cells", {2, 1}).Get(u"Font").Set(u"Bold", true);
  book.Get(u"Sheets").Call(u"Add").Get(u"Cells", {1, 1}).Set(u"Value", 3.5);
  book.Call(u"Save");
  app.Call(u"Quit");
  auto model = LoadXlsx(Utf8ToUnicode(file));
  ASSERT_EQ(model->Sheets.size(), 2u);
  // Data has moved to the second place, as the added sheet went in before it.
  const auto& s = *model->Sheets[1];
  EXPECT_EQ(s.Name, u"Data");
  EXPECT_EQ(s.Find(0, 0)->Value.AsString(), u"kept");
  EXPECT_EQ(s.Find(0, 1)->Value.AsDouble(), 7);
  EXPECT_EQ(s.Find(1, 0)->Value.AsString(), u"bold");
  EXPECT_TRUE(model->StyleOf(s.Find(1, 0)).Font.Bold);
  EXPECT_EQ(model->Sheets[0]->Find(0, 0)->Value.AsDouble(), 3.5);
  // Our own reader has already checked the file by now, so a missing openpyxl is reported here and
  // does not stop the test at its start.
  if (RereadWithTools() && HaveOpenpyxl()) {
    std::string out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
d = wb["Data"]
print("read", wb.sheetnames, d["A1"].value, d["B1"].value, d["A2"].value, d["A2"].font.b, wb.worksheets[0]["A1"].value)
)",
                                file);
    EXPECT_NE(out.find("read ['Sheet1', 'Data'] kept 7 bold True 3.5"), std::string::npos) << out;
  } else if (RereadWithTools()) {
    ToolMissing("python3-openpyxl");
  }
  std::remove(file.c_str());
}

TEST(XlsxFile, ASaveThatFailsLeavesTheFileAsItWas) {
  std::string file = TempName(".xlsx");
  // The old content need not be a workbook: what counts is that these bytes are there before the
  // save and after it.
  WriteBytes(file, "old content");
  TXlsWorkbook book;
  // A colon is not allowed in a sheet name. The workbook is otherwise as constructed, so the name
  // is what the save fails on.
  book.Sheets[0]->Name = u"bad:name";
  EXPECT_THROW(SaveXlsx(book, Utf8ToUnicode(file)), EXlsError);
  auto b = ReadBytes(file);
  // The refusal must come before the target is opened for writing or replaced; a save that emptied
  // the file first would fail here.
  EXPECT_EQ(std::string(b.begin(), b.end()), "old content");
  std::remove(file.c_str());
}

}  // namespace
