#pragma once
// The drop-down calendar of date cells, for the button and pick-list
// editor or for the grid's in-cell drop-down button. A click on a day
// closes it: the editor takes the date as a chosen value, the grid stores
// it in the cell.

#include "grid/GridTypes.h"
#include "platform/stdctrls/MonthCalendar.h"

namespace velt {

class TPopupMonthCalendar : public plat::TMonthCalendar {
 public:
  explicit TPopupMonthCalendar(plat::TComponent* AOwner) : plat::TMonthCalendar(AOwner) {}
  // A hidden, self-sizing calendar owned by and placed in Owner (the
  // editor, or the grid for its own calendar), with a font of its own.
  static TPopupMonthCalendar* Make(plat::TWinControl* Owner) {
    auto* Calendar = new TPopupMonthCalendar(Owner);
    Calendar->SetParentFont(false);
    Calendar->SetVisible(false);
    Calendar->SetParent(Owner);
    Calendar->SetAutoSize(true);
    return Calendar;
  }
  // The cell the grid's calendar serves.
  int FRow = -1;
  int FCol = -1;
  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(plat::TMessage& Message) override;
};

}  // namespace velt
