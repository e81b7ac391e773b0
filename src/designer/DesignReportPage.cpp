/*
 * Ties the inspector's rows to the settings of the context's report printer through one table that
 * holds each row's key, conversion, bounds, getter and setter. An edit goes from inspector to
 * printer: OnModify finds the row, converts the value, stores it and shows what the printer then
 * holds. UpdateReportProperty goes the other way and loads every row. Both set the context's
 * Updating flag, so that their own writes to the inspector are not taken for edits. Paper lists
 * and band fonts bypass the table.
 */
#include "designer/DesignReportPage.h"

#include <climits>
#include <memory>

#include "platform/printers/PaperList.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

using namespace plat;

namespace velt {

namespace {

using K = TRowConv;
using P = TVeltPrint;

// Both expressions land in captureless lambdas, which is what lets them convert to the plain
// function pointers of TReportRow; they reach the printer as p and the new value as v.
#define REP_ROW(Name, Key, Conv, Lo, Hi, GetExpr, SetExpr)                                 \
  TReportRow {                                                                             \
    Name, Key, Conv, Lo, Hi, [](P& p) { return Variant(GetExpr); },                         \
        [](P& p, const TRowValue& v) { SetExpr; }                                           \
  }
#define REP_FLAG(Name, Key, Prop) REP_ROW(Name, Key, K::Flag, 0, 0, p.Get##Prop(), p.Set##Prop(v.B))
#define REP_INT(Name, Key, Prop) REP_ROW(Name, Key, K::Int, 0, 0, p.Get##Prop(), p.Set##Prop(v.I))
#define REP_TEXT(Name, Key, Prop) REP_ROW(Name, Key, K::Text, 0, 0, p.Get##Prop(), p.Set##Prop(v.S))
#define BAND_TEXT(Name, Key, Band, Prop) \
  REP_ROW(Name, Key, K::Text, 0, 0, p.Get##Band()->Get##Prop(), p.Get##Band()->Set##Prop(v.S))
#define BAND_COLOR(Name, Key, Band) \
  REP_ROW(Name, Key, K::Int, 0, 0, int(p.Get##Band()->GetColor()), p.Get##Band()->SetColor(v.I))
// The bounds 0 and 2 go to ConvertRowValue ahead of the cast to TAlignment, which checks nothing
// itself.
#define BAND_ALIGN(Name, Key, Band)                                            \
  REP_ROW(Name, Key, K::Enum, 0, 2, int(p.Get##Band()->GetAlign()),           \
          p.Get##Band()->SetAlign(static_cast<TAlignment>(v.I)))
// A margin is a plain integer, yet it uses the Enum conversion to carry the bounds 0 and INT_MAX,
// where REP_INT passes 0 and 0.
#define MARGIN(Name, Key, Side) \
  REP_ROW(Name, Key, K::Enum, 0, INT_MAX, p.GetPageMargins()->Get##Side(), p.GetPageMargins()->Set##Side(v.I))

// In the order UpdateReportProperty loads them.
const std::vector<TReportRow> ReportRows{
    REP_FLAG(u"ColorPrinter", u"colorprinter", ColorPrinter),
    REP_FLAG(u"DisablePrint", u"disableprint", DisablePrint),
    REP_TEXT(u"DocumentName", u"documentname", DocumentName),
    REP_INT(u"FooterColumns", u"footercolumns", FooterColumns),
    REP_INT(u"FooterRows", u"footerrows", FooterRows),
    REP_FLAG(u"HorzAutoCenter", u"horzautocenter", HorzAutoCenter),
    REP_INT(u"HorzSpaceToBreak", u"horzspacetobreak", HorzSpaceToBreak),
    REP_FLAG(u"ModalPreview", u"modalpreview", ModalPreview),
    REP_ROW(u"Orientation", u"orientation", K::Enum, 0, 1, int(p.GetOrientation()),
            p.SetOrientation(static_cast<TPrinterOrientation>(v.I))),
    REP_INT(u"PageColumns", u"pagecolumns", PageColumns),
    REP_INT(u"PageHeight", u"pageheight", PageHeight),
    REP_INT(u"PageSize", u"pagesize", PageSize),
    REP_INT(u"PageWidth", u"pagewidth", PageWidth),
    REP_FLAG(u"ShowProgress", u"showprogress", ShowProgress),
    REP_INT(u"TitleColumns", u"titlecolumns", TitleColumns),
    REP_INT(u"TitleRows", u"titlerows", TitleRows),
    REP_FLAG(u"VertAutoCenter", u"vertautocenter", VertAutoCenter),
    REP_INT(u"VertSpaceToBreak", u"vertspacetobreak", VertSpaceToBreak),
    BAND_TEXT(u"Footer_RightText", u"footer_righttext", Footer, RightText),
    BAND_TEXT(u"Footer_MiddleText", u"footer_middletext", Footer, MiddleText),
    BAND_TEXT(u"Footer_LeftText", u"footer_lefttext", Footer, LeftText),
    BAND_COLOR(u"Footer_Color", u"footer_color", Footer),
    BAND_TEXT(u"PageFooter_RightText", u"pagefooter_righttext", PageFooter, RightText),
    BAND_TEXT(u"PageFooter_MiddleText", u"pagefooter_middletext", PageFooter, MiddleText),
    BAND_TEXT(u"PageFooter_LeftText", u"pagefooter_lefttext", PageFooter, LeftText),
    BAND_COLOR(u"PageFooter_Color", u"pagefooter_color", PageFooter),
    BAND_TEXT(u"PageHeader_RightText", u"pageheader_righttext", PageHeader, RightText),
    BAND_TEXT(u"PageHeader_MiddleText", u"pageheader_middletext", PageHeader, MiddleText),
    BAND_TEXT(u"PageHeader_LeftText", u"pageheader_lefttext", PageHeader, LeftText),
    BAND_COLOR(u"PageHeader_Color", u"pageheader_color", PageHeader),
    BAND_TEXT(u"PageHeader_Text", u"pageheader_text", PageHeader, Text),
    BAND_ALIGN(u"PageHeader_Align", u"pageheader_align", PageHeader),
    MARGIN(u"PageMargins_Top", u"pagemargins_top", Top),
    MARGIN(u"PageMargins_Right", u"pagemargins_right", Right),
    MARGIN(u"PageMargins_Left", u"pagemargins_left", Left),
    MARGIN(u"PageMargins_Bottom", u"pagemargins_bottom", Bottom),
    BAND_TEXT(u"ReportTitle_Text", u"reporttitle_text", ReportTitle, Text),
    BAND_COLOR(u"ReportTitle_Color", u"reporttitle_color", ReportTitle),
    BAND_ALIGN(u"ReportTitle_Align", u"reporttitle_align", ReportTitle),
    BAND_TEXT(u"Summary_RightText", u"summary_righttext", Summary, RightText),
    BAND_TEXT(u"Summary_MiddleText", u"summary_middletext", Summary, MiddleText),
    BAND_TEXT(u"Summary_LeftText", u"summary_lefttext", Summary, LeftText),
    BAND_COLOR(u"Summary_Color", u"summary_color", Summary),
    REP_FLAG(u"DirectToPrinter", u"directtoprinter", DirectToPrinter),
    REP_INT(u"PrintZoom", u"printzoom", PrintZoom),
    REP_FLAG(u"PrintGridLine", u"printgridline", PrintGridLine),
};

#undef REP_ROW
#undef REP_FLAG
#undef REP_INT
#undef REP_TEXT
#undef BAND_TEXT
#undef BAND_COLOR
#undef BAND_ALIGN
#undef MARGIN

}  // namespace

// The table is filled during static initialization, so another unit's static initializers can't
// count on finding its rows.
const std::vector<TReportRow>& TReportPage::Table() { return ReportRows; }

void TReportPage::OnModify(int Item) {
  if (C.Updating) return;
  const UnicodeString Key = DispatchKey(C.ReportInspector->GetItems()->Get(Item));
  const Variant Value = C.ReportInspector->GetPropValue(Item);
  // The first equal key ends the search, so a second row with the same key would never be reached.
  for (const auto& Row : ReportRows) {
    if (Key != Row.Key) continue;
    // Converted before anything changes: an exception here would leave the printer and the
    // Modified flag as they were.
    const TRowValue V = ConvertRowValue(Value, Row.Conv, Row.Lo, Row.Hi);
    C.Modified = true;
    Row.Set(*C.Print, V);
    // Reads the setting back rather than repeating the typed value, so the row shows whatever the
    // setter made of it.
    WithFlag(C.Updating, [&] { C.ReportInspector->SetPropValueByName(Row.Name, Row.Get(*C.Print)); });
    return;
  }
  // A row without a table entry stores nothing here but still marks the design changed.
  C.Modified = true;
}

void TReportPage::UpdateReportProperty() {
  TInspector* I = C.ReportInspector;
  WithFlag(C.Updating, [&] {
    for (const auto& Row : ReportRows) I->SetPropValueByName(Row.Name, Row.Get(*C.Print));
    I->ItemsChanged();
  });
}

void TReportPage::GetSettings(TInspectorLists& Lists) {
  // The lists run in parallel: a code belongs to the name at the same index, so both must grow
  // together.
  std::vector<UnicodeString> Names;
  std::vector<int> Codes;
  if (Printer()->GetPrinters()->GetCount() == 0) {
    Names = {u"A4", u"[Custom]"};
    Codes = {DMPAPER_A4, 256};
  } else {
    for (auto& Paper : CurrentPrinterPapers(255)) {
      Names.push_back(Paper.Name);
      Codes.push_back(Paper.Code);
    }
    // Added after the papers, so the list has an entry even when the query returns none.
    Names.push_back(u"[Custom]");
    Codes.push_back(256);
  }
  Lists.SetPageSizes(Names, Codes);
}

void TReportPage::SelBandFont(const UnicodeString& Band) {
  TVeltPrint& Print = *C.Print;
  TFont* Target = Band == u"ReportTitle"        ? Print.GetReportTitle()->GetFont()
                  : Band == u"PageHeader"       ? Print.GetPageHeader()->GetFont()
                  : Band == u"PageHeaderDetail" ? Print.GetPageHeader()->GetDetailFont()
                  : Band == u"PageFooter"       ? Print.GetPageFooter()->GetFont()
                  : Band == u"Footer"           ? Print.GetFooter()->GetFont()
                  : Band == u"Summary"          ? Print.GetSummary()->GetFont()
                                                : nullptr;
  // An unknown band leaves before the dialog and without moving the focus.
  if (!Target) return;
  // The dialog edits a copy, so cancelling leaves the band's font untouched; the focus call below
  // runs either way.
  auto Font = std::make_unique<TFont>();
  Font->Assign(Target);
  if (C.FontDialog && C.FontDialog(Font.get())) {
    C.Modified = true;
    Target->Assign(Font.get());
  }
  if (C.FocusGrid) C.FocusGrid();
}

}  // namespace velt
