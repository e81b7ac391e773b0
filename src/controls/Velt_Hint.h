#pragma once
// The balloon hint unit: TVeltHint, the component that gives every hint of
// the application the balloon look, and TZodiHint, the hint window itself.

#include <memory>

#include "controls/ZodiHint.h"
#include "platform/classes/Component.h"
#include "platform/windows/Messages.h"

namespace velt {

// Dropped on the main form, it makes TZodiHint the application's hint
// window class (at run time) and holds the settings every TZodiHint reads
// afresh at each showing: font, colours, preferred direction, alignment,
// title, picture, style and three owner events. Only the first TVeltHint of
// the main form is looked at; without one, hints keep the window's own
// defaults. The hint window class stays TZodiHint after it is destroyed.
class TVeltHint : public plat::TComponent {
 public:
  explicit TVeltHint(plat::TComponent* AOwner);
  ~TVeltHint() override;

  // At run time: ends the loading and installs the hint window. At design
  // time it only ends the loading.
  void Loaded() override;
  // The message handler of the component: CM_FONTCHANGED makes the hint
  // window afresh and gives it the font.
  void Dispatch(plat::TMessage& Message);

  plat::TColor GetBackColor() const { return FBackColor; }
  void SetBackColor(plat::TColor Value) { FBackColor = Value; }
  plat::TColor GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(plat::TColor Value) { FBorderColor = Value; }
  plat::TFont* GetFont() const { return FFont.get(); }
  // Takes the value's attributes; the hint window is made afresh with them.
  void SetFont(plat::TFont* Value);
  THintDirection GetDirection() const { return FDirection; }
  void SetDirection(THintDirection Value) { FDirection = Value; }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  plat::TBitmap* GetGraphic() const { return FGraphic.get(); }
  // Takes the value's content; the picture's top-left pixel becomes its
  // transparent colour.
  void SetGraphic(plat::TBitmap* Value);
  const plat::UnicodeString& GetTitle() const { return FTitle; }
  void SetTitle(const plat::UnicodeString& Value) { FTitle = Value; }
  THintStyle GetHintStyle() const { return FHintStyle; }
  void SetHintStyle(THintStyle Value) { FHintStyle = Value; }

  TOwnerDraw OnOwnerDraw;
  TMeasureRect OnMeasureRect;
  TBeforeHintEvent OnBeforeHint;

  // Gives the application's hint window (its first owned TZodiHint) this
  // component's font; nothing when there is none.
  void UpdateFont();

  // Reads false once the component is destroyed: the hint window checks it
  // after each event it raises (a handler may free the component).
  std::shared_ptr<const bool> AliveToken() const { return FAlive; }

 private:
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  void InstallHintWindow();
  void ToggleShowHint();
  void GraphicChange(plat::TObject* Sender);

  plat::TColor FBackColor = plat::clInfoBk;
  plat::TColor FBorderColor = plat::clBlack;
  std::unique_ptr<plat::TFont> FFont;
  THintDirection FDirection = hdDownRight;
  TAlignment FAlignment = taLeftJustify;
  std::unique_ptr<plat::TBitmap> FGraphic;
  plat::UnicodeString FTitle;
  THintStyle FHintStyle = hsNormal;
};

}  // namespace velt
