#pragma once
// The object inspector's drop-down list: a flat, thin-bordered, owner-drawn
// list box that floats as a topmost tool window over the inspector's value
// cell. It draws colour names with swatches or enumeration names (with a
// picture the inspector's owner may draw in front), follows the mouse
// (hot tracking) and leaves every choice to the inspector, which fills,
// places, shows and hides it and reads the item clicked.

#include "platform/stdctrls/StdCtrls.h"

namespace velt {

class TInspector;
class TProp;

class TPopupListBox : public plat::TListBox {
 public:
  // Flat, integral height, owner-drawn items 13 pixels high.
  explicit TPopupListBox(plat::TComponent* AOwner);
  ~TPopupListBox() override;

  // Colour mode: the items are colour names, each drawn with a swatch.
  bool GetColorList() const { return FColorList; }
  void SetColorList(bool Value);
  // The enumeration row the list is open for (its trimmed name, the row,
  // its inspector), for the inspector's OnDrawEnumItem; Unlink clears all
  // three (colour and boolean lists are not linked).
  void Link(const plat::UnicodeString& PropName, TProp* Prop, TInspector* Inspector);
  void Unlink();
  const plat::UnicodeString& GetPropName() const { return FPropName; }
  TProp* GetPropObj() const { return FPropObj; }
  TInspector* GetPropInspector() const { return FPropInspector; }

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  // Detaches the window from its parent so that it floats, and tells its
  // default procedure once that it has the focus.
  void CreateWnd() override;
  void DrawItem(int Index, plat::TRect Rect, plat::TOwnerDrawState State) override;
  // Hot tracking: the item under the pointer becomes the selected one.
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;

 private:
  void DrawColorItem(int Index, plat::TRect Rect, bool Selected);
  void DrawEnumItem(int Index, plat::TRect Rect, bool Selected);
  bool FColorList = false;
  plat::UnicodeString FPropName;
  TProp* FPropObj = nullptr;
  TInspector* FPropInspector = nullptr;
};

}  // namespace velt
