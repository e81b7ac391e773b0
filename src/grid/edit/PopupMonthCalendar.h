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
