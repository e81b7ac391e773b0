/*
 * Declares components that hold a dialog's settings between runs: the caller sets properties and
 * events, calls Execute, and reads the same properties back. TCommonDialog supplies the window
 * handle, the hook and the owner lookup that the derived classes share. Save and picture variants
 * reuse the open dialog's DoExecute, and replace reuses the find dialog with another Show. The
 * option enums are indexes into flag tables in the implementation, so their order is part of the
 * contract.
 */
#pragma once
// The framework's dialog components over the common dialogs: open and save
// (also for pictures), colour, font, and the modeless find and replace
// dialogs. Texts are UTF-16 throughout.

#include <memory>

#include "platform/classes/Strings.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/windows/Forms.h"

namespace plat {

// Base of the dialog components. FHandle is set by the hook while a window shows and is null
// otherwise, so derived classes clear it when their dialog ends.
class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // True when the user confirmed (find and replace: when the window shows).
  virtual bool Execute() = 0;
  // The dialog window while it shows.
  HWND GetHandle() const { return FHandle; }
  int GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  // Fired from the hook on WM_INITDIALOG, when GetHandle already answers the window.
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  // The hook every dialog gets: notes the window and fires OnShow/OnClose.
  LPCCHOOKPROC MakeHook();
  // The window that owns the dialog: the owner's, else the main form's.
  HWND OwnerWindow() const;
  HWND FHandle = nullptr;
  int FHelpContext = 0;
};

// The values index the flag table in the implementation, so a new one needs a table entry at the
// same position. ofExtensionDifferent and ofReadOnly are also set or cleared after a confirmed
// run.
enum TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption>;
using TFileCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// The file name is both input and output: it presets the name box and holds the first chosen path
// after OK. DoExecute does the work for both opening and saving, chosen by its argument.
class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  bool Execute() override;

  const UnicodeString& GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const UnicodeString& Value) { FDefaultExt = Value; }
  const UnicodeString& GetFileName() const { return FFileName; }
  void SetFileName(const UnicodeString& Value) { FFileName = Value; }
  // "Text files|*.txt|All|*.*".
  const UnicodeString& GetFilter() const { return FFilter; }
  void SetFilter(const UnicodeString& Value) { FFilter = Value; }
  int GetFilterIndex() const { return FFilterIndex; }
  // Counts from 1, so 2 selects the second pair of the filter. The dialog falls back to the first
  // pair when the number is out of range.
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  const UnicodeString& GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const UnicodeString& Value) { FInitialDir = Value; }
  const UnicodeString& GetTitle() const { return FTitle; }
  void SetTitle(const UnicodeString& Value) { FTitle = Value; }
  TOpenOptions GetOptions() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  // The list belongs to the dialog and is emptied at the start of each run, so copy what must be
  // kept. After OK it holds at least one entry, with full paths for a multiple selection.
  TStrings* GetFiles() const { return FFiles.get(); }

  // CanClose arrives as true; setting it to false keeps the dialog open after OK.
  TFileCloseQueryEvent OnCanClose;
  // The three notifications below reach their handlers only from explorer-style dialogs, so
  // ofOldStyleDialog silences them.
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnTypeChange;

 protected:
  bool DoExecute(bool Save);
  UnicodeString FDefaultExt;
  UnicodeString FFileName;
  UnicodeString FFilter;
  int FFilterIndex = 1;
  UnicodeString FInitialDir;
  UnicodeString FTitle;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};

 private:
  std::unique_ptr<TStrings> FFiles;
};

// Differs from the open dialog only in the call that DoExecute makes.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  bool Execute() override { return DoExecute(true); }
};

// Open and save dialogs whose filter starts as the registered picture formats.
class TOpenPictureDialog : public TOpenDialog {
 public:
  explicit TOpenPictureDialog(TComponent* AOwner);
};

// Derives from the open picture dialog to get its filter, so it is not a TSaveDialog, and a cast
// to that class fails.
class TSavePictureDialog : public TOpenPictureDialog {
 public:
  explicit TSavePictureDialog(TComponent* AOwner) : TOpenPictureDialog(AOwner) {}
  bool Execute() override { return DoExecute(true); }
};

// The order is that of the colour flag table in the implementation.
enum TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = Set<TColorDialogOption>;

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  bool Execute() override;
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TColorDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TColorDialogOptions Value) { FOptions = Value; }
  // "ColorA=RRGGBB" (hexadecimal, the system's byte order) ... "ColorP=...".
  TStrings* GetCustomColors() const { return FCustomColors.get(); }

 private:
  TColor FColor = clBlack;
  TColorDialogOptions FOptions;
  // Sixteen named slots, read before the dialog shows and rewritten after OK. They stay in the
  // component, so custom colours last from one run to the next.
  std::unique_ptr<TStrings> FCustomColors;
};

// Indexes the device flags in TFontDialog::Execute, so the order matters.
enum TFontDialogDevice { fdScreen, fdPrinter, fdBoth };
// The order is that of the font flag table in the implementation.
enum TFontDialogOption {
  fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
  fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
  fdScalableOnly, fdApplyButton
};
using TFontDialogOptions = Set<TFontDialogOption>;
using TFDApplyEvent = std::function<void(TObject* Sender, HWND Wnd)>;

class TFontDialog : public TCommonDialog {
 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  bool Execute() override;
  TFont* GetFont() const { return FFont.get(); }
  // Copies the settings into the dialog's own font, so the caller keeps ownership of Value.
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TFontDialogDevice GetDevice() const { return FDevice; }
  void SetDevice(TFontDialogDevice Value) { FDevice = Value; }
  int GetMinFontSize() const { return FMinFontSize; }
  // The size limits count only with fdLimitSize, and are ignored when the maximum is below the
  // minimum.
  void SetMinFontSize(int Value) { FMinFontSize = Value; }
  int GetMaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(int Value) { FMaxFontSize = Value; }
  TFontDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TFontDialogOptions Value) { FOptions = Value; }
  // Gets the dialog's window while it is still open. Assigning a handler also asks for the Apply
  // button.
  TFDApplyEvent OnApply;

 private:
  TFontDialogDevice FDevice = fdScreen;
  int FMinFontSize = 0;
  int FMaxFontSize = 0;
  // With fdEffects set from the start, the chosen colour is taken over into the font; removing it
  // leaves the font's colour alone.
  TFontDialogOptions FOptions{fdEffects};
  std::unique_ptr<TFont> FFont;
};

// The order is that of the find flag table. Each message from the dialog rewrites the whole set,
// so options changed by the user show up here.
enum TFindOption {
  frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase,
  frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp
};
using TFindOptions = Set<TFindOption>;

// Modeless: Execute returns while the window is still open, and the results arrive later as
// events. The object must therefore live as long as the search goes on; destroying it also closes
// the window.
class TFindDialog : public TCommonDialog {
 public:
  explicit TFindDialog(TComponent* AOwner);
  ~TFindDialog() override;
  // Shows the dialog, or brings the open one to the top.
  bool Execute() override;
  void CloseDialog();
  UnicodeString GetFindText() const;
  void SetFindText(const UnicodeString& Value);
  TFindOptions GetOptions() const { return FOptions; }
  void SetOptions(TFindOptions Value) { FOptions = Value; }
  // The window's top-left corner; kept when it closes.
  TPoint GetPosition() const;
  void SetPosition(const TPoint& Value);
  // Fired for each Find Next, with the text and options already current.
  TNotifyEvent OnFind;
  TNotifyEvent OnReplace;

 protected:
  // The one step that differs between find and replace; Execute does all the rest around it.
  virtual HWND Show(FINDREPLACEW* Record);
  void Message(TMessage& Msg);

 private:
  TFindOptions FOptions{frDown};
  // Handed to the dialog by address and compared with the address in each message, so it must not
  // move while a dialog is open.
  FINDREPLACEW FRecord;
  // Edited by the dialog through pointers in the record. 255 characters fit beside the NUL.
  char16_t FFind[256] = {0};
  char16_t FReplace[256] = {0};
  // Receives the dialog's messages; created on the first Execute.
  HWND FOwnerWindow = nullptr;
  TPoint FPosition{-1, -1};
  // Lets the replace dialog reach the private replacement text.
  friend class TReplaceDialog;
};

// Adds only access to the replacement text and the other call; the buffer, the record and the
// messages are those of the base.
class TReplaceDialog : public TFindDialog {
 public:
  explicit TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner) {}
  UnicodeString GetReplaceText() const;
  void SetReplaceText(const UnicodeString& Value);

 protected:
  HWND Show(FINDREPLACEW* Record) override { return ReplaceTextW(Record); }
};

}  // namespace plat
