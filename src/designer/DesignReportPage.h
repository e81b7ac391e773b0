#pragma once
// The Report page of the Cell Designer: the settings of the designer's
// report printer (paper, page, the five bands, title and footer rows and
// columns, centring, break thresholds, zoom, the print run's switches). It
// needs no current cell and marks the design changed on every edit. Band
// settings are sub-rows named band_property ("Footer_LeftText").
//
// GetSettings fills the PageSize row's list from the current printer: its
// papers (at most 255, a failed query counting as none) and "[Custom]"
// (code 256); without a printer "A4" (9) and "[Custom]".

#include <vector>

#include "designer/DesignContext.h"

namespace velt {

struct TReportRow {
  const char16_t* Name;
  const char16_t* Key;
  TRowConv Conv;
  int Lo, Hi;
  plat::Variant (*Get)(TVeltPrint& Print);
  void (*Set)(TVeltPrint& Print, const TRowValue& Value);
};

class TReportPage {
 public:
  explicit TReportPage(TDesignContext& Context) : C(Context) {}

  static const std::vector<TReportRow>& Table();

  void OnModify(int Item);
  void UpdateReportProperty();
  // Fills Lists' paper names and codes from the current printer.
  static void GetSettings(TInspectorLists& Lists);
  // Editors of the bands' Font sub-rows, by band ("ReportTitle",
  // "PageHeader", "PageHeaderDetail", "PageFooter", "Footer", "Summary").
  void SelBandFont(const plat::UnicodeString& Band);

 private:
  TDesignContext& C;
};

}  // namespace velt
