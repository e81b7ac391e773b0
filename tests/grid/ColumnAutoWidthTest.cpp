// A column's automatic width.

#include "foundation/GridDrawing.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

class ColumnAutoWidthTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(5, 3);
    Show();
  }
  // The width of Text in Font, as the grid measures it.
  int Width(plat::TFont* Font, const plat::UnicodeString& Text) {
    plat::TBitmap B;
    B.SetSize(1, 1);
    B.GetCanvas()->GetFont()->Assign(Font);
    return CanvasTextWidth(B.GetCanvas(), Text);
  }
};

}  // namespace

TEST_F(ColumnAutoWidthTest, TheWidestTextOrTheHeadingWins) {
  TVeltColumn* C = Grid->Columns(1);
  Grid->SetGridType(gtGrid);
  C->GetTitle()->SetCaption(u"A rather long heading caption");
  Grid->Cells(0, 1)->SetText(u"short");
  C->AutoWidth();
  EXPECT_EQ(C->GetWidth(), Width(C->GetTitle()->GetFont(), u"A rather long heading caption") + 4);

  const plat::UnicodeString Long = u"一段比标题还要长得多的文字 and more words";
  Grid->Cells(3, 1)->SetText(Long);
  C->AutoWidth();
  EXPECT_EQ(C->GetWidth(), Width(Grid->GetFont(), Long) + 3 + 4) << "text plus the left and right margins";
  EXPECT_GT(C->GetWidth(), Width(C->GetTitle()->GetFont(), u"A rather long heading caption") + 4);
}

TEST_F(ColumnAutoWidthTest, LinesOfATextAndTheCellsOwnFontCount) {
  TVeltColumn* C = Grid->Columns(0);
  TCellInfo* Cell = Grid->Cells(1, 0);
  Cell->SetText(u"x\r\nthe widest line\r\nmid");
  Cell->GetFont()->SetSize(14);
  C->AutoWidth();
  EXPECT_EQ(C->GetWidth(), Width(Cell->PeekFont(), u"the widest line") + 3 + 4);
  // The application's paint-time font size counts too.
  Grid->OnGetCellData = [](plat::TObject*, int Row, int, TCellData* Data) {
    if (Row == 1) Data->SetFontSize(28);
  };
  plat::TFont Big;
  Big.Assign(Cell->PeekFont());
  Big.SetSize(28);
  C->AutoWidth();
  EXPECT_EQ(C->GetWidth(), Width(&Big, u"the widest line") + 3 + 4);
}

TEST_F(ColumnAutoWidthTest, RowsWhereACellSpansColumnsAreLeftOut) {
  TVeltColumn* C = Grid->Columns(0);
  TCellInfo* Wide = Grid->Cells(2, 0);
  Wide->SetText(u"a text that would make the column very wide indeed");
  Wide->SetCols(2);
  Grid->Cells(0, 0)->SetText(u"ab");
  C->AutoWidth();
  EXPECT_LT(C->GetWidth(), Width(Grid->GetFont(), u"a text that would make the column very wide"));
}

TEST_F(ColumnAutoWidthTest, WrappedTextsWidenOnlyAsFarAsTheyNeed) {
  TVeltColumn* C = Grid->Columns(2);
  C->SetWidth(200);
  TCellInfo* Cell = Grid->Cells(0, 2);
  Cell->SetWordWrap(true);
  Cell->SetText(u"fits");
  C->AutoWidth();
  EXPECT_EQ(C->GetWidth(), 200) << "a wrapped text that fits keeps the width";

  // A row lower than one line of text: no width makes it fit, and the
  // widening stops at the text's width on one line.
  Grid->SetRowHeight(0, 2);
  C->SetWidth(20);
  Cell->SetText(u"words that never fit into a row of two pixels");
  C->AutoWidth();
  int OneLine = Width(Grid->GetFont(), u"words that never fit into a row of two pixels");
  EXPECT_GE(C->GetWidth(), OneLine);
  EXPECT_LE(C->GetWidth(), OneLine + 3 + 2 + 3 + 4) << "one step of 3 past the line, and the margins";
}

// Many rows measured together: texts that repeat, lines of CR LF texts, rows
// in a bold font or with wider margins, and an empty text whose margins
// alone are the widest of its font. The width is that of the widest row
// measured on its own.
TEST_F(ColumnAutoWidthTest, ManyRowsGiveTheWidestRowMeasuredAlone) {
  Resize(600, 3);
  TVeltColumn* C = Grid->Columns(1);
  auto TextOf = [](int Row) -> plat::UnicodeString {
    if (Row == 17) return u"";
    if (Row % 50 == 3) return u"12\r\nline " + plat::IntToStr(Row) + u" of a text\r\n";
    return plat::IntToStr(Row % 97 * 1013);
  };
  Grid->OnGetText = [TextOf](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    if (Col == 1) Text = TextOf(Row);
  };
  Grid->OnGetCellData = [](plat::TObject*, int Row, int, TCellData* Data) {
    if (Row % 7 == 1) Data->SetFontBold(true);
    if (Row % 11 == 5) Data->SetTextLMargin(9);
    if (Row == 17) Data->SetTextLMargin(150);
  };
  plat::TFont Bold;
  Bold.Assign(Grid->GetFont());
  Bold.SetStyle(plat::TFontStyles{plat::fsBold});
  int Want = 0;
  for (int Row = 0; Row < 600; ++Row) {
    plat::TFont* Font = Row % 7 == 1 ? &Bold : Grid->GetFont();
    const int Margins = (Row == 17 ? 150 : Row % 11 == 5 ? 9 : 3) + 4;  // left, and the right margin
    int Widest = 0;
    const plat::UnicodeString T = TextOf(Row);
    for (std::size_t Start = 0; Start < T.size();) {
      std::size_t End = T.find(u"\r\n", Start);
      if (End == plat::UnicodeString::npos) End = T.size();
      Widest = std::max(Widest, Width(Font, T.substr(Start, End - Start)));
      Start = End + 2;
    }
    Want = std::max(Want, Widest + Margins);
  }
  C->AutoWidth();
  EXPECT_EQ(C->GetWidth(), Want);
  EXPECT_EQ(Want, 150 + 4) << "the empty row's margins";
  Grid->OnGetCellData = [](plat::TObject*, int Row, int, TCellData* Data) {
    if (Row % 7 == 1) Data->SetFontBold(true);
    if (Row % 11 == 5) Data->SetTextLMargin(9);
  };
  int WantBold = 0;
  for (int Row = 0; Row < 600; ++Row) {
    if (Row == 17) continue;
    plat::TFont* Font = Row % 7 == 1 ? &Bold : Grid->GetFont();
    const plat::UnicodeString T = TextOf(Row);
    const plat::UnicodeString Line = Row % 50 == 3 ? T.substr(4, T.size() - 6) : T;
    WantBold = std::max(WantBold, Width(Font, Line) + (Row % 11 == 5 ? 9 : 3) + 4);
  }
  C->AutoWidth();
  EXPECT_EQ(C->GetWidth(), WantBold);
}
