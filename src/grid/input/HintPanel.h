#pragma once
// THintPanel: the small yellow panel beside the mouse that tells the size a
// row or column border drag would set (the grid's size information). The
// grid creates one on first need; it never takes the focus.

#include "platform/windows/Controls.h"

namespace velt {

class THintPanel : public plat::TCustomControl {
 public:
  // A hidden panel with the font "Tahoma".
  explicit THintPanel(plat::TComponent* AOwner);

  // The text shown (property MsgHint).
  const plat::UnicodeString& GetMsgHint() const { return FHint; }
  // Stores the text and sizes the panel to it: the text width + 20 by the
  // text height + 4; a visible panel repaints.
  void SetHintPanelText(const plat::UnicodeString& Text);
  void SetMsgHint(const plat::UnicodeString& Text) { SetHintPanelText(Text); }
  // Takes Text when it differs, and shows a hidden panel at Point (in the
  // coordinates of its parent window) on top, without sizing or
  // activating it. A visible panel stays where it is.
  void ShowHintPanelAt(const plat::TPoint& Point, const plat::UnicodeString& Text);
  // Hides the panel's window (the grid does so when a drag ends).
  void HideHintPanel();
  // Whether the panel's window shows.
  bool PanelShowing();

 protected:
  // The info colour, a one-pixel raised frame and the text at (10, 2).
  void Paint() override;

 private:
  plat::UnicodeString FHint;
};

}  // namespace velt
