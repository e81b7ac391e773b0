#pragma once
// Common-dialog components: open, save, colour, font and the modeless find
// dialog, each run through the system's dialog entry points with hooks that
// centre the dialog and subclass its window to the component.
//
// Texts the dialogs exchange are ANSI strings in the system code page, except
// the chosen file names (FileName, Files), which stay UTF-16 so that a path
// comes back exactly as the file system names it, however long.

#include <memory>

#include "platform/classes/Classes.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/graphics/Graphics.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Windows.h"

namespace velt {

using plat::HWND;
using plat::TMessage;
using plat::TNotifyEvent;
using plat::TObject;
using plat::UnicodeString;
using plat::AnsiString;

// Runs at library start-up: registers "commdlg_help" and
// "commdlg_FindReplace" and the find dialog's window-property atom.
// Later calls do nothing until FinalizeVeltDialogs.
void InitializeVeltDialogs();
void FinalizeVeltDialogs();
// The registered message numbers (0 before start-up).
plat::UINT HelpMsg();
plat::UINT FindMsg();
// The atom naming the find dialog's window property (0 before start-up).
plat::ATOM WndProcPtrAtom();
// When set, a file dialog without an initial folder starts in the current one.
extern bool ForceCurrentDirectory;

class TCustomDialog : public plat::TComponent {
 public:
  explicit TCustomDialog(plat::TComponent* AOwner);
  ~TCustomDialog() override;

  // True when the user confirmed (the find dialog: when its window exists).
  virtual bool Execute() = 0;

  bool GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value) { FCtl3D = Value; }
  int GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  // The live dialog window (the hook's window), null when none.
  HWND GetHandle() const { return FHandle; }

  TNotifyEvent OnClose;
  TNotifyEvent OnShow;

  // The dialog window's messages after subclassing. Handlers that do not
  // answer a message leave it to DefaultHandler.
  virtual void WndProc(TMessage& Message);
  // "commdlg_help" with a HelpContext: handled (true). Otherwise false.
  virtual bool MessageHook(TMessage& Msg);
  virtual void DefaultHandler(TMessage& Message);

 protected:
  // Runs a dialog entry over the application: the active window is kept and
  // made active again afterwards; this component is noted as the dialog being
  // created for the hook.
  virtual bool TaskModalDialog(const std::function<plat::BOOL()>& DialogFunc);
  void MainWndProc(TMessage& Message);
  virtual void DoShow();
  virtual void DoClose();
  void WMInitDialog(TMessage& Message);
  void WMDestroy(TMessage& Message);
  void WMNCDestroy(TMessage& Message);
  // The window that owns dialogs run for this component.
  HWND OwnerWindow() const;

  bool FCtl3D = true;
  plat::WNDPROC FDefWndProc;
  int FHelpContext = 0;
  HWND FHandle = nullptr;
  plat::WNDPROC FObjectInstance;
  const char* FTemplate = nullptr;

  friend plat::UINT_PTR DialogHookProc(HWND, plat::UINT, plat::WPARAM, plat::LPARAM);
  friend plat::UINT_PTR ExplorerHookProc(HWND, plat::UINT, plat::WPARAM, plat::LPARAM);
  friend void SubclassToCreationControl(HWND Wnd, plat::UINT Msg, plat::WPARAM WParam, plat::LPARAM LParam);
};

enum TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = plat::Set<TOpenOption>;
enum TOpenOptionEx { ofExNoPlacesBar };
using TOpenOptionsEx = plat::Set<TOpenOptionEx>;
enum TFileEditStyle { fsEdit, fsComboBox };
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TVeltOpenDialog : public TCustomDialog {
 public:
  explicit TVeltOpenDialog(plat::TComponent* AOwner);
  ~TVeltOpenDialog() override;
  bool Execute() override;

  const AnsiString& GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const AnsiString& Value) { FDefaultExt = Value; }
  // While the dialog is open, the path the user has chosen so far.
  UnicodeString GetFileName() const;
  void SetFileName(const UnicodeString& Value) { FFileName = Value; }
  const AnsiString& GetFilter() const { return FFilter; }
  void SetFilter(const AnsiString& Value) { FFilter = Value; }
  // While the dialog is open, the filter the user has chosen (1-based).
  int GetFilterIndex() const;
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  const AnsiString& GetInitialDir() const { return FInitialDir; }
  // Drops one trailing "/" (the root "/" stays).
  void SetInitialDir(const AnsiString& Value);
  TOpenOptions GetOptions() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  TOpenOptionsEx GetOptionsEx() const { return FOptionsEx; }
  void SetOptionsEx(TOpenOptionsEx Value) { FOptionsEx = Value; }
  const AnsiString& GetTitle() const { return FTitle; }
  void SetTitle(const AnsiString& Value) { FTitle = Value; }
  // The chosen files, full paths.
  plat::TStrings* GetFiles() const { return FFiles.get(); }
  plat::TStrings* GetHistoryList() const { return FHistoryList.get(); }
  void SetHistoryList(plat::TStrings* Value);
  TFileEditStyle GetFileEditStyle() const { return FFileEditStyle; }
  void SetFileEditStyle(TFileEditStyle Value) { FFileEditStyle = Value; }
  // While open: the rectangle of the template's stc32 area in the dialog
  // (old-style: the client rectangle); otherwise empty.
  virtual plat::TRect GetStaticRect();

  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnTypeChange;
  TCloseQueryEvent OnCanClose;

  void WndProc(TMessage& Message) override;

 protected:
  bool DoExecute(bool Save);
  virtual bool DoCanClose();
  virtual void DoSelectionChange();
  virtual void DoFolderChange();
  virtual void DoTypeChange();
  // Splits the dialog's answer into FileName and Files.
  void GetFileNames(const plat::OPENFILENAMEW& OpenFileName);
  bool Explorer() const;

  std::unique_ptr<plat::TStrings> FHistoryList;
  TOpenOptions FOptions;
  AnsiString FFilter;
  int FFilterIndex = 1;
  int FCurrentFilterIndex = 1;
  AnsiString FInitialDir;
  AnsiString FTitle;
  AnsiString FDefaultExt;
  UnicodeString FFileName;
  std::unique_ptr<plat::TStrings> FFiles;
  TOpenOptionsEx FOptionsEx;
  TFileEditStyle FFileEditStyle = fsEdit;
  plat::OPENFILENAMEW* FRunning = nullptr;  // the record while the dialog runs
};

class TVeltSaveDialog : public TVeltOpenDialog {
 public:
  explicit TVeltSaveDialog(plat::TComponent* AOwner) : TVeltOpenDialog(AOwner) {}
  bool Execute() override;
};

enum TVeltColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TVeltColorDialogOptions = plat::Set<TVeltColorDialogOption>;

class TVeltColorDialog : public TCustomDialog {
 public:
  explicit TVeltColorDialog(plat::TComponent* AOwner);
  ~TVeltColorDialog() override;
  bool Execute() override;
  plat::TColor GetColor() const { return FColor; }
  void SetColor(plat::TColor Value) { FColor = Value; }
  // Lines "ColorA=xxxxxx" ... "ColorP=xxxxxx": the 16 custom colours.
  plat::TStrings* GetCustomColors() const { return FCustomColors.get(); }
  void SetCustomColors(plat::TStrings* Value);
  TVeltColorDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TVeltColorDialogOptions Value) { FOptions = Value; }

 private:
  plat::TColor FColor = plat::clBlack;
  TVeltColorDialogOptions FOptions;
  std::unique_ptr<plat::TStrings> FCustomColors;
};

enum TVeltFontDialogDevice { fdScreen, fdPrinter, fdBoth };
enum TVeltFontDialogOption {
  fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
  fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
  fdScalableOnly, fdApplyButton
};
using TVeltFontDialogOptions = plat::Set<TVeltFontDialogOption>;
using TFDApplyEvent = std::function<void(TObject* Sender, HWND Wnd)>;

class TVeltFontDialog : public TCustomDialog {
 public:
  explicit TVeltFontDialog(plat::TComponent* AOwner);
  ~TVeltFontDialog() override;
  bool Execute() override;
  plat::TFont* GetFont() const { return FFont.get(); }
  void SetFont(plat::TFont* Value) { FFont->Assign(Value); }
  TVeltFontDialogDevice GetDevice() const { return FDevice; }
  void SetDevice(TVeltFontDialogDevice Value) { FDevice = Value; }
  int GetMinFontSize() const { return FMinFontSize; }
  void SetMinFontSize(int Value) { FMinFontSize = Value; }
  int GetMaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(int Value) { FMaxFontSize = Value; }
  TVeltFontDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TVeltFontDialogOptions Value) { FOptions = Value; }
  // Fires OnApply.
  virtual void Apply(HWND Wnd);
  TFDApplyEvent OnApply;

  void WndProc(TMessage& Message) override;

 private:
  void DoApply(HWND Wnd);
  void UpdateFromLogFont(const plat::LOGFONTA& LogFont);
  friend plat::UINT_PTR FontDialogHookProc(HWND, plat::UINT, plat::WPARAM, plat::LPARAM);

  std::unique_ptr<plat::TFont> FFont;
  TVeltFontDialogDevice FDevice = fdScreen;
  TVeltFontDialogOptions FOptions{fdEffects};
  int FMinFontSize = 0;
  int FMaxFontSize = 0;
  bool FFontCharsetModified = false;
  bool FFontColorModified = false;
};

enum TFindOption {
  frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase,
  frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp
};
using TFindOptions = plat::Set<TFindOption>;

class TVeltFindDialog;

// The hidden owner of a find dialog: what it does not answer itself goes to
// the find dialog's MessageHook.
class TRedirectorWindow : public plat::TWinControl {
 public:
  explicit TRedirectorWindow(plat::TComponent* AOwner) : plat::TWinControl(AOwner) {}
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;

 private:
  TVeltFindDialog* FFindReplaceDialog = nullptr;
  HWND FFormHandle = nullptr;
  friend class TVeltFindDialog;
};

class TVeltFindDialog : public TCustomDialog {
 public:
  explicit TVeltFindDialog(plat::TComponent* AOwner);
  ~TVeltFindDialog() override;
  bool Execute() override;
  // Posts WM_CLOSE to the live window.
  void CloseDialog();

  // Up to 255 bytes are kept (cut on a character boundary). The dialog
  // itself keeps its texts in UTF-16: the ANSI forms convert.
  AnsiString GetFindText() const;
  void SetFindText(const AnsiString& Value);
  AnsiString GetReplaceText() const;
  void SetReplaceText(const AnsiString& Value);
  // The texts as the user typed them, up to 255 UTF-16 code units (a
  // surrogate pair is kept whole).
  plat::UnicodeString GetFindTextW() const { return plat::UnicodeString(FFindText); }
  void SetFindTextW(const plat::UnicodeString& Value);
  TFindOptions GetOptions() const { return FOptions; }
  void SetOptions(TFindOptions Value) { FOptions = Value; }
  // While the window exists its top-left corner; (-1, -1): placed by the system.
  plat::TPoint GetPosition() const;
  void SetPosition(const plat::TPoint& Value);
  int GetLeft() const { return GetPosition().X; }
  void SetLeft(int Value) { SetPosition(plat::TPoint(Value, GetTop())); }
  int GetTop() const { return GetPosition().Y; }
  void SetTop(int Value) { SetPosition(plat::TPoint(GetLeft(), Value)); }
  HWND GetFindHandle() const { return FFindHandle; }

  TNotifyEvent OnFind;
  TNotifyEvent OnReplace;

  bool MessageHook(TMessage& Msg) override;

 protected:
  virtual void Find();
  virtual void Replace();
  // The dialog entry: FindTextW here, so that no typed character is lost.
  std::function<HWND(plat::FINDREPLACEW*)> FFindReplaceFunc;

 private:
  friend plat::UINT_PTR FindHookProc(HWND, plat::UINT, plat::WPARAM, plat::LPARAM);
  TFindOptions FOptions{frDown};
  plat::TPoint FPosition{-1, -1};
  TRedirectorWindow* FRedirector = nullptr;
  HWND FFindHandle = nullptr;
  plat::FINDREPLACEW FFindReplace;
  char16_t FFindText[256] = {0};
  char16_t FReplaceText[256] = {0};
  plat::UnicodeString FTemplateW;
};

}  // namespace velt
