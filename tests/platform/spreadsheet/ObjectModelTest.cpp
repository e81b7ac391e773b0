// The spreadsheet application reached by late binding: creation, member
// lookup, and what the object model answers.

#include <gtest/gtest.h>

#include "platform/spreadsheet/SheetModel.h"
#include "platform/spreadsheet/SpreadsheetApp.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

struct App : ::testing::Test {
  void SetUp() override { RestoreOleFactories(); }
  void TearDown() override { RestoreOleFactories(); }
  OleVariant app = CreateOleObject(u"Excel.Application");
  OleVariant NewBook() { return app.Get(u"WorkBooks").Get(u"Add"); }
  OleVariant Sheet1() { return NewBook().Get(u"Sheets", {1}); }
};

TEST_F(App, CreationAndMemberLookupFailLoudly) {
  EXPECT_THROW(CreateOleObject(u"No.Such.Server"), EOleSysError);
  EXPECT_THROW(app.Get(u"NoSuchMember"), EOleError);
  EXPECT_THROW(OleVariant(5).Get(u"Value"), EOleError);
  // Case is ignored, as late binding does.
  EXPECT_NO_THROW(app.Get(u"workbooks").Get(u"add"));
  // A member that fails raises with the object's message.
  try {
    Sheet1().Get(u"Range", {u"ZZZZ1"});
    FAIL() << "no error";
  } catch (const EOleError& e) {
    EXPECT_NE(e.Message().find(u"Range"), UnicodeString::npos);
  }
  // The plain dispatch interface reaches the same members.
  auto disp = Query<IDispatch>(static_cast<IInterface*>(app.Object()));
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(u"DisplayAlerts", &id), S_OK);
  Variant f(false), r;
  EXPECT_EQ(disp->Invoke(id, DISPATCH_PROPERTYPUT, &f, nullptr), S_OK);
  EXPECT_EQ(disp->Invoke(id, DISPATCH_PROPERTYGET, nullptr, &r), S_OK);
  EXPECT_FALSE(r.AsBoolean());
}

TEST_F(App, ARegisteredServerTakesTheIdentifier) {
  struct Failing : TAutoObject {
    const std::vector<UnicodeString>& MemberNames() const override {
      static const std::vector<UnicodeString> m{u"WorkBooks"};
      return m;
    }
    OleVariant Member(const UnicodeString&, WORD, const TOleArgs&) override { throw EOleError(u"server down"); }
  };
  RegisterOleFactory(u"Excel.Application", [] { return TInterfaceRef<IDispatch>(new Failing); });
  auto other = CreateOleObject(u"EXCEL.APPLICATION");
  EXPECT_THROW(other.Get(u"WorkBooks"), EOleError);
  RegisterOleFactory(u"Excel.Application", nullptr);
  EXPECT_THROW(CreateOleObject(u"Excel.Application"), EOleSysError);
}

TEST_F(App, NewWorkbookHasThreeSheetsAndAddInsertsBeforeTheSelected) {
  auto book = NewBook();
  auto sheets = book.Get(u"Sheets");
  ASSERT_EQ(sheets.Get(u"Count").Value().AsInteger(), 3);
  book.Get(u"Sheets", {2}).Call(u"Select");
  auto added = sheets.Get(u"Add");
  EXPECT_EQ(sheets.Get(u"Count").Value().AsInteger(), 4);
  EXPECT_EQ(added.Get(u"Index").Value().AsInteger(), 2);
  EXPECT_EQ(book.Get(u"Sheets", {3}).Get(u"Name").Value().AsString(), u"Sheet2");
  // Move the fourth before the first; deleting keeps one sheet at least.
  book.Get(u"Sheets", {4}).Call(u"Move", {book.Get(u"Sheets", {1})});
  EXPECT_EQ(book.Get(u"Sheets", {1}).Get(u"Name").Value().AsString(), u"Sheet3");
  while (sheets.Get(u"Count").Value().AsInteger() > 1) book.Get(u"Sheets", {1}).Call(u"Delete");
  EXPECT_THROW(book.Get(u"Sheets", {1}).Call(u"Delete"), EOleError);
  EXPECT_THROW(book.Get(u"Sheets", {1}).Set(u"Name", u"a/b"), EOleError);
}

TEST_F(App, UsedRangeOfAnEmptySheetIsA1) {
  auto s = Sheet1();
  auto u = s.Get(u"UsedRange");
  EXPECT_EQ(u.Get(u"Row").Value().AsInteger(), 1);
  EXPECT_EQ(u.Get(u"Rows").Get(u"Count").Value().AsInteger(), 1);
  s.Get(u"Cells", {5, 3}).Set(u"Value", u"x");
  s.Get(u"Range", {u"E9"}).Set(u"Value", 1);
  u = s.Get(u"UsedRange");
  EXPECT_EQ(u.Get(u"Row").Value().AsInteger(), 5);
  EXPECT_EQ(u.Get(u"Column").Value().AsInteger(), 3);
  EXPECT_EQ(u.Get(u"Rows").Get(u"Count").Value().AsInteger(), 5);
  EXPECT_EQ(u.Get(u"Columns").Get(u"Count").Value().AsInteger(), 3);
}

TEST_F(App, ValueBecomesANumberUnlessTheFormatIsText) {
  auto s = Sheet1();
  struct Case {
    const char16_t* Format;  // nullptr: none sent; u"64": the integer 64
    const char16_t* Text;
    bool Number;
    const char16_t* Shown;
  } cases[] = {
      {nullptr, u"12.5", true, u"12.5"},
      {nullptr, u"NAN", false, u"NAN"},
      {nullptr, u"INF", false, u"INF"},
      {nullptr, u"abc", false, u"abc"},
      {u"@", u"12345678901234567890", false, u"12345678901234567890"},
      {u"64", u"12345678901234567890", true, nullptr},  // the integer 64 is no text format
      {u"0.00_ ", u"3.14159", true, u"3.14 "},
      {u"#,##0.00_ ", u"1234567.891", true, u"1,234,567.89 "},
      {u"[$\x00A5]#,##0.00;[$\x00A5]-#,##0.00", u"-1234.5", true, u"\x00A5-1,234.50"},
      {u"0%", u"0.256", true, u"26%"},
      {u"yyyy-mm-dd", u"45000", true, u"2023-03-15"},
      {u"General", u"0.1", true, u"0.1"},
      {u"General", u"123456789012", true, u"1.23457E+11"},
      // Scientific: the mantissa's digits, the exponent's sign and width.
      {u"0.00E+00", u"12345.678", true, u"1.23E+04"},
      {u"0.00E+00", u"-12345.678", true, u"-1.23E+04"},
      {u"0.00E+00", u"0.000123", true, u"1.23E-04"},
      {u"0.00E+00", u"9.999", true, u"1.00E+01"},
      {u"0.00E+00", u"0", true, u"0.00E+00"},
      {u"0.0E-0", u"12345.678", true, u"1.2E4"},
      {u"##0.0E+0", u"12345.678", true, u"12.3E+3"},
      // Fractions: the nearest with as many denominator digits as asked,
      // or over a fixed denominator; a whole number before it when asked.
      {u"# ?/?", u"0.5", true, u"1/2"},
      {u"# ?/?", u"2.75", true, u"2 3/4"},
      {u"# ?/?", u"-2.75", true, u"-2 3/4"},
      {u"# ?/?", u"3", true, u"3"},
      {u"# ?/?", u"2.999", true, u"3"},
      {u"# ?\?/?\?", u"3.14159", true, u"3 14/99"},
      {u"?/?", u"2.75", true, u"11/4"},
      {u"# ?/8", u"1.3", true, u"1 2/8"},
      {u"# ?/?", u"0.3333", true, u"1/3"},
      // Numbers past what a fraction can show keep their digits.
      {u"# ?/?", u"1e20", true, u"100000000000000000000"},
      {u"0.00E+00", u"1e-300", true, u"1.00E-300"},
  };
  int row = 1;
  for (const auto& c : cases) {
    auto cell = s.Get(u"Cells", {row++, 1});
    if (c.Format && UnicodeString(c.Format) == u"64") cell.Set(u"NumberFormatLocal", 64);
    else if (c.Format) cell.Set(u"NumberFormatLocal", c.Format);
    cell.Set(u"Value", c.Text);
    auto v = cell.Get(u"Value").Value();
    EXPECT_EQ(!VarIsStr(v), c.Number) << UnicodeToUtf8(c.Text);
    if (c.Shown) {
      EXPECT_EQ(UnicodeToUtf8(cell.Get(u"Text").Value().AsString()), UnicodeToUtf8(c.Shown));
    }
  }
}

TEST_F(App, FormulasAndComments) {
  auto s = Sheet1();
  auto c = s.Get(u"Cells", {2, 2});
  c.Set(u"Formula", u"=SUM(A1:A3)");
  EXPECT_TRUE(c.Get(u"HasFormula").Value().AsBoolean());
  EXPECT_EQ(c.Get(u"Formula").Value().AsString(), u"=SUM(A1:A3)");
  s.Get(u"Cells", {1, 1}).Set(u"Value", 2.5);
  EXPECT_EQ(s.Get(u"Cells", {1, 1}).Get(u"Formula").Value().AsString(), u"2.5");
  EXPECT_TRUE(s.Get(u"Cells", {1, 1}).Get(u"Comment").IsEmpty());
  s.Get(u"Cells", {1, 1}).Call(u"AddComment");
  s.Get(u"Cells", {1, 1}).Get(u"Comment").Set(u"Visible", false);
  s.Get(u"Cells", {1, 1}).Get(u"Comment").Call(u"Text", {u"a hint"});
  EXPECT_EQ(s.Get(u"Cells", {1, 1}).Get(u"Comment").Get(u"Text").Value().AsString(), u"a hint");
  EXPECT_THROW(s.Get(u"Cells", {1, 1}).Call(u"AddComment"), EOleError);
}

TEST_F(App, WidthsCountSevenPixelDigitsPlusFivePixels) {
  auto col = Sheet1().Get(u"Columns", {1});
  col.Set(u"ColumnWidth", 1);
  double w1 = col.Get(u"Width").Value().AsDouble() / 72 * 96;
  col.Set(u"ColumnWidth", 2);
  double w2 = col.Get(u"Width").Value().AsDouble() / 72 * 96;
  EXPECT_DOUBLE_EQ(w2 - w1, 7);     // pixels per character
  EXPECT_DOUBLE_EQ(w1 - 7, 5);      // pixels of the padding
  col.Set(u"ColumnWidth", 0);
  EXPECT_DOUBLE_EQ(col.Get(u"Width").Value().AsDouble(), 0);
  auto row = Sheet1().Get(u"Rows", {3});
  row.Set(u"RowHeight", 27.75);
  EXPECT_DOUBLE_EQ(row.Get(u"RowHeight").Value().AsDouble(), 27.75);
}

TEST_F(App, StylesFillsAndBorders) {
  auto s = Sheet1();
  auto r = s.Get(u"Range", {u"B2:C3"});
  EXPECT_EQ(r.Get(u"Interior").Get(u"ColorIndex").Value().AsInteger(), -4142);
  EXPECT_EQ(r.Get(u"Interior").Get(u"Color").Value().AsInteger(), 0xFFFFFF);
  r.Get(u"Interior").Set(u"Color", 0x0000FF);  // red in TColor form
  r.Get(u"Interior").Set(u"Pattern", 1);
  EXPECT_EQ(s.Get(u"Range", {u"C3"}).Get(u"Interior").Get(u"Color").Value().AsInteger(), 0x0000FF);
  EXPECT_EQ(s.Get(u"Range", {u"C3"}).Get(u"Interior").Get(u"ColorIndex").Value().AsInteger(), 3);
  // A system colour arrives negative: the model keeps its RGB.
  s.Get(u"Range", {u"D4"}).Get(u"Font").Set(u"Color", static_cast<int>(clBtnFace));
  EXPECT_EQ(s.Get(u"Range", {u"D4"}).Get(u"Font").Get(u"Color").Value().AsInteger(),
            static_cast<int>(ColorToRGB(clBtnFace)));
  auto b = s.Get(u"Range", {u"B2:B2"}).Get(u"Borders", {7});
  b.Set(u"LineStyle", -4115);
  b.Set(u"Weight", -4138);
  EXPECT_EQ(b.Get(u"LineStyle").Value().AsInteger(), -4115);
  EXPECT_EQ(b.Get(u"Weight").Value().AsInteger(), -4138);
  // The right edge of A2 is read as the left edge of B2 shows it.
  EXPECT_EQ(s.Get(u"Range", {u"A2"}).Get(u"Borders", {10}).Get(u"LineStyle").Value().AsInteger(), -4115);
  b.Set(u"LineStyle", -4142);
  EXPECT_EQ(b.Get(u"LineStyle").Value().AsInteger(), -4142);
  EXPECT_THROW(s.Get(u"Range", {u"A1"}).Get(u"Borders", {11}), EOleError);
  r.Call(u"Merge");
  auto m = s.Get(u"Range", {u"C3"}).Get(u"MergeArea");
  EXPECT_EQ(m.Get(u"Rows").Get(u"Count").Value().AsInteger(), 2);
  EXPECT_EQ(m.Get(u"Columns").Get(u"Count").Value().AsInteger(), 2);
}

// The model remembers cells, style edits and member numbers it answered
// lately: what it answers must follow every change.
// A named style given to a range (Range.Style = name) leaves every cell as
// setting the same members on the range would: the cell's own style, and
// the lines across the edges it sets to none cleared on its neighbours.
TEST_F(App, ANamedStyleDoesWhatItsMembersDoOnTheRange) {
  OleVariant book = NewBook();
  OleVariant direct = book.Get(u"Sheets", {1}), styled = book.Get(u"Sheets", {2});
  // Lines all round B2 and E2 from their neighbours, on both sheets.
  for (const OleVariant& sh : {direct, styled})
    for (const char16_t* at : {u"B1", u"E1"}) {
      OleVariant b = sh.Get(u"Range", {UnicodeString(at)}).Get(u"Borders", {9});
      b.Set(u"LineStyle", 1);
      b.Set(u"Weight", -4138);
      b.Set(u"Color", 255);
      sh.Get(u"Range", {UnicodeString(at) == u"B1" ? UnicodeString(u"A2") : UnicodeString(u"D2")})
          .Get(u"Borders", {10})
          .Set(u"LineStyle", 1);
      sh.Get(u"Range", {UnicodeString(at) == u"B1" ? UnicodeString(u"C2") : UnicodeString(u"F2")})
          .Get(u"Borders", {7})
          .Set(u"LineStyle", -4115);
    }
  // The members, on a range or on a style.
  auto set = [](const OleVariant& target) {
    target.Set(u"HorizontalAlignment", -4152);
    target.Set(u"WrapText", true);
    target.Set(u"NumberFormatLocal", u"0.00");
    target.Get(u"Font").Set(u"Bold", true);
    target.Get(u"Font").Set(u"Size", 13);
    target.Get(u"Interior").Set(u"Color", 0x00FFFF);
    target.Get(u"Interior").Set(u"Pattern", 1);
    target.Get(u"Borders", {7}).Set(u"Color", 0x808080);
    target.Get(u"Borders", {7}).Set(u"LineStyle", -4142);  // clears A2's right line
    target.Get(u"Borders", {8}).Set(u"LineStyle", -4142);  // clears B1's bottom line
    target.Get(u"Borders", {10}).Set(u"Weight", 4);
    target.Get(u"Borders", {9}).Set(u"Color", 0x0000FF);
  };
  for (const char16_t* at : {u"B2", u"E2"}) set(direct.Get(u"Range", {UnicodeString(at)}));
  OleVariant style = book.Get(u"Styles").Call(u"Add", {u"Framed"});
  set(style);
  EXPECT_EQ(style.Get(u"NumberFormat").Value().AsString(), u"0.00");
  EXPECT_TRUE(style.Get(u"Font").Get(u"Bold").Value().AsBoolean());
  for (const char16_t* at : {u"B2", u"E2"}) styled.Get(u"Range", {UnicodeString(at)}).Set(u"Style", u"Framed");
  const TXlsSheetModel a = SheetModelOfObject(direct), b = SheetModelOfObject(styled);
  ASSERT_TRUE(a && b);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 7; ++c)
      EXPECT_TRUE(a.Book->StyleOf(a.Sheet->Find(r, c)) == b.Book->StyleOf(b.Sheet->Find(r, c)))
          << UnicodeToUtf8(XlsCellLabel(r, c));
  EXPECT_FALSE(a.Book->StyleOf(a.Sheet->Find(0, 1)).Borders[2].Visible()) << "B1's line was cleared";
  EXPECT_EQ(styled.Get(u"Range", {u"E2"}).Get(u"Style").Value().AsString(), u"Framed");
  EXPECT_EQ(styled.Get(u"Range", {u"A1"}).Get(u"Style").Value().AsString(), u"Normal");
  EXPECT_THROW(book.Get(u"Styles").Call(u"Add", {u"framed"}), EOleError) << "a name is taken once, in any case";
  EXPECT_THROW(styled.Get(u"Range", {u"A1"}).Set(u"Style", u"None such"), EOleError);
}

TEST_F(App, RememberedAnswersFollowChanges) {
  auto s = Sheet1();
  auto value = [&](const char16_t* At) { return s.Get(u"Range", {At}).Get(u"Value"); };
  s.Get(u"Range", {u"B2"}).Set(u"Value", u"kept");
  s.Get(u"Range", {u"B3"}).Set(u"Value", u"gone");
  EXPECT_EQ(value(u"B3").Value().AsString(), u"gone");
  s.Get(u"Range", {u"A3:C3"}).Call(u"Delete");
  EXPECT_TRUE(value(u"B3").IsEmpty());
  EXPECT_EQ(value(u"B2").Value().AsString(), u"kept");
  s.Get(u"Range", {u"B3"}).Set(u"Value", u"again");
  EXPECT_EQ(value(u"B3").Value().AsString(), u"again");
  s.Get(u"Cells").Call(u"Delete");
  EXPECT_TRUE(value(u"B2").IsEmpty());
  EXPECT_TRUE(value(u"B3").IsEmpty());

  // One edit from different styles ends at different styles.
  s.Get(u"Range", {u"A1"}).Get(u"Interior").Set(u"Color", 0x0000FF);
  for (const char16_t* at : {u"A1", u"A2"}) s.Get(u"Range", {at}).Get(u"Font").Set(u"Bold", true);
  EXPECT_EQ(s.Get(u"Range", {u"A1"}).Get(u"Interior").Get(u"Color").Value().AsInteger(), 0x0000FF);
  EXPECT_EQ(s.Get(u"Range", {u"A2"}).Get(u"Interior").Get(u"ColorIndex").Value().AsInteger(), -4142);
  for (const char16_t* at : {u"A1", u"A2"}) EXPECT_TRUE(s.Get(u"Range", {at}).Get(u"Font").Get(u"Bold").Value().AsBoolean());
  // Equal texts set twice land on one style; different ones do not.
  s.Get(u"Range", {u"C1"}).Get(u"Font").Set(u"Name", u"Tahoma");
  s.Get(u"Range", {u"C2"}).Get(u"Font").Set(u"Name", UnicodeString(u"Taho") + u"ma");
  s.Get(u"Range", {u"C3"}).Get(u"Font").Set(u"Name", u"Arial");
  EXPECT_EQ(s.Get(u"Range", {u"C2"}).Get(u"Font").Get(u"Name").Value().AsString(), u"Tahoma");
  EXPECT_EQ(s.Get(u"Range", {u"C3"}).Get(u"Font").Get(u"Name").Value().AsString(), u"Arial");

  // A member found under one spelling is found under any other.
  auto cell = s.Get(u"Cells", {4, 4});
  for (const char16_t* name : {u"HorizontalAlignment", u"horizontalalignment", u"HORIZONTALALIGNMENT"}) {
    cell.Set(name, -4152);
    EXPECT_EQ(cell.Get(name).Value().AsInteger(), -4152) << UnicodeToUtf8(name);
  }
  EXPECT_THROW(cell.Get(u"HorizontalAlignmenT2"), EOleError);
}

// Cells written in any order through the members: each is found at its
// place, erasing an area takes exactly its cells, and a style set over an
// area too large to walk reaches the cells kept inside it and no others.
TEST_F(App, CellsWrittenInAnyOrderStayAtTheirPlaces) {
  auto s = Sheet1();
  auto at = [&](int r, int c) { return s.Get(u"Cells", {r, c}); };
  const int rows[] = {7, 2, 5, 1, 6, 3, 4};
  for (int r : rows)
    for (int c = 9; c >= 1; c -= 2) at(r, c).Set(u"Value", r * 100 + c);
  for (int r : rows)
    for (int c = 2; c <= 8; c += 2) at(r, c).Set(u"Value", r * 100 + c);
  // Rows 1..7, columns 1..9: all there, in any order asked.
  for (int r = 7; r >= 1; --r)
    for (int c = 1; c <= 9; ++c) ASSERT_EQ(at(r, c).Get(u"Value").Value().AsInteger(), r * 100 + c) << r << "," << c;
  s.Get(u"Range", {u"C3:E5"}).Call(u"Delete");
  for (int r = 1; r <= 7; ++r)
    for (int c = 1; c <= 9; ++c) {
      const bool erased = r >= 3 && r <= 5 && c >= 3 && c <= 5;
      OleVariant v = at(r, c).Get(u"Value");
      if (erased) {
        EXPECT_TRUE(v.IsEmpty()) << r << "," << c;
      } else {
        EXPECT_EQ(v.Value().AsInteger(), r * 100 + c) << r << "," << c;
      }
    }
  EXPECT_EQ(s.Get(u"UsedRange").Get(u"Address").Value().AsString(), u"A1:I7");
  // Whole columns B:C (two million positions): the kept cells only.
  s.Get(u"Range", {u"B1:C1048576"}).Get(u"Font").Set(u"Bold", true);
  for (int r = 1; r <= 7; ++r)
    for (int c = 1; c <= 4; ++c) {
      const bool kept = !(r >= 3 && r <= 5 && c == 3);
      EXPECT_EQ(at(r, c).Get(u"Font").Get(u"Bold").Value().AsBoolean(), kept && c >= 2 && c <= 3) << r << "," << c;
    }
  EXPECT_FALSE(at(100, 2).Get(u"Font").Get(u"Bold").Value().AsBoolean());
}

// Merged areas by the hundred thousand, as a large export makes them and an
// import asks for them cell by cell: each merge and each question costs
// about the same however many areas the sheet holds. A merge over others
// dissolves them first.
TEST_F(App, ManyMergedAreasAnswerCellByCell) {
#ifdef VELT_SANITIZED
  constexpr int N = 20000;  // the instrumented build finds nothing more in more
#else
  constexpr int N = 200000;
#endif
  auto s = Sheet1();
  for (int r = 1; r <= N; ++r)
    s.Get(u"Range", {u"A" + Utf8ToUnicode(std::to_string(r)) + u":B" + Utf8ToUnicode(std::to_string(r))})
        .Call(u"Merge");
  s.Get(u"Range", {u"C1:D1048576"}).Call(u"Merge");
  auto area = [&](int r, int c) {
    OleVariant a = s.Get(u"Cells", {r, c}).Get(u"MergeArea");
    return std::vector<long long>{static_cast<long long>(a.Get(u"Row").Value().AsDouble()),
                                  static_cast<long long>(a.Get(u"Column").Value().AsDouble()),
                                  static_cast<long long>(a.Get(u"Rows").Get(u"Count").Value().AsDouble()),
                                  static_cast<long long>(a.Get(u"Columns").Get(u"Count").Value().AsDouble())};
  };
  for (int r = 1; r <= N; ++r) {
    ASSERT_EQ(area(r, 2), (std::vector<long long>{r, 1, 1, 2})) << r;
    ASSERT_EQ(area(r, 3), (std::vector<long long>{1, 3, 1048576, 2})) << r;
    ASSERT_EQ(area(r, 5), (std::vector<long long>{r, 5, 1, 1})) << r;
  }
  // Over two areas and beside the rest: those two go.
  s.Get(u"Range", {u"B7:C8"}).Call(u"Merge");
  EXPECT_EQ(area(7, 1), (std::vector<long long>{7, 1, 1, 1}));
  EXPECT_EQ(area(8, 3), (std::vector<long long>{7, 2, 2, 2}));
  EXPECT_EQ(area(9, 1), (std::vector<long long>{9, 1, 1, 2}));
  EXPECT_EQ(area(9, 3), (std::vector<long long>{9, 3, 1, 1}));
  s.Get(u"Range", {u"A9:A9"}).Call(u"UnMerge");
  EXPECT_EQ(area(9, 2), (std::vector<long long>{9, 2, 1, 1}));
  EXPECT_EQ(area(10, 2), (std::vector<long long>{10, 1, 1, 2}));
}

TEST(OleArgs, KeepOrderAndValuesBeyondTwo) {
  TOleArgs args{1, u"two", 3.5};
  args.push_back(OleVariant(true));
  args.emplace_back(u"five");
  auto check = [](const TOleArgs& a) {
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].Value().AsInteger(), 1);
    EXPECT_EQ(a[1].Value().AsString(), u"two");
    EXPECT_DOUBLE_EQ(a.at(2).Value().AsDouble(), 3.5);
    EXPECT_TRUE(a[3].Value().AsBoolean());
    EXPECT_EQ(a[4].Value().AsString(), u"five");
    EXPECT_THROW(a.at(5), std::out_of_range);
  };
  check(args);
  TOleArgs copy = args;
  check(copy);
  TOleArgs moved = std::move(copy);
  check(moved);
  EXPECT_TRUE(copy.empty());
  TOleArgs two{7, 8};
  two = moved;
  check(two);
  TOleArgs one{9};
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.end() - one.begin(), 1);
}

TEST(XlsCodes, BorderStylesBothWays) {
  struct Case {
    int LineStyle, Weight;
    const char* Name;
  } cases[] = {{1, 2, "thin"},        {1, -4138, "medium"},      {1, 4, "thick"},      {1, 1, "hair"},
               {-4115, 2, "dashed"},  {-4115, -4138, "mediumDashed"}, {-4118, 2, "dotted"}, {4, 2, "dashDot"},
               {4, -4138, "mediumDashDot"}, {5, 2, "dashDotDot"}, {5, -4138, "mediumDashDotDot"},
               {-4119, 4, "double"},  {13, -4138, "slantDashDot"}, {-4142, 2, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(BorderStyleName(c.LineStyle, c.Weight), c.Name);
    int ls, w;
    BorderFromStyleName(c.Name, ls, w);
    EXPECT_EQ(ls, c.LineStyle) << c.Name;
    if (c.LineStyle != -4142) {
      EXPECT_EQ(w, c.Weight) << c.Name;
    }
  }
}

TEST(XlsCodes, LabelsAndSharedFormulaShifts) {
  int r, c;
  EXPECT_TRUE(XlsParseLabel(u"XFD1048576", r, c));
  EXPECT_EQ(r, 1048575);
  EXPECT_EQ(c, 16383);
  EXPECT_FALSE(XlsParseLabel(u"XFE1", r, c));
  EXPECT_FALSE(XlsParseLabel(u"A1048577", r, c));
  EXPECT_FALSE(XlsParseLabel(u"A0", r, c));
  EXPECT_EQ(XlsCellLabel(0, 26), u"AA1");
  EXPECT_EQ(XlsShiftFormula(u"SUM(A1:B2)*$C$1+C$2+$D3+\"A1\"+LOG10(A1)", 2, 1),
            u"SUM(B3:C4)*$C$1+D$2+$D5+\"A1\"+LOG10(B3)");
  EXPECT_EQ(XlsShiftFormula(u"A1", -1, 0), u"#REF!");
}

}  // namespace
