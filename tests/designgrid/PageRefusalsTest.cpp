// Texts no property of the four pages can take, typed into their rows: the
// row keeps its old text, the grid and its printer keep every byte of
// their document, the design stays unchanged and nothing is asked.
#include "DesignPagesFixture.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

class PageRefusalsTest : public DesignPagesFixture {
 protected:
  // Saves the grid to memory and copies the bytes out before the stream is destroyed. The explicit
  // length keeps zero bytes inside the document, so that comparing two results covers all of it.
  std::string Document() {
    plat::TMemoryStream S;
    Grid->SaveToStream(&S, false, true);
    return std::string(static_cast<const char*>(S.GetMemory()), std::size_t(S.GetSize()));
  }
};

TEST_F(PageRefusalsTest, UnparsableAndOutOfRangeTextsChangeNothing) {
  enum TPage { Cell, Column, GridPage, Report };
  struct TCase {
    TPage Page;
    const char16_t* Row;
    const char16_t* Text;
  };
  // The cases mix texts that do not parse, ordinals outside an enumeration (VerAlignment 3) and
  // integers that do not fit in 32 bits. The last kind guards against truncation: cut to 32 bits,
  // 4294967297 would become 1 and 4294967296 would become 0, and both would pass for ordinary
  // values.
  const TCase Cases[] = {
      {Cell, u"BiasWidth", u"abc"},
      {Cell, u"BiasWidth", u"4294967297"},
      {Cell, u"MaxLength", u"-99999999999"},
      {Cell, u"Increment", u"1.5.5"},
      {Cell, u"BackColor", u"notacolour"},
      {Cell, u"AutoHeight", u"maybe"},
      {Cell, u"VerAlignment", u"3"},
      {Column, u"FormulaType", u"ftNothing"},
      {Column, u"Width", u"abc"},
      {Column, u"Width", u"99999999999"},
      {Column, u"Digits", u"1e99"},
      {Column, u"HorAlignment", u"7"},
      {Column, u"ValueType", u"13"},
      {Column, u"Visible", u"perhaps"},
      {Column, u"PhyWidth", u"wide"},
      {GridPage, u"Rows", u"abc"},
      {GridPage, u"Rows", u"99999999999"},
      {GridPage, u"Cols", u"-4294967296"},
      {GridPage, u"DefaultRowHeight", u"tall"},
      {GridPage, u"UnitType", u"3"},
      {GridPage, u"GridType", u"-1"},
      {GridPage, u"MoveDirEnter", u"5"},
      {GridPage, u"BorderStyle", u"2"},
      {GridPage, u"RTFLineSpace", u"x1"},
      {GridPage, u"ShowHint", u"maybe"},
      {GridPage, u"vgoEditing", u"maybe"},
      {GridPage, u"LineColor", u"clNoSuchColour"},
      {Report, u"Orientation", u"2"},
      {Report, u"PageSize", u"A4"},
      {Report, u"PageSize", u"99999999999"},
      {Report, u"PrintZoom", u"big"},
      {Report, u"TitleRows", u"4294967296"},
      {Report, u"PageWidth", u"1,5"},
      {Report, u"ColorPrinter", u"colour"},
      {Report, u"PageMargins_Top", u"abc"},
      {Report, u"Footer_Color", u"clNoSuchColour"},
      {GridPage, u"TopMargin", u"9999999999"},
      {GridPage, u"PhyLeftMargin", u"left"},
  };
  // Compound rows open, so that their sub-rows can be edited.
  Toggle(Ctx.GridInspector, u"Options");
  Toggle(Ctx.GridInspector, u"Margin");
  Toggle(Ctx.GridInspector, u"PhyMargin");
  Toggle(Ctx.ReportInspector, u"PageMargins");
  Toggle(Ctx.ReportInspector, u"Footer");
  for (const TCase& C : Cases) {
    TInspector* I = C.Page == Cell       ? Ctx.CellInspector
                    : C.Page == Column   ? Ctx.ColumnInspector
                    : C.Page == GridPage ? Ctx.GridInspector
                                         : Ctx.ReportInspector;
    SCOPED_TRACE(plat::UnicodeToUtf8(UnicodeString(C.Row) + u" = " + C.Text));
    // Each case starts again from cell (3, 3) with a known text. Modified is cleared after these
    // steps, and the row's text and the document are recorded last, so that a difference found
    // below can only come from Edit.
    Go(3, 3);
    Grid->Cells(3, 3)->SetText(u"kept");
    Pages->AfterSelectCell(3, 3);
    Ctx.Modified = false;
    const UnicodeString Before = Shown(I, C.Row);
    const std::string Doc = Document();
    Edit(I, C.Row, C.Text);
    EXPECT_EQ(Shown(I, C.Row), Before);
    // A failing EXPECT_EQ would print both binary documents; this form reports only that they
    // differ.
    EXPECT_TRUE(Document() == Doc);
    EXPECT_FALSE(Ctx.Modified);
  }
  // Messages is not cleared between the cases, so a single message from any of them fails here.
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A value beyond what a row takes is refused in the interface's language,
// with the value and the range it must lie in.
TEST_F(PageRefusalsTest, ARangeRefusalSpeaksTheInterfacesLanguage) {
  struct TCase {
    bool CellPage;
    const char16_t* Row;
    const char16_t* Text;
    const char16_t* Said;
  };
  // These numbers fit an integer but exceed what the row accepts: 300 and -1 lie outside 0 to 255,
  // 2000000 lies above 1000000. Unlike the texts in the test above, they are answered with a
  // message. The grid page puts the row's name in front of it, the cell page does not.
  const TCase Cases[] = {
      {true, u"Digits", u"300", u"300 超出了允许的范围（0 到 255）"},
      {true, u"BiasWidth", u"-1", u"-1 超出了允许的范围（0 到 255）"},
      {false, u"DefaultRowHeight", u"2000000", u"DefaultRowHeight: 2000000 超出了允许的范围（0 到 1000000）"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(UnicodeString(C.Row) + u" = " + C.Text));
    Go(3, 3);
    // Cleared for each case, so that the size of 1 below means this edit spoke exactly once.
    Messages.clear();
    TInspector* I = C.CellPage ? Ctx.CellInspector : Ctx.GridInspector;
    const UnicodeString Before = Shown(I, C.Row);
    Edit(I, C.Row, C.Text);
    EXPECT_EQ(Shown(I, C.Row), Before);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], UnicodeString(C.Said));
  }
}

}  // namespace
}  // namespace velt::testing
