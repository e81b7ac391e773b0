#pragma once
// The colour button's palette: a borderless form of 40 colour squares and a
// default-colour button. It tells its owner (the colour button) by message:
// 2025 when it loses the focus, 2026 on Escape, 2027 with the colour chosen.

#include <array>

#include "platform/windows/Buttons.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

constexpr plat::UINT WM_COLORDEACTIVE = 2025;  // wParam: the palette, lParam: the window getting the focus
constexpr plat::UINT WM_COLORCANCEL = 2026;    // wParam: the palette
constexpr plat::UINT WM_COLORCHOSEN = 2027;    // wParam: the palette, lParam: the colour

// The 40 colours, row by row.
extern const std::array<plat::TColor, 40> PaletteColors;

class TfrmColor : public plat::TForm {
 public:
  explicit TfrmColor(plat::TComponent* AOwner);
  ~TfrmColor() override;

  plat::TPanel* Panel1;
  plat::TShape* Shape1;
  plat::TSpeedButton* btnDefault;
  std::array<plat::TSpeedButton*, 40> SpeedButtons;

  // Every button's click: sends the colour at the centre of its glyph.
  void btnDefaultClick(plat::TObject* Sender);
  void FormKeyDown(plat::TObject* Sender, plat::WORD& Key, plat::TShiftState Shift);
  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;

 private:
  plat::HWND OwnerHandle() const;
};

}  // namespace velt
