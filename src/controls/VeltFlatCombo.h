#pragma once
// Flat combo boxes: TVeltFlatCustomComboBox, an editable drop-down combo box
// with owner-drawn fixed items that paints its own flat border and drop-down
// button (flat, hot and pressed) and tracks the mouse for a hot look;
// TVeltFlatComboBox, which publishes it; and TVeltFlatFontComboBox, a font
// name picker listing the installed font families, TrueType ones marked with
// a glyph.
//
// The combo box subclasses its drop-down list as soon as it learns of it
// (WM_PARENTNOTIFY): the list takes the combo box's width less one, the
// height of min(DropDownCount, items) rows plus 4, a raised edge, and opens
// two pixels higher when it does not fit below the combo box.

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/stdctrls/StdCtrls.h"

namespace velt {

class TVeltFlatCustomComboBox : public plat::TCustomComboBox {
 public:
  explicit TVeltFlatCustomComboBox(plat::TComponent* AOwner);
  ~TVeltFlatCustomComboBox() override;

  bool GetReadOnly() const { return FReadOnly; }
  // Sends EM_SETREADONLY to the inner edit when the window exists.
  void SetReadOnly(bool Value);
  // Solid while designing, while dropped down, while the inner edit has the
  // focus, or while the mouse is over the control.
  bool GetSolidBorder();
  // ItemHeight x min(DropDownCount, item count) + 4; ItemHeight + 4 without
  // items or without a drop-down count.
  int GetListHeight();
  // The list last opened upwards (it would not fit below the combo box).
  bool GetUpDropdown() const { return FUpDropdown; }
  bool GetMouseInControl() const { return msMouseInControl; }
  int GetButtonWidth() const { return FButtonWidth; }
  // The drop-down list (null until the first drop-down).
  plat::HWND GetFlatListHandle() const { return FListHandle; }

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void WndProc(plat::TMessage& Message) override;
  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void ComboWndProc(plat::TMessage& Message, plat::HWND ComboWnd, const plat::WNDPROC& ComboProc) override;
  // Paints the item image left of the edit (the window colour when there is
  // room for one).
  virtual void DrawImage(plat::HDC DC, int Index, plat::TRect R);
  void ListWndProc(plat::TMessage& Message);
  void SubclassList();
  void PaintBorder(plat::HDC DC, bool Solid);
  // State 0 flat, 1 hot, 2 pressed.
  void PaintButton(int State);
  void PaintButtonOn(plat::HDC DC, int State);
  void PaintDisabled(plat::HDC DC);
  void PaintGlyph(plat::HDC DC, int X, int Y);

  void WMPaint(plat::TMessage& Message);
  void CNCommand(plat::TMessage& Message);
  void CMEnabledChanged(plat::TMessage& Message);
  void CMMouseEnter(plat::TMessage& Message);
  void CMMouseLeave(plat::TMessage& Message);
  void CMFontChanged(plat::TMessage& Message);

  bool FUpDropdown = false;
  int FButtonWidth = 11;
  bool msMouseInControl = false;
  plat::HWND FListHandle = nullptr;
  plat::WNDPROC FListInstance;
  plat::WNDPROC FDefListProc;
  plat::HWND FChildHandle = nullptr;
  bool FReadOnly = false;
  int FEditOffset = 0;
};

class TVeltFlatComboBox : public TVeltFlatCustomComboBox {
 public:
  explicit TVeltFlatComboBox(plat::TComponent* AOwner) : TVeltFlatCustomComboBox(AOwner) {}
};

// Flag word kept as each font item's object: the font type bits of the
// enumeration (raster 1, device 2, TrueType 4), plus 256 when the font's
// character set is not the symbol set.
constexpr std::uintptr_t kFontNotSymbol = 0x100;

class TVeltFlatFontComboBox : public TVeltFlatCustomComboBox {
 public:
  explicit TVeltFlatFontComboBox(plat::TComponent* AOwner);
  ~TVeltFlatFontComboBox() override;

  // Lists the installed font families, each once (outside a window: nothing).
  virtual void PopulateList();
  // Rebuilds the list, keeping the text when it still names a font, else
  // selecting the first item.
  void Reset();
  void Loaded() override;
  void Click() override;
  void Dispatch(plat::TMessage& Message) override;
  plat::TBitmap* GetTrueTypeBitmap() const { return FTrueTypeBMP.get(); }
  // The flag word of an item (see kFontNotSymbol).
  std::uintptr_t ItemFlags(int Index) const;

  // OnClick (the control's) is not raised while the list is read or
  // rebuilt.

 protected:
  void CreateWnd() override;
  void DrawItem(int Index, plat::TRect Rect, plat::TOwnerDrawState State) override;
  void DrawImage(plat::HDC DC, int Index, plat::TRect R) override;
  // Item height from the glyph and the font; the window is made again.
  void Init();

 private:
  std::unique_ptr<plat::TBitmap> FTrueTypeBMP;
  bool FUpdate = false;
};

}  // namespace velt
