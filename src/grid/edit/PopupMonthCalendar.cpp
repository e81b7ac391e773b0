/*
 * Makes a month calendar drop down as a popup: shared popup helpers shape its window and answer
 * presses, and a picked day is reported to the owner, grid or list editor.
 */
#include "grid/edit/PopupMonthCalendar.h"

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/PopupListbox.h"

namespace velt {

void TPopupMonthCalendar::CreateParams(plat::TCreateParams& Params) {
  plat::TMonthCalendar::CreateParams(Params);
  PopupCreateParams(Params);
}

void TPopupMonthCalendar::CreateWnd() {
  plat::TMonthCalendar::CreateWnd();
  PopupAfterCreate(this);
  // Called straight on the native window procedure, so the control acts as focused while the real
  // focus stays where it is.
  plat::CallWindowProc(FDefWndProc, FHandle, plat::WM_SETFOCUS, 0, 0);
}

void TPopupMonthCalendar::Dispatch(plat::TMessage& Message) {
  if (!PopupMessage(Message)) plat::TMonthCalendar::Dispatch(Message);
}

void TPopupMonthCalendar::WndProc(plat::TMessage& Message) {
  plat::TMonthCalendar::WndProc(Message);
  if (Message.Msg != plat::CN_NOTIFY) return;
  auto* Hdr = reinterpret_cast<const plat::NMHDR*>(Message.LParam);
  // MCN_SELECT marks an explicit pick by the user, unlike MCN_SELCHANGE.
  if (!Hdr || Hdr->code != plat::MCN_SELECT) return;
  if (auto* Grid = dynamic_cast<TCustomVeltGrid*>(GetOwner())) {
    Grid->Popups().CalendarSelected(this);
    return;
  }
  if (auto* Editor = dynamic_cast<TInplaceEditorList*>(GetOwner())) Editor->CloseUp(true);
}

}  // namespace velt
