// The report printer's published properties, listed once for form files
// and the form designer, with those of its band and margin objects.

#include "print/PrintPublished.h"

#include "grid/VeltGrid.h"
#include "platform/classes/TypInfo.h"
#include "platform/graphics/GraphicsPublished.h"
#include "print/ReportObj.h"
#include "print/VeltPrint.h"

namespace velt {

namespace {

// The band and margin objects the printer publishes.
void RegisterReportObjects() {
  using plat::TPublished;
  TPublished<TPageMargins>(u"TPageMargins")
      .Integer(u"Left", &TPageMargins::GetLeft, &TPageMargins::SetLeft, 15)
      .Integer(u"Top", &TPageMargins::GetTop, &TPageMargins::SetTop, 15)
      .Integer(u"Right", &TPageMargins::GetRight, &TPageMargins::SetRight, 15)
      .Integer(u"Bottom", &TPageMargins::GetBottom, &TPageMargins::SetBottom, 15);
  TPublished<TSectionParams>(u"TSectionParams")
      .Object(u"Font", &TSectionParams::GetFont)
      .Integer(u"Color", &TSectionParams::GetColor, &TSectionParams::SetColor, 0xFFFFFF);
  TPublished<TTitleParams>(u"TTitleParams")
      .Inherits<TSectionParams>()
      .Enum(u"Align", &TTitleParams::GetAlign, &TTitleParams::SetAlign,
            {u"taLeftJustify", u"taRightJustify", u"taCenter"}, plat::taCenter)
      .String(u"Text", &TTitleParams::GetText, &TTitleParams::SetText);
  TPublished<TPageHeaderParams>(u"TPageHeaderParams")
      .Inherits<TTitleParams>()
      .String(u"LeftText", &TPageHeaderParams::GetLeftText, &TPageHeaderParams::SetLeftText)
      .String(u"MiddleText", &TPageHeaderParams::GetMiddleText, &TPageHeaderParams::SetMiddleText)
      .String(u"RightText", &TPageHeaderParams::GetRightText, &TPageHeaderParams::SetRightText)
      .Object(u"DetailFont", &TPageHeaderParams::GetDetailFont);
  TPublished<TFooterParams>(u"TFooterParams")
      .Inherits<TSectionParams>()
      .String(u"LeftText", &TFooterParams::GetLeftText, &TFooterParams::SetLeftText)
      .String(u"MiddleText", &TFooterParams::GetMiddleText, &TFooterParams::SetMiddleText)
      .String(u"RightText", &TFooterParams::GetRightText, &TFooterParams::SetRightText);
}

}  // namespace

void RegisterVeltPrintProperties() {
  static const bool Done = [] {
    plat::RegisterGraphicsClasses();
    RegisterReportObjects();
    plat::TPublished<TVeltPrint>(u"TVeltPrint")
        .Inherits<plat::TComponent>()
        // The linked grid, by name; a form reads it once every component is
        // in, so the grid may come before or after the printer.
        .Component(u"VeltGrid", &TVeltPrint::GetVeltGrid, &TVeltPrint::SetVeltGrid)
        // The paper's code (the printer driver's paper identifiers; 256 is
        // a custom size) and its size in millimetres: always stored, as the
        // constructor takes them from the system's printer.
        .Integer(u"PageSize", &TVeltPrint::GetPageSize, &TVeltPrint::SetPageSize)
        .Integer(u"PageWidth", &TVeltPrint::GetPageWidth, &TVeltPrint::SetPageWidth)
        .Integer(u"PageHeight", &TVeltPrint::GetPageHeight, &TVeltPrint::SetPageHeight)
        .Object(u"PageMargins", &TVeltPrint::GetPageMargins)
        .Enum(u"Orientation", &TVeltPrint::GetOrientation, &TVeltPrint::SetOrientation,
              {u"poPortrait", u"poLandscape"}, plat::poPortrait)
        .Object(u"ReportTitle", &TVeltPrint::GetReportTitle)
        .Object(u"PageHeader", &TVeltPrint::GetPageHeader)
        .Object(u"PageFooter", &TVeltPrint::GetPageFooter)
        .Object(u"Footer", &TVeltPrint::GetFooter)
        .Object(u"Summary", &TVeltPrint::GetSummary)
        .Integer(u"TitleRows", &TVeltPrint::GetTitleRows, &TVeltPrint::SetTitleRows, 0)
        .Integer(u"FooterRows", &TVeltPrint::GetFooterRows, &TVeltPrint::SetFooterRows, 0)
        .Boolean(u"HorzAutoCenter", &TVeltPrint::GetHorzAutoCenter, &TVeltPrint::SetHorzAutoCenter, true)
        .Boolean(u"VertAutoCenter", &TVeltPrint::GetVertAutoCenter, &TVeltPrint::SetVertAutoCenter, false)
        .Boolean(u"ColorPrinter", &TVeltPrint::GetColorPrinter, &TVeltPrint::SetColorPrinter, true)
        .String(u"DocumentName", &TVeltPrint::GetDocumentName, &TVeltPrint::SetDocumentName)
        .Boolean(u"ShowProgress", &TVeltPrint::GetShowProgress, &TVeltPrint::SetShowProgress)
        .Boolean(u"ModalPreview", &TVeltPrint::GetModalPreview, &TVeltPrint::SetModalPreview)
        .Boolean(u"DisablePrint", &TVeltPrint::GetDisablePrint, &TVeltPrint::SetDisablePrint, false)
        .Integer(u"VertSpaceToBreak", &TVeltPrint::GetVertSpaceToBreak, &TVeltPrint::SetVertSpaceToBreak, 200)
        .Integer(u"HorzSpaceToBreak", &TVeltPrint::GetHorzSpaceToBreak, &TVeltPrint::SetHorzSpaceToBreak, 200)
        .Integer(u"PageColumns", &TVeltPrint::GetPageColumns, &TVeltPrint::SetPageColumns, 1)
        .Integer(u"TitleColumns", &TVeltPrint::GetTitleColumns, &TVeltPrint::SetTitleColumns, 0)
        .Integer(u"FooterColumns", &TVeltPrint::GetFooterColumns, &TVeltPrint::SetFooterColumns, 0)
        .Boolean(u"DirectToPrinter", &TVeltPrint::GetDirectToPrinter, &TVeltPrint::SetDirectToPrinter)
        .Integer(u"PrintZoom", &TVeltPrint::GetPrintZoom, &TVeltPrint::SetPrintZoom, 100)
        .Boolean(u"PrintGridLine", &TVeltPrint::GetPrintGridLine, &TVeltPrint::SetPrintGridLine, true)
        .Boolean(u"AutoFillPageFooter", &TVeltPrint::GetAutoFillPageFooter, &TVeltPrint::SetAutoFillPageFooter,
                 false);
    return true;
  }();
  (void)Done;
}

namespace {
// A program that reads a form before it made a printer still finds the class.
const plat::TClassListing PrintListing(&RegisterVeltPrintProperties);
}  // namespace

}  // namespace velt
