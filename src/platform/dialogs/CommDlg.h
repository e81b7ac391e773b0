#pragma once
// The common dialogs: open and save, colour, font, page setup, and the
// modeless find and replace dialog, as the system offers them (ANSI and wide entry points with
// their records, flags, hooks and notifications). Each is a window of our
// own over the real file system and the installed fonts.
//
// Tests answer them without a display: PushDialogAnswer queues the next
// dialog's answer (OK with values, or Cancel), or a function that drives the
// shown dialog by messages. The dialog code runs either way: the hook sees
// WM_INITDIALOG and the notifications, and OK goes through the same checks as
// a click. Headless with nothing queued, a dialog answers Cancel.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/system/UString.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"

namespace plat {

using UINT_PTR = std::uintptr_t;
// A hook sees the dialog's messages before the dialog does; a non-zero answer
// means it handled the message (the dialog then does nothing more with it).
using LPCCHOOKPROC = std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)>;
using LPOFNHOOKPROC = LPCCHOOKPROC;
using LPCFHOOKPROC = LPCCHOOKPROC;
using LPFRHOOKPROC = LPCCHOOKPROC;

// ---- Errors (CommDlgExtendedError) -----------------------------------------
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CFERR_NOFONTS = 0x2001;
constexpr DWORD CFERR_MAXLESSTHANMIN = 0x2002;
constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr DWORD FRERR_BUFFERLENGTHZERO = 0x4001;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
// The error of the last dialog call that failed (0 after a cancel or success).
DWORD CommDlgExtendedError();

// ---- Registered messages ------------------------------------------------------
constexpr const char16_t* FINDMSGSTRINGW = u"commdlg_FindReplace";
constexpr const char16_t* HELPMSGSTRINGW = u"commdlg_help";
// WM_INITDIALOG reaches hooks with lParam = the dialog's record.
constexpr LONG DWL_MSGRESULT = 0;
// A dialog procedure's answer to a notification (what DWL_MSGRESULT holds).
void SetDialogMsgResult(HWND dialog, LRESULT value);
LRESULT GetDialogMsgResult(HWND dialog);

// ---- Control identifiers inside the dialogs -------------------------------------
constexpr int IDHELP = 9;
constexpr int psh1 = 0x0400, psh2 = 0x0401, psh3 = 0x0402, psh15 = 0x040E;
constexpr int chx1 = 0x0410, chx2 = 0x0411;
constexpr int rad1 = 0x0420, rad2 = 0x0421;
constexpr int stc1 = 0x0440, stc2 = 0x0441, stc3 = 0x0442, stc5 = 0x0444;
constexpr int stc32 = 0x045F;  // the place of the standard controls in a template
constexpr int lst1 = 0x0460, lst2 = 0x0461, lst3 = 0x0462;
constexpr int cmb1 = 0x0470, cmb2 = 0x0471, cmb3 = 0x0472, cmb4 = 0x0473, cmb5 = 0x0474;
constexpr int edt1 = 0x0480, edt2 = 0x0481;
// The open and save dialogs' "up one level" button (ours).
constexpr int psh_UpFolder = 0x0A001;
// The colour dialog's boxes: hue, saturation, luminosity, red, green, blue,
// "add to custom colours" and "define custom colours"; the luminosity bar,
// the spectrum, the current colour, the basic and the custom swatches (a
// click at a swatch's place chooses it).
constexpr int COLOR_HUE = 703, COLOR_SAT = 704, COLOR_LUM = 705, COLOR_RED = 706, COLOR_GREEN = 707,
              COLOR_BLUE = 708, COLOR_ADD = 712, COLOR_MIX = 719;
constexpr int COLOR_LUMSCROLL = 702, COLOR_CURRENT = 709, COLOR_RAINBOW = 710, COLOR_BOX1 = 720,
              COLOR_CUSTOM1 = 721;

// ---- Open and save -------------------------------------------------------------------
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_NOLONGNAMES = 0x00040000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x00400000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;
constexpr DWORD OFN_EX_NOPLACESBAR = 0x00000001;
// Record sizes the callers pass: without and with the FlagsEx tail.
constexpr DWORD OPENFILENAME_SIZE_VERSION_400 = 76;
constexpr DWORD OPENFILENAME_SIZE_FULL = 88;

// The notifications of explorer-style dialogs (WM_NOTIFY to the hook's window).
constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_INITDONE = CDN_FIRST;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_SHAREVIOLATION = CDN_FIRST - 3;
constexpr UINT CDN_HELP = CDN_FIRST - 4;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;
// Messages to the visible dialog (the hook window's parent). wParam: buffer
// size in characters, lParam: the buffer. They answer the length the whole
// text needs (with its NUL) and copy only when it fits; negative when not open.
constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST;
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 1;
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 2;
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 4;
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 5;
constexpr UINT CDM_SETDEFEXT = CDM_FIRST + 6;

template <class C>
struct OPENFILENAMET {
  DWORD lStructSize = OPENFILENAME_SIZE_FULL;
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  const C* lpstrFilter = nullptr;  // pairs of texts, each ending in NUL, then a NUL
  C* lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  // 1-based; 0 means the first
  C* lpstrFile = nullptr;  // in: the first name; out: the chosen name(s)
  DWORD nMaxFile = 0;
  C* lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  const C* lpstrInitialDir = nullptr;
  const C* lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  const C* lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
  LPOFNHOOKPROC lpfnHook;
  const C* lpTemplateName = nullptr;
  void* pvReserved = nullptr;
  DWORD dwReserved = 0;
  DWORD FlagsEx = 0;
  // Ours: when set, receives the whole result as lpstrFile would hold it
  // (names NUL-separated), however long, besides lpstrFile (cut to nMaxFile
  // then, without the FNERR_BUFFERTOOSMALL failure).
  std::basic_string<C>* lpstrFileWhole = nullptr;
};
using OPENFILENAMEA = OPENFILENAMET<char>;
using OPENFILENAMEW = OPENFILENAMET<char16_t>;

// WM_NOTIFY: lParam points at a record that begins with an NMHDR (Messages.h).
// WM_NOTIFY of a file dialog: lpOFN is the caller's record (OPENFILENAMEA or
// OPENFILENAMEW, as the dialog was called).
struct OFNOTIFY {
  NMHDR hdr;
  void* lpOFN = nullptr;
  void* pszFile = nullptr;
};
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);

// ---- Colour ----------------------------------------------------------------------------
constexpr DWORD CC_RGBINIT = 0x0001;
constexpr DWORD CC_FULLOPEN = 0x0002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;
constexpr DWORD CC_SHOWHELP = 0x0008;
constexpr DWORD CC_ENABLEHOOK = 0x0010;
constexpr DWORD CC_ENABLETEMPLATE = 0x0020;
constexpr DWORD CC_ENABLETEMPLATEHANDLE = 0x0040;
constexpr DWORD CC_SOLIDCOLOR = 0x0080;
constexpr DWORD CC_ANYCOLOR = 0x0100;
template <class C>
struct CHOOSECOLORT {
  DWORD lStructSize = 36;
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  COLORREF rgbResult = 0;
  COLORREF* lpCustColors = nullptr;  // 16 colours, read and written back
  DWORD Flags = 0;
  LPARAM lCustData = 0;
  LPCCHOOKPROC lpfnHook;
  const C* lpTemplateName = nullptr;
};
using CHOOSECOLORA = CHOOSECOLORT<char>;
using CHOOSECOLORW = CHOOSECOLORT<char16_t>;
BOOL ChooseColorA(CHOOSECOLORA* cc);
// Hue (0 .. 239), luminosity and saturation (0 .. 240) of a colour, as the
// colour dialog's boxes show them, and back; a grey has hue 160.
void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* lum, WORD* sat);
COLORREF ColorHLSToRGB(WORD hue, WORD lum, WORD sat);
BOOL ChooseColorW(CHOOSECOLORW* cc);

// ---- Font ----------------------------------------------------------------------------------
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = 0x00000003;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
constexpr DWORD CF_ENABLETEMPLATEHANDLE = 0x00000020;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_USESTYLE = 0x00000080;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_APPLY = 0x00000200;
constexpr DWORD CF_ANSIONLY = 0x00000400;
constexpr DWORD CF_SCRIPTSONLY = CF_ANSIONLY;
constexpr DWORD CF_NOVECTORFONTS = 0x00000800;
constexpr DWORD CF_NOOEMFONTS = CF_NOVECTORFONTS;
constexpr DWORD CF_NOSIMULATIONS = 0x00001000;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_WYSIWYG = 0x00008000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;
constexpr DWORD CF_TTONLY = 0x00040000;
constexpr DWORD CF_NOFACESEL = 0x00080000;
constexpr DWORD CF_NOSTYLESEL = 0x00100000;
constexpr DWORD CF_NOSIZESEL = 0x00200000;
constexpr DWORD CF_SELECTSCRIPT = 0x00400000;
constexpr DWORD CF_NOSCRIPTSEL = 0x00800000;
constexpr WORD SCREEN_FONTTYPE = 0x2000;
constexpr WORD PRINTER_FONTTYPE = 0x4000;
constexpr WORD BOLD_FONTTYPE = 0x0100;
constexpr WORD ITALIC_FONTTYPE = 0x0200;
constexpr WORD REGULAR_FONTTYPE = 0x0400;
// To the font dialog: lParam a LOGFONTA or LOGFONTW (as the dialog was
// called) that receives the font now chosen.
constexpr UINT WM_CHOOSEFONT_GETLOGFONT = WM_USER + 1;

// The ANSI logical font: the face name as text in the system code page.
struct LOGFONTA {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
  BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
  BYTE lfQuality = DEFAULT_QUALITY;
  BYTE lfPitchAndFamily = DEFAULT_PITCH;
  char lfFaceName[LF_FACESIZE] = {0};
};
// Conversions between the two layouts; the face name is cut at a character
// boundary to fit.
LOGFONTA LogFontToAnsi(const LOGFONTW& lf);
LOGFONTW LogFontToWide(const LOGFONTA& lf);

template <class C, class LF>
struct CHOOSEFONTT {
  DWORD lStructSize = 60;
  HWND hwndOwner = nullptr;
  HDC hDC = nullptr;
  LF* lpLogFont = nullptr;
  INT iPointSize = 0;  // tenths of a point, out
  DWORD Flags = 0;
  COLORREF rgbColors = 0;  // with CF_EFFECTS
  LPARAM lCustData = 0;
  LPCFHOOKPROC lpfnHook;
  const C* lpTemplateName = nullptr;
  HINSTANCE hInstance = nullptr;
  C* lpszStyle = nullptr;
  WORD nFontType = 0;
  INT nSizeMin = 0;  // points, with CF_LIMITSIZE
  INT nSizeMax = 0;
};
using CHOOSEFONTA = CHOOSEFONTT<char, LOGFONTA>;
using CHOOSEFONTW = CHOOSEFONTT<char16_t, LOGFONTW>;
BOOL ChooseFontA(CHOOSEFONTA* cf);
BOOL ChooseFontW(CHOOSEFONTW* cf);

// ---- Find and replace ------------------------------------------------------------------
constexpr DWORD FR_DOWN = 0x00000001;
constexpr DWORD FR_WHOLEWORD = 0x00000002;
constexpr DWORD FR_MATCHCASE = 0x00000004;
constexpr DWORD FR_FINDNEXT = 0x00000008;
constexpr DWORD FR_REPLACE = 0x00000010;
constexpr DWORD FR_REPLACEALL = 0x00000020;
constexpr DWORD FR_DIALOGTERM = 0x00000040;
constexpr DWORD FR_SHOWHELP = 0x00000080;
constexpr DWORD FR_ENABLEHOOK = 0x00000100;
constexpr DWORD FR_ENABLETEMPLATE = 0x00000200;
constexpr DWORD FR_NOUPDOWN = 0x00000400;
constexpr DWORD FR_NOMATCHCASE = 0x00000800;
constexpr DWORD FR_NOWHOLEWORD = 0x00001000;
constexpr DWORD FR_ENABLETEMPLATEHANDLE = 0x00002000;
constexpr DWORD FR_HIDEUPDOWN = 0x00004000;
constexpr DWORD FR_HIDEMATCHCASE = 0x00008000;
constexpr DWORD FR_HIDEWHOLEWORD = 0x00010000;
template <class C>
struct FINDREPLACET {
  DWORD lStructSize = 40;
  HWND hwndOwner = nullptr;  // receives "commdlg_FindReplace" with lParam = this record
  HINSTANCE hInstance = nullptr;
  DWORD Flags = 0;
  C* lpstrFindWhat = nullptr;
  C* lpstrReplaceWith = nullptr;
  WORD wFindWhatLen = 0;  // buffer sizes in characters, NUL included
  WORD wReplaceWithLen = 0;
  LPARAM lCustData = 0;
  LPFRHOOKPROC lpfnHook;
  const C* lpTemplateName = nullptr;
};
using FINDREPLACEA = FINDREPLACET<char>;
using FINDREPLACEW = FINDREPLACET<char16_t>;
// Modeless: the window is made and shown and the call returns it (null on
// failure). The record must live as long as the window.
HWND FindTextA(FINDREPLACEA* fr);
HWND FindTextW(FINDREPLACEW* fr);
HWND ReplaceTextA(FINDREPLACEA* fr);
HWND ReplaceTextW(FINDREPLACEW* fr);

// ---- Page setup ---------------------------------------------------------------------------
constexpr DWORD PSD_MINMARGINS = 0x00000001;
constexpr DWORD PSD_MARGINS = 0x00000002;
constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
constexpr DWORD PSD_DISABLEMARGINS = 0x00000010;
constexpr DWORD PSD_DISABLEPRINTER = 0x00000020;
constexpr DWORD PSD_DISABLEORIENTATION = 0x00000100;
constexpr DWORD PSD_DISABLEPAPER = 0x00000200;
constexpr DWORD PSD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PSD_ENABLEPAGESETUPHOOK = 0x00002000;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATE = 0x00008000;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATEHANDLE = 0x00020000;
constexpr DWORD PSD_ENABLEPAGEPAINTHOOK = 0x00040000;
constexpr DWORD PSD_DISABLEPAGEPAINTING = 0x00080000;

// The names of a printer in one movable block: the record, then the texts,
// each at its offset in characters from the block's start.
struct DEVNAMES {
  WORD wDriverOffset = 0;
  WORD wDeviceOffset = 0;
  WORD wOutputOffset = 0;
  WORD wDefault = 0;
};
constexpr WORD DN_DEFAULTPRN = 0x0001;
// A new movable block of names (the caller frees it), and the names of one;
// false for a block too small for its offsets or without its NULs.
HGLOBAL MakeDevNames(const UnicodeString& Driver, const UnicodeString& Device, const UnicodeString& Port,
                     bool IsDefault = false);
bool ReadDevNames(HGLOBAL Block, UnicodeString& Driver, UnicodeString& Device, UnicodeString& Port);

using LPPAGESETUPHOOK = LPCCHOOKPROC;
using LPPAGEPAINTHOOK = LPCCHOOKPROC;
// The page-setup record. hDevMode (a DEVMODEW block) and hDevNames come in
// optional and go out as movable blocks the caller frees (a block that
// comes in is written in place when it is large enough, else replaced);
// margins are in the unit the flags name (hundredths of a millimetre, else
// thousandths of an inch with PSD_INTHOUSANDTHSOFINCHES; millimetres when
// neither), turned with the paper.
struct PAGESETUPDLGW {
  DWORD lStructSize = 84;
  HWND hwndOwner = nullptr;
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
  DWORD Flags = 0;
  POINT ptPaperSize;
  RECT rtMinMargin;
  RECT rtMargin;
  HINSTANCE hInstance = nullptr;
  LPARAM lCustData = 0;
  LPPAGESETUPHOOK lpfnPageSetupHook;
  LPPAGEPAINTHOOK lpfnPagePaintHook;
  const char16_t* lpPageSetupTemplateName = nullptr;
  HGLOBAL hPageSetupTemplate = nullptr;
};
// The printer is the one hDevNames names, else the one of hDevMode, else the
// first installed; FALSE with PDERR_NODEFAULTPRN when none is installed and
// PDERR_PRINTERNOTFOUND for a name no printer has. OK refuses margins that
// are negative, below the minimum (PSD_MINMARGINS) or leave no room on the
// paper.
BOOL PageSetupDlgW(PAGESETUPDLGW* psd);

// The controls of the page-setup and printer-properties dialogs.
constexpr int idPaperList = cmb2, idSourceList = cmb3, idPrinterList = cmb1;
constexpr int idPortrait = rad1, idLandscape = rad2;
constexpr int idMarginLeft = edt1, idMarginTop = edt2, idMarginRight = edt1 + 2, idMarginBottom = edt1 + 3;

// ---- Scripted answers ------------------------------------------------------------------
enum class DialogKind {
  Any, Open, Save, Color, Font, Find, Replace, InsertObject, PasteSpecial, ObjectProperties, ChangeIcon, PageSetup,
  PrinterProperties
};
struct DialogAnswer {
  DialogKind Kind = DialogKind::Any;  // the dialog it is meant for; Any: whichever comes
  bool Ok = true;                     // false: Cancel
  // Open and save: full paths (several for a multiple selection) and the
  // filter chosen (0: keep).
  std::vector<UnicodeString> Files;
  int FilterIndex = 0;
  // Colour: the colour chosen; custom colours as the user left them.
  std::optional<COLORREF> Color;
  std::optional<std::vector<COLORREF>> CustomColors;
  // Font: the font and effects colour chosen.
  std::optional<LOGFONTW> Font;
  std::optional<COLORREF> FontColor;
  // Find and replace: texts and flags typed in, and the button pressed
  // (FR_FINDNEXT, FR_REPLACE or FR_REPLACEALL; 0 closes the dialog).
  std::optional<UnicodeString> FindWhat;
  std::optional<UnicodeString> ReplaceWith;
  std::optional<DWORD> FindFlags;
  DWORD FindButton = FR_FINDNEXT;
  // Page setup and printer properties: the printer (page setup), paper
  // code, orientation (DMORIENT_*) and paper source (DMBIN_*) chosen, and
  // the margins typed (page setup, in the record's unit).
  std::optional<UnicodeString> Printer;
  std::optional<short> Paper;
  std::optional<short> Orientation;
  std::optional<short> Source;
  std::optional<RECT> Margins;
  // When set, runs instead of the values once the dialog is shown and
  // initialised; it drives the dialog window by messages. A modal dialog
  // still open when it returns is cancelled.
  std::function<void(HWND dialog)> Drive;
};
void PushDialogAnswer(DialogAnswer answer);
void ClearDialogAnswers();
int PendingDialogAnswers();
// What each dialog call was asked to show, in order (tests).
struct DialogCall {
  DialogKind Kind = DialogKind::Any;
  HWND Window = nullptr;   // the visible dialog while it lived
  UnicodeString Title;
  bool Answered = false;   // a queued answer was used
  bool Ok = false;
  DWORD Flags = 0;         // the record's flags as the call gave them
  // File dialogs: the filter text up to and including its closing NULs, the
  // folder shown first and the file buffer's size.
  UnicodeString Filter;
  UnicodeString Folder;
  DWORD MaxFile = 0;
};
const std::vector<DialogCall>& DialogCalls();
void ClearDialogCalls();

// The visible dialog that a hook window belongs to (itself for dialogs
// without an explorer-style child).
HWND GetDialogFrame(HWND hookWindow);

}  // namespace plat
