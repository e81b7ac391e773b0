#pragma once
// The rich edit control: TVeltCustomRichEdit over the framework's memo and
// the platform's rich edit window ("RichEdit20W", or "RICHEDIT" with the old
// library), and TVeltRichEdit, which publishes it. Character and paragraph
// formats go through TVeltTextAttributes and TVeltParaAttributes
// (RichEditAttributes.h); the lines and the streams through TRichEditStrings
// (RichEditStrings.h).

#include <memory>

#include "controls/RichEditAttributes.h"
#include "controls/RichEditOle.h"
#include "controls/VeltDialogs.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richedit/RichEditApi.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Menus.h"

namespace velt {

using plat::TCustomMemo;
using plat::TMemoryStream;
using plat::TMouseButton;

class TRichEditStrings;
class TPopupRichMenu;
class TConversion;
using TConversionClass = std::unique_ptr<TConversion> (*)();

enum TRichStreamFormat { sfDefault, sfRichText, sfPlainText };
enum TRichStreamMode { smSelection, smPlainRtf, smNoObjects, smUnicode };
using TRichStreamModes = plat::Set<TRichStreamMode>;
enum TRichSearchType { stWholeWord, stMatchCase, stBackward, stSetSelection };
using TRichSearchTypes = plat::Set<TRichSearchType>;
enum TRichSelection { stText, stObject, stMultiChar, stMultiObject };
using TRichSelectionType = plat::Set<TRichSelection>;
enum TRichLangOption { rlAutoKeyboard, rlAutoFont, rlImeCancelComplete, rlImeAlwaysSendNotify };
using TRichLangOptions = plat::Set<TRichLangOption>;
enum TUndoName { unUnknown, unTyping, unDelete, unDragDrop, unCut, unPaste };

using TRichEditResizeEvent = std::function<void(TObject* Sender, const plat::TRect& Rect)>;
using TRichEditProtectChange = std::function<void(TObject* Sender, int StartPos, int EndPos, bool& AllowChange)>;
using TRichEditProtectChangeEx =
    std::function<void(TObject* Sender, const TMessage& Message, int StartPos, int EndPos, bool& AllowChange)>;
using TRichEditSaveClipboard = std::function<void(TObject* Sender, int NumObjects, int NumChars, bool& SaveClipboard)>;
using TRichEditURLClickEvent = std::function<void(TObject* Sender, const UnicodeString& URLText, TMouseButton Button)>;
using TRichEditFindErrorEvent = std::function<void(TObject* Sender, const UnicodeString& FindStr)>;
using TRichEditFindCloseEvent = std::function<void(TObject* Sender, plat::TFindDialog* Dialog)>;

// The process-wide library version: 1 the old library, 2 the newer one, 3
// the newer one on a recent system. The platform's engine is the newer
// library, so the unit's start-up sets 3; tests may set another value to
// check the branches the control takes for the older ones.
extern plat::BYTE RichEditVersion;

class TVeltCustomRichEdit : public TCustomMemo {
 public:
  explicit TVeltCustomRichEdit(plat::TComponent* AOwner);
  ~TVeltCustomRichEdit() override;

  // ---- selection, caret and text ----
  plat::CHARRANGE GetSelection();
  void SetSelection(int StartPos, int EndPos, bool ScrollCaret);
  int GetSelStart();
  void SetSelStart(int Value);
  int GetSelLength();
  void SetSelLength(int Value);
  UnicodeString GetSelText();
  // Copies at most BufSize - 1 characters of the selection and a terminator.
  int GetSelTextBuf(char16_t* Buffer, int BufSize);
  // The text of [StartPos, EndPos); empty when EndPos lies before StartPos.
  UnicodeString GetTextRange(int StartPos, int EndPos);
  UnicodeString WordAtCursor();
  plat::TPoint GetCaretPos();
  plat::TPoint GetCharPos(int CharIndex);
  int LineFromChar(int CharIndex);
  int GetLineIndex(int Line);
  int GetLineLength(int CharIndex);
  void Clear();
  TRichSelectionType GetSelectionType();

  // ---- undo ----
  bool GetCanRedo();
  bool GetCanPaste();
  TUndoName GetUndoName();
  TUndoName GetRedoName();
  void Redo();
  void StopGroupTyping();
  int GetUndoLimit() const { return FUndoLimit; }
  void SetUndoLimit(int Value);

  // ---- properties ----
  bool GetHideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool Value);
  bool GetSelectionBar() const { return FSelectionBar; }
  void SetSelectionBar(bool Value);
  bool GetAllowObjects() const { return FAllowObjects; }
  void SetAllowObjects(bool Value);
  bool GetAllowInPlace() const { return FAllowInPlace; }
  void SetAllowInPlace(bool Value) { FAllowInPlace = Value; }
  bool GetAutoVerbMenu() const { return FAutoVerbMenu; }
  void SetAutoVerbMenu(bool Value) { FAutoVerbMenu = Value; }
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool GetAutoURLDetect();
  void SetAutoURLDetect(bool Value);
  bool GetWordSelection();
  void SetWordSelection(bool Value);
  TRichLangOptions GetLangOptions();
  void SetLangOptions(TRichLangOptions Value);
  bool GetPlainText() const { return FPlainText; }
  void SetPlainTextProp(bool Value) { SetPlainText(Value); }
  TRichStreamFormat GetStreamFormat() const;
  void SetStreamFormat(TRichStreamFormat Value);
  TRichStreamModes GetStreamMode() const;
  void SetStreamMode(TRichStreamModes Value);
  TVeltTextAttributes* GetSelAttributes() const { return FSelAttributes.get(); }
  TVeltTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
  void SetSelAttributes(TVeltTextAttributes* Value) { FSelAttributes->Assign(Value); }
  TVeltTextAttributes* GetDefAttributes() const { return FDefAttributes.get(); }
  TVeltTextAttributes* DefAttributes() const { return FDefAttributes.get(); }
  void SetDefAttributes(TVeltTextAttributes* Value) { FDefAttributes->Assign(Value); }
  TVeltTextAttributes* GetWordAttributes() const { return FWordAttributes.get(); }
  void SetWordAttributes(TVeltTextAttributes* Value) { FWordAttributes->Assign(Value); }
  TVeltParaAttributes* GetParagraph() const { return FParagraph.get(); }
  TVeltParaAttributes* Paragraph() const { return FParagraph.get(); }
  TRichEditStrings* GetRichLines() const { return FRichEditStrings.get(); }
  plat::TStrings* GetLines() const;
  plat::TStrings* Lines() const { return GetLines(); }
  void SetLines(plat::TStrings* Value);
  const UnicodeString& GetTitle() const { return FTitle; }
  void SetTitle(const UnicodeString& Value) {
    FTitle = Value;
    UpdateHostNames();
  }
  plat::TRect GetPageRect() const { return FPageRect; }
  void SetPageRect(const plat::TRect& Value) { FPageRect = Value; }
  TConversionClass GetDefaultConverter() const { return FDefaultConverter; }
  void SetDefaultConverter(TConversionClass Value) { FDefaultConverter = Value; }
  int GetScreenLogPixels() const { return FScreenLogPixels; }
  bool GetLinesUpdating() const { return FLinesUpdating; }

  // ---- find and replace ----
  // The position found, or -1. Searches UTF-16 text; an empty text finds nothing.
  int FindText(const UnicodeString& SearchStr, int StartPos, int Length, TRichSearchTypes Options);
  plat::TFindDialog* FindDialog(const UnicodeString& SearchStr);
  plat::TReplaceDialog* ReplaceDialog(const UnicodeString& SearchStr, const UnicodeString& ReplaceStr);
  bool CanFindNext();
  bool FindNext();
  // Runs the search of a dialog as its Find button does.
  bool FindEditText(plat::TFindDialog* Dialog, bool AdjustPos, bool Events);
  void ReplaceFromDialog(plat::TReplaceDialog* Dialog);
  int ReplaceAllFrom(plat::TReplaceDialog* Dialog, const UnicodeString& With);

  virtual void Print(const UnicodeString& Caption);
  TPopupRichMenu* GetRichPopupMenu() const { return FPopupMenu; }

  // ---- OLE objects ----
  // Closes every object without saving, last first.
  void CloseObjects();
  // The dialogs; true when the user confirmed.
  bool PasteSpecialDialog();
  bool InsertObjectDialog();
  bool ObjectPropertiesDialog();
  // The context menu: with AutoVerbMenu and exactly one object selected
  // (not active in place), the host's menu with the object's properties
  // item and verbs added, or the verb menu itself; else the host's menu.
  plat::TPopupMenu* GetPopupMenu();
  TRichEditOleCallback* GetOleCallback() const { return FCallback.get(); }
  // The control's OLE interface (nil without a window).
  plat::TInterfaceRef<plat::IRichEditOle> GetRichEditOle();
  void SetUIActive(bool Active);

  static void RegisterConversionFormat(const UnicodeString& AExtension, bool APlainText,
                                       TConversionClass AConversionClass);

  TNotifyEvent OnSelectionChange;
  TRichEditResizeEvent OnResizeRequest;
  TRichEditProtectChange OnProtectChange;
  TRichEditProtectChangeEx OnProtectChangeEx;
  TRichEditSaveClipboard OnSaveClipboard;
  TRichEditURLClickEvent OnURLClick;
  TRichEditFindErrorEvent OnTextNotFound;
  TRichEditFindCloseEvent OnCloseFindDialog;

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DoSetMaxLength(int Value);
  // Sets the stream format and mode for carrying the whole content over.
  void KeepingFormat(bool Plain);
  virtual void TextNotFound(plat::TFindDialog* Dialog);
  virtual void RequestSize(const plat::TRect& Rect);
  virtual void SetPlainText(bool Value);
  virtual void CloseFindDialog(plat::TFindDialog* Dialog);
  void MouseUp(TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  virtual void URLClick(const UnicodeString& URLText, TMouseButton Button);
  virtual bool SaveClipboard(int NumObj, int NumChars);
  virtual bool ProtectChange(const TMessage& Message, int StartPos, int EndPos);
  virtual void SelectionChange();

 private:
  friend class TRichEditStrings;
  friend class TVeltTextAttributes;
  friend class TVeltParaAttributes;
  void UpdateTextModes(bool PlainText);
  void CNNotify(TMessage& Message);
  void EMReplaceSel(TMessage& Message);
  void SetupFindDialog(plat::TFindDialog* Dialog, const UnicodeString& SearchStr, const UnicodeString& ReplaceStr);
  void AdjustFindDialogPosition(plat::TFindDialog* Dialog);
  void UpdateHostNames();
  void InsertOleObject(plat::IOleObject* Object, plat::IStorage* Storage, plat::IOleClientSite* Site,
                       const plat::CLSID& Clsid, bool Blank, bool Iconic, plat::HGLOBAL IconMetaPict);
  void PopupVerbClick(TObject* Sender);
  void ObjectPropsClick(TObject* Sender);
  std::unique_ptr<TRichEditOleCallback> FCallback;
  plat::TPopupMenu* FVerbMenu = nullptr;

  bool FHideScrollBars = true;
  bool FSelectionBar = true;
  bool FAutoURLDetect = true;
  bool FWordSelection = true;
  bool FPlainText = false;
  std::unique_ptr<TVeltTextAttributes> FSelAttributes;
  std::unique_ptr<TVeltTextAttributes> FDefAttributes;
  std::unique_ptr<TVeltTextAttributes> FWordAttributes;
  std::unique_ptr<TVeltParaAttributes> FParagraph;
  int FScreenLogPixels = 96;
  int FUndoLimit = 100;
  std::unique_ptr<TRichEditStrings> FRichEditStrings;
  std::unique_ptr<TMemoryStream> FMemStream;
  bool FHideSelection = true;
  TRichLangOptions FLangOptions{rlAutoFont};
  bool FModified = false;
  bool FLinesUpdating = false;
  plat::TRect FPageRect;
  plat::CHARRANGE FClickRange{-1, -1};
  TMouseButton FClickBtn = plat::mbLeft;
  plat::TFindDialog* FFindDialog = nullptr;
  plat::TReplaceDialog* FReplaceDialog = nullptr;
  plat::TFindDialog* FLastFind = nullptr;
  bool FAllowObjects = true;
  UnicodeString FTitle;
  bool FAutoVerbMenu = true;
  bool FAllowInPlace = true;
  TConversionClass FDefaultConverter = nullptr;
  TPopupRichMenu* FPopupMenu = nullptr;
};

// The built-in context menu: eleven commands (tags 0 to 10) and four
// separators; Init enables them for the control's state before each popup.
class TPopupRichMenu : public plat::TPopupMenu {
 public:
  explicit TPopupRichMenu(plat::TComponent* AOwner);
  TVeltCustomRichEdit* GetRichEdit() const { return FRichEdit; }
  void SetRichEdit(TVeltCustomRichEdit* Value) { FRichEdit = Value; }
  void Init();
  // The command item with this tag (0 to 10).
  plat::TMenuItem* Command(int Tag) const;
  TVeltOpenDialog* GetOpenDialog() const { return FOpenDialog; }
  TVeltSaveDialog* GetSaveDialog() const { return FSaveDialog; }

 private:
  void MenuClick(TObject* Sender);
  TVeltCustomRichEdit* FRichEdit = nullptr;
  TVeltOpenDialog* FOpenDialog = nullptr;
  TVeltSaveDialog* FSaveDialog = nullptr;
};

class TVeltRichEdit : public TVeltCustomRichEdit {
 public:
  explicit TVeltRichEdit(plat::TComponent* AOwner) : TVeltCustomRichEdit(AOwner) {}
};

}  // namespace velt
