#pragma once
// The framework's standard controls over the system control classes: edits
// and memos ("EDIT"), list boxes ("LISTBOX"), combo boxes ("COMBOBOX"),
// buttons, check boxes, radio buttons and group boxes ("BUTTON"), and the
// windowless label.
//
// Each windowed control names its system class in CreateParams; the class's
// procedure becomes the control's default procedure (the control subclasses
// the system control) and the notifications the system control sends to its
// parent come back to the control as CN_COMMAND, CN_DRAWITEM and so on.
// Texts, items and selections live in the window while it exists; when the
// window is destroyed and made again (RecreateWnd) they are carried over.

#include <functional>
#include <memory>

#include "platform/classes/Strings.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/stdctrls/OwnerDrawEvents.h"
#include "platform/windows/Controls.h"

namespace plat {

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// ============================================================================
// Edits

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;

  void Clear();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  void ClearUndo();
  void SelectAll();
  bool GetCanUndo();
  bool GetModified();
  void SetModified(bool Value);

  // Selection in characters; setting SelStart collapses the selection there,
  // setting SelLength keeps its start.
  int GetSelStart();
  void SetSelStart(int Value);
  int GetSelLength();
  void SetSelLength(int Value);
  UnicodeString GetSelText();
  // Replaces the selection (undoable) and leaves the caret after the text.
  void SetSelText(const UnicodeString& Value);
  // Copies at most BufSize - 1 characters of the selection and a terminator;
  // returns the count copied.
  int GetSelTextBuf(char16_t* Buffer, int BufSize);

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetAutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  // 0: no limit.
  int GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  bool GetOEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value);
  WideChar GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(WideChar Value);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DoEnter() override;
  virtual void Change();
  // Height from the font: the text height plus the border's room.
  void AdjustHeight();
  void UpdateHeight();

  void CNCommand(TMessage& Message);
  // Without a PopupMenu of its own the edit shows the standard edit menu
  // (undo, cut, copy, paste, delete, select all), each entry enabled as
  // the text, the selection, read-only and the clipboard allow, and acting
  // through the edit's own messages.
  void WMContextMenu(TMessage& Message);
  void CMTextChanged(TMessage& Message);
  void CMFontChanged(TMessage& Message);
  void CMCtl3DChanged(TMessage& Message);

  TAlignment FAlignment = taLeftJustify;
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoSelect = true;
  bool FAutoSize = true;
  TEditCharCase FCharCase = ecNormal;
  bool FHideSelection = true;
  int FMaxLength = 0;
  bool FOEMConvert = false;
  WideChar FPasswordChar = 0;
  bool FReadOnly = false;
  bool FModified = false;  // kept while the window is recreated
  bool FCreating = false;
  std::unique_ptr<TPopupMenu> FEditMenu;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// ============================================================================
// Memos

class TCustomMemo;

// The lines of a memo, read and written through its window.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
  int GetCount() const override;
  UnicodeString Get(int Index) const override;
  void Put(int Index, const UnicodeString& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const UnicodeString& S) override;
  UnicodeString GetText() const override;
  void SetText(const UnicodeString& Text) override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  TStrings* GetLines() const { return FLines.get(); }
  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  // The caret as (column, line).
  TPoint GetCaretPos();
  void SetCaretPos(const TPoint& Value);

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyPress(WideChar& Key) override;
  void WMGetDlgCode(TMessage& Message);

  std::unique_ptr<TMemoStrings> FLines;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
};

class TMemo : public TCustomMemo {
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// ============================================================================
// List boxes

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
class TControlCanvas;
class TFont;
class TBrush;
struct DRAWITEMSTRUCT;
// The owner-draw step of list and combo boxes: the canvas takes the item's
// DC with the control's font and brush (highlight colours for a selected
// item), then DrawItem paints the item (an index below 0 only fills), the
// focus rectangle follows, and the canvas lets go of the DC, also on a throw.
void OwnerDrawItem(TControlCanvas& Canvas, TFont& Font, TBrush& Brush, const DRAWITEMSTRUCT& Item,
                   const std::function<void(int, TRect, TOwnerDrawState)>& DrawItem);


class TCustomListBox;

// The items of a list box, kept in its window (objects as item data).
class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TCustomListBox* ListBox) : FListBox(ListBox) {}
  int GetCount() const override;
  UnicodeString Get(int Index) const override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const UnicodeString& S) override;
  void Put(int Index, const UnicodeString& S) override;
  int Add(const UnicodeString& S) override;
  int IndexOf(const UnicodeString& S) const override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  TCustomListBox* FListBox;
};

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  TStrings* GetItems() const { return FItems.get(); }
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  int GetCount() const { return FItems->GetCount(); }
  // -1 for none. Setting selects (single selection) or moves the caret
  // (multiple selection).
  int GetItemIndex();
  void SetItemIndex(int Value);
  bool GetSelected(int Index);
  void SetSelected(int Index, bool Value);
  int GetSelCount();
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool GetExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  TListBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  int GetItemHeight();
  void SetItemHeight(int Value);
  int GetTopIndex();
  void SetTopIndex(int Value);
  bool GetIntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TCanvas* GetCanvas() const { return FCanvas.get(); }
  TCanvas* Canvas() const { return FCanvas.get(); }

  void Clear() { FItems->Clear(); }
  void ClearSelection();
  void DeleteSelected();
  void SelectAll();
  // The item at a client point; with Existing false a point below the last
  // item answers the count, with true it answers -1.
  int ItemAtPos(const TPoint& Pos, bool Existing);
  TRect ItemRect(int Index);

  void Dispatch(TMessage& Message) override;

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);

  void CNCommand(TMessage& Message);
  void CNDrawItem(TMessage& Message);
  void CNMeasureItem(TMessage& Message);
  // True when the items live in the window (made now if it can be); false
  // while the control has no way to a window, when FSaveItems holds them.
  bool UseWindow();

  std::unique_ptr<TListBoxStrings> FItems;
  std::unique_ptr<TStringList> FSaveItems;  // while the window is recreated
  int FSaveTopIndex = 0;
  int FSaveItemIndex = -1;
  std::unique_ptr<TControlCanvas> FCanvas;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FSorted = false;
  bool FIntegralHeight = false;
  TListBoxStyle FStyle = lbStandard;
  int FItemHeight = 16;
  TBorderStyle FBorderStyle = bsSingle;
  friend class TListBoxStrings;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

// ============================================================================
// Combo boxes

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox;

// The items of a combo box, kept in its window (objects as item data).
class TComboBoxStrings : public TStrings {
 public:
  explicit TComboBoxStrings(TCustomComboBox* ComboBox) : FCombo(ComboBox) {}
  int GetCount() const override;
  UnicodeString Get(int Index) const override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const UnicodeString& S) override;
  int Add(const UnicodeString& S) override;
  int IndexOf(const UnicodeString& S) const override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  TCustomComboBox* FCombo;
};

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TStrings* GetItems() const { return FItems.get(); }
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  int GetItemIndex();
  void SetItemIndex(int Value);
  TComboBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  int GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value);
  bool GetDroppedDown();
  void SetDroppedDown(bool Value);
  int GetItemHeight();
  void SetItemHeight(int Value);
  int GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  int GetSelStart();
  void SetSelStart(int Value);
  int GetSelLength();
  void SetSelLength(int Value);
  UnicodeString GetSelText();
  void SetSelText(const UnicodeString& Value);
  void SelectAll();
  void Clear();
  TCanvas* GetCanvas() const { return FCanvas.get(); }
  TCanvas* Canvas() const { return FCanvas.get(); }
  // The inner edit and the drop-down list (null until they exist).
  HWND GetEditHandle() const { return FEditHandle; }
  HWND GetListHandle() const { return FListHandle; }

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  // Messages of the inner edit, before the system combo box sees them.
  virtual void ComboWndProc(TMessage& Message, HWND ComboWnd, const WNDPROC& ComboProc);
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  void AdjustHeight();
  bool UseWindow();

  void CNCommand(TMessage& Message);
  void CNDrawItem(TMessage& Message);
  void CNMeasureItem(TMessage& Message);

  std::unique_ptr<TComboBoxStrings> FItems;
  std::unique_ptr<TStringList> FSaveItems;
  int FSaveIndex = -1;
  std::unique_ptr<TControlCanvas> FCanvas;
  TComboBoxStyle FStyle = csDropDown;
  int FDropDownCount = 8;
  int FItemHeight = 16;
  int FMaxLength = 0;
  bool FSorted = false;
  TEditCharCase FCharCase = ecNormal;
  HWND FEditHandle = nullptr;
  HWND FListHandle = nullptr;
  WNDPROC FDefEditProc;
  friend class TComboBoxStrings;
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

// ============================================================================
// Buttons, check boxes, radio buttons and group boxes

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  virtual bool GetChecked() { return false; }
  virtual void SetChecked(bool) {}

 protected:
  // Set while a state is changed by code: no OnClick then.
  bool FClicksDisabled = false;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value);
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  // Set as the form's ModalResult when clicked.
  int GetModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }
  void Click() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = 0;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  ~TCustomCheckBox() override;
  TCheckBoxState GetState() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool GetChecked() override { return FState == cbChecked; }
  void SetChecked(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // taRightJustify (the default): the box left of the text.
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // A click moves to the next state: unchecked, checked (grayed between them
  // when AllowGrayed).
  virtual void Toggle();

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  ~TRadioButton() override;
  bool GetChecked() override { return FChecked; }
  // Checking turns the other radio buttons of the same parent off.
  void SetChecked(bool Value) override;
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
};

// A framed, captioned container drawn by the control itself.
class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  ~TCustomGroupBox() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// ============================================================================
// Labels

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  ~TCustomLabel() override;
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool GetTransparent() const { return !FControlStyle.Contains(csOpaque); }
  void SetTransparent(bool Value);
  bool GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value) { FFocusControl = Value; }
  // Sizes the label to its text (keeping the edge its alignment names).
  void AdjustBounds();
  void Dispatch(TMessage& Message) override;

 protected:
  void Paint() override;
  // Draws (or with DT_CALCRECT measures) the caption into Rect.
  virtual void DoDrawText(TRect& Rect, UINT Flags);

 private:
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// Names the system class a control subclasses: the class's procedure becomes
// the control's default window procedure.
void CreateSubClass(TCreateParams& Params, const UnicodeString& ClassName);

}  // namespace plat
