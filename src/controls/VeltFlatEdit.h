#pragma once
// TVeltFlatEdit: a single-line edit with a flat, hot-tracked border of its
// own. At rest the 3-pixel border is flat (two rings of the button-face
// colour inside which a ring of the window colour); while the mouse is over
// it, while it has the focus, or when Flat is false, it shows a sunken edge.
// The border lives in the window's non-client area; the height follows the
// font (text height + 6).

#include "platform/stdctrls/StdCtrls.h"

namespace velt {

class TVeltFlatEdit : public plat::TCustomEdit {
 public:
  explicit TVeltFlatEdit(plat::TComponent* AOwner);
  ~TVeltFlatEdit() override;

  bool GetFlat() const { return FFlat; }
  // Changing it repaints the border.
  void SetFlat(bool Value);
  // Height := the font's text height on the screen + 6.
  void NewAdjustHeight();
  // Paints the border: into DC when UseDC (as given), else into the window's
  // own DC clipped to Region (0 and 1 mean the whole window).
  void DrawNCArea(bool UseDC, plat::HDC DC, plat::HRGN Region);
  bool GetMouseInControl() const { return MouseInControl; }

  void Loaded() override;
  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CMMouseEnter(plat::TMessage& Message);
  void CMMouseLeave(plat::TMessage& Message);
  void CMEnabledChanged(plat::TMessage& Message);
  void CMFontChanged(plat::TMessage& Message);
  void WMSetFocus(plat::TMessage& Message);
  void WMKillFocus(plat::TMessage& Message);
  void WMNCCalcSize(plat::TMessage& Message);
  void WMNCPaint(plat::TMessage& Message);
  void WMPrint(plat::TMessage& Message);
  void WMPrintClient(plat::TMessage& Message);

 private:
  bool MouseInControl = false;
  bool FFlat = true;
};

}  // namespace velt
