#pragma once
// The rich edit control's messages, notifications, flags and records, with
// the values and layouts the window system gives them, so code written
// against the system control reads the same. The messages, styles and
// notifications it shares with the plain edit control are in
// stdctrls/ControlMessages.h. The engine behind them is
// RichDocument (text and formats), RichStream (RTF and plain text) and
// RichLayout (layout, painting, format range).

#include <cstddef>
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "platform/dialogs/CommDlg.h"  // FR_ flags and NMHDR
#include "platform/stdctrls/ControlMessages.h"

namespace plat {

using LCID = DWORD;
using DWORD_PTR = std::uintptr_t;
using LPBYTE = BYTE*;

// ---- rich edit messages (WM_USER + n) --------------------------------------------
enum : UINT {
  EM_SCROLLCARET_RE = 0x0400 + 49,  // the number the platform header gives EM_SCROLLCARET
  EM_CANPASTE = 0x0400 + 50, EM_DISPLAYBAND = 0x0400 + 51, EM_EXGETSEL = 0x0400 + 52,
  EM_EXLIMITTEXT = 0x0400 + 53, EM_EXLINEFROMCHAR = 0x0400 + 54, EM_EXSETSEL = 0x0400 + 55,
  EM_FINDTEXT = 0x0400 + 56, EM_FORMATRANGE = 0x0400 + 57, EM_GETCHARFORMAT = 0x0400 + 58,
  EM_GETEVENTMASK = 0x0400 + 59, EM_GETOLEINTERFACE = 0x0400 + 60, EM_GETPARAFORMAT = 0x0400 + 61,
  EM_GETSELTEXT = 0x0400 + 62, EM_HIDESELECTION = 0x0400 + 63, EM_PASTESPECIAL = 0x0400 + 64,
  EM_REQUESTRESIZE = 0x0400 + 65, EM_SELECTIONTYPE = 0x0400 + 66, EM_SETBKGNDCOLOR = 0x0400 + 67,
  EM_SETCHARFORMAT = 0x0400 + 68, EM_SETEVENTMASK = 0x0400 + 69, EM_SETOLECALLBACK = 0x0400 + 70,
  EM_SETPARAFORMAT = 0x0400 + 71, EM_SETTARGETDEVICE = 0x0400 + 72, EM_STREAMIN = 0x0400 + 73,
  EM_STREAMOUT = 0x0400 + 74, EM_GETTEXTRANGE = 0x0400 + 75, EM_FINDWORDBREAK = 0x0400 + 76,
  EM_SETOPTIONS = 0x0400 + 77, EM_GETOPTIONS = 0x0400 + 78, EM_FINDTEXTEX = 0x0400 + 79,
  EM_SETUNDOLIMIT = 0x0400 + 82, EM_REDO = 0x0400 + 84, EM_CANREDO = 0x0400 + 85,
  EM_GETUNDONAME = 0x0400 + 86, EM_GETREDONAME = 0x0400 + 87, EM_STOPGROUPTYPING = 0x0400 + 88,
  EM_SETTEXTMODE = 0x0400 + 89, EM_GETTEXTMODE = 0x0400 + 90, EM_AUTOURLDETECT = 0x0400 + 91,
  EM_GETAUTOURLDETECT = 0x0400 + 92, EM_GETTEXTEX = 0x0400 + 94, EM_GETTEXTLENGTHEX = 0x0400 + 95,
  EM_SHOWSCROLLBAR = 0x0400 + 96, EM_SETTEXTEX = 0x0400 + 97, EM_SETLANGOPTIONS = 0x0400 + 120,
  EM_GETLANGOPTIONS = 0x0400 + 121, EM_FINDTEXTW = 0x0400 + 123, EM_FINDTEXTEXW = 0x0400 + 124
};
// This module's own: every match of a text in a range replaced in one edit
// (one undo step). wParam: FR_DOWN, FR_MATCHCASE, FR_WHOLEWORD; lParam: a
// REPLACEALLW. Answers the number of replacements.
enum : UINT { EM_REPLACEALL_RE = 0x0400 + 0x1F0 };

// ---- notifications --------------------------------------------------------------
enum : UINT {
  EN_MSGFILTER = 0x0700, EN_REQUESTRESIZE = 0x0701, EN_SELCHANGE = 0x0702,
  EN_DROPFILES = 0x0703, EN_PROTECTED = 0x0704, EN_CORRECTTEXT = 0x0705, EN_STOPNOUNDO = 0x0706,
  EN_IMECHANGE = 0x0707, EN_SAVECLIPBOARD = 0x0708, EN_OLEOPFAILED = 0x0709, EN_LINK = 0x070B
};
enum : DWORD {
  ENM_NONE = 0, ENM_CHANGE = 0x1, ENM_UPDATE = 0x2, ENM_SCROLL = 0x4, ENM_KEYEVENTS = 0x10000,
  ENM_MOUSEEVENTS = 0x20000, ENM_REQUESTRESIZE = 0x40000, ENM_SELCHANGE = 0x80000,
  ENM_DROPFILES = 0x100000, ENM_PROTECTED = 0x200000, ENM_LINK = 0x4000000
};

// ---- window styles of the control ----------------------------------------------------
enum : DWORD { ES_DISABLENOSCROLL = 0x2000, ES_SAVESEL = 0x8000, ES_SELECTIONBAR = 0x01000000 };

// ---- character formats --------------------------------------------------------------
enum : DWORD {
  CFM_BOLD = 0x1, CFM_ITALIC = 0x2, CFM_UNDERLINE = 0x4, CFM_STRIKEOUT = 0x8, CFM_PROTECTED = 0x10,
  CFM_LINK = 0x20, CFM_SMALLCAPS = 0x40, CFM_ALLCAPS = 0x80, CFM_HIDDEN = 0x100, CFM_OUTLINE = 0x200,
  CFM_SHADOW = 0x400, CFM_EMBOSS = 0x800, CFM_IMPRINT = 0x1000, CFM_DISABLED = 0x2000,
  CFM_REVISED = 0x4000, CFM_REVAUTHOR = 0x8000, CFM_SUBSCRIPT = 0x10000, CFM_SUPERSCRIPT = 0x20000,
  CFM_ANIMATION = 0x40000, CFM_STYLE = 0x80000, CFM_KERNING = 0x100000, CFM_SPACING = 0x200000,
  CFM_WEIGHT = 0x400000, CFM_UNDERLINETYPE = 0x800000, CFM_LCID = 0x2000000, CFM_BACKCOLOR = 0x4000000,
  CFM_CHARSET = 0x8000000, CFM_OFFSET = 0x10000000, CFM_FACE = 0x20000000, CFM_COLOR = 0x40000000,
  CFM_SIZE = 0x80000000, CFM_ALL2 = 0xFEFFFFFF
};
// The masks whose bits are effect bits of the same value.
constexpr DWORD CFM_EFFECTS2 = 0x3FFFF | CFM_COLOR | CFM_BACKCOLOR;
enum : DWORD {
  CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4, CFE_STRIKEOUT = 0x8, CFE_PROTECTED = 0x10,
  CFE_LINK = 0x20, CFE_HIDDEN = 0x100, CFE_DISABLED = 0x2000, CFE_SUBSCRIPT = 0x10000,
  CFE_SUPERSCRIPT = 0x20000, CFE_AUTOBACKCOLOR = 0x4000000, CFE_AUTOCOLOR = 0x40000000
};
enum : BYTE {
  CFU_UNDERLINENONE = 0, CFU_UNDERLINE = 1, CFU_UNDERLINEWORD = 2, CFU_UNDERLINEDOUBLE = 3,
  CFU_UNDERLINEDOTTED = 4, CFU_UNDERLINEWAVE = 5
};
enum : WPARAM { SCF_DEFAULT = 0, SCF_SELECTION = 1, SCF_WORD = 2, SCF_ALL = 4 };

// CHARFORMAT2 in its ANSI layout (face name in the ANSI code page, 84 bytes)
// and its wide layout (116 bytes). The control tells them apart by cbSize;
// the first 60 (ANSI) or 92 (wide) bytes are the older CHARFORMAT.
struct CHARFORMAT2A {
  UINT cbSize = sizeof(CHARFORMAT2A);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;
  LONG yOffset = 0;
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  char szFaceName[LF_FACESIZE] = {};
  WORD wWeight = 0;
  SHORT sSpacing = 0;
  COLORREF crBackColor = 0;
  LCID lcid = 0;
  DWORD dwReserved = 0;
  SHORT sStyle = 0;
  WORD wKerning = 0;
  BYTE bUnderlineType = 0;
  BYTE bAnimation = 0;
  BYTE bRevAuthor = 0;
  BYTE bReserved1 = 0;
};
struct CHARFORMAT2W {
  UINT cbSize = sizeof(CHARFORMAT2W);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;
  LONG yOffset = 0;
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  WCHAR szFaceName[LF_FACESIZE] = {};
  WORD wWeight = 0;
  SHORT sSpacing = 0;
  COLORREF crBackColor = 0;
  LCID lcid = 0;
  DWORD dwReserved = 0;
  SHORT sStyle = 0;
  WORD wKerning = 0;
  BYTE bUnderlineType = 0;
  BYTE bAnimation = 0;
  BYTE bRevAuthor = 0;
  BYTE bReserved1 = 0;
};
static_assert(sizeof(CHARFORMAT2A) == 84 && sizeof(CHARFORMAT2W) == 116);
constexpr UINT kCharFormatASize = 60;  // CHARFORMATA
constexpr UINT kCharFormatWSize = 92;  // CHARFORMATW

// ---- paragraph formats ------------------------------------------------------------
constexpr int MAX_TAB_STOPS = 32;
enum : DWORD {
  PFM_STARTINDENT = 0x1, PFM_RIGHTINDENT = 0x2, PFM_OFFSET = 0x4, PFM_ALIGNMENT = 0x8,
  PFM_TABSTOPS = 0x10, PFM_NUMBERING = 0x20, PFM_SPACEBEFORE = 0x40, PFM_SPACEAFTER = 0x80,
  PFM_LINESPACING = 0x100, PFM_STYLE = 0x400, PFM_BORDER = 0x800, PFM_SHADING = 0x1000,
  PFM_NUMBERINGSTYLE = 0x2000, PFM_NUMBERINGTAB = 0x4000, PFM_NUMBERINGSTART = 0x8000,
  PFM_RTLPARA = 0x10000, PFM_KEEP = 0x20000, PFM_KEEPNEXT = 0x40000, PFM_PAGEBREAKBEFORE = 0x80000,
  PFM_NOLINENUMBER = 0x100000, PFM_NOWIDOWCONTROL = 0x200000, PFM_DONOTHYPHEN = 0x400000,
  PFM_SIDEBYSIDE = 0x800000, PFM_TABLE = 0x40000000, PFM_OFFSETINDENT = 0x80000000,
  PFM_ALL2 = 0xC0FFFDFF
};
// Paragraph effect bits: PFE_x == PFM_x >> 16, and the table flags.
enum : WORD { PFE_RTLPARA = 0x1, PFE_TABLE = 0x4000, PFE_TABLECELLEND = 0x8000 };
constexpr WORD kParaTableBits = 0xC000;
enum : WORD { PFA_LEFT = 1, PFA_RIGHT = 2, PFA_CENTER = 3, PFA_JUSTIFY = 4 };
enum : WORD { PFN_BULLET = 1, PFN_ARABIC = 2, PFN_LCLETTER = 3, PFN_UCLETTER = 4, PFN_LCROMAN = 5, PFN_UCROMAN = 6 };
enum : WORD { PFNS_PAREN = 0x000, PFNS_PARENS = 0x100, PFNS_PERIOD = 0x200, PFNS_PLAIN = 0x300 };

struct PARAFORMAT2 {
  UINT cbSize = sizeof(PARAFORMAT2);
  DWORD dwMask = 0;
  WORD wNumbering = 0;
  WORD wEffects = 0;  // wReserved in the first paragraph format: the table flags
  LONG dxStartIndent = 0;
  LONG dxRightIndent = 0;
  LONG dxOffset = 0;
  WORD wAlignment = 0;
  SHORT cTabCount = 0;
  LONG rgxTabs[MAX_TAB_STOPS] = {};
  LONG dySpaceBefore = 0;
  LONG dySpaceAfter = 0;
  LONG dyLineSpacing = 0;
  SHORT sStyle = 0;
  BYTE bLineSpacingRule = 0;
  BYTE bOutlineLevel = 0;
  WORD wShadingWeight = 0;
  WORD wShadingStyle = 0;
  WORD wNumberingStart = 0;
  WORD wNumberingStyle = 0;
  WORD wNumberingTab = 0;
  WORD wBorderSpace = 0;
  WORD wBorderWidth = 0;
  WORD wBorders = 0;
};
static_assert(sizeof(PARAFORMAT2) == 188);
constexpr UINT kParaFormatSize = 156;  // PARAFORMAT

// ---- ranges, text and find records ---------------------------------------------------
struct CHARRANGE {
  LONG cpMin = 0;
  LONG cpMax = 0;
};
struct TEXTRANGEW {
  CHARRANGE chrg;
  LPWSTR lpstrText = nullptr;
};
struct FINDTEXTA {
  CHARRANGE chrg;
  LPCSTR lpstrText = nullptr;
};
struct FINDTEXTW {
  CHARRANGE chrg;
  LPCWSTR lpstrText = nullptr;
};
struct FINDTEXTEXA {
  CHARRANGE chrg;
  LPCSTR lpstrText = nullptr;
  CHARRANGE chrgText;
};
struct FINDTEXTEXW {
  CHARRANGE chrg;
  LPCWSTR lpstrText = nullptr;
  CHARRANGE chrgText;
};
struct REPLACEALLW {
  CHARRANGE chrg;  // searched as EM_FINDTEXTEXW searches it
  LPCWSTR lpstrFind = nullptr;
  LPCWSTR lpstrReplace = nullptr;
};
enum : int {
  WB_LEFT = 0, WB_RIGHT = 1, WB_ISDELIMITER = 2, WB_CLASSIFY = 3, WB_MOVEWORDLEFT = 4,
  WB_MOVEWORDRIGHT = 5, WB_LEFTBREAK = 6, WB_RIGHTBREAK = 7
};
struct GETTEXTLENGTHEX {
  DWORD flags = 0;
  UINT codepage = 0;
};
enum : DWORD { GTL_DEFAULT = 0, GTL_USECRLF = 1, GTL_PRECISE = 2, GTL_CLOSE = 4, GTL_NUMCHARS = 8, GTL_NUMBYTES = 16 };
struct GETTEXTEX {
  DWORD cb = 0;
  DWORD flags = 0;
  UINT codepage = 0;
  LPCSTR lpDefaultChar = nullptr;
  BOOL* lpUsedDefChar = nullptr;
};
enum : DWORD { GT_DEFAULT = 0, GT_USECRLF = 1, GT_SELECTION = 2 };
struct SETTEXTEX {
  DWORD flags = 0;
  UINT codepage = 0;
};
enum : DWORD { ST_DEFAULT = 0, ST_KEEPUNDO = 1, ST_SELECTION = 2 };
constexpr UINT CP_UNICODE = 1200;

// ---- streams ------------------------------------------------------------------------
enum : UINT {
  SF_TEXT = 0x1, SF_RTF = 0x2, SF_RTFNOOBJS = 0x3, SF_TEXTIZED = 0x4, SF_UNICODE = 0x10,
  SF_USECODEPAGE = 0x20, SF_NCRFORNONASCII = 0x40, SFF_WRITEXTRAPAR = 0x80,
  SFF_PLAINRTF = 0x4000, SFF_SELECTION = 0x8000
};
// Called for each chunk: reading (stream in) fills up to cb bytes and sets
// *pcb to the count (0 ends the stream); writing (stream out) takes cb bytes
// and sets *pcb to the count accepted. A non-zero result stops the transfer.
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
struct EDITSTREAM {
  DWORD_PTR dwCookie = 0;
  DWORD dwError = 0;
  EDITSTREAMCALLBACK pfnCallback = nullptr;
};

// ---- format range -----------------------------------------------------------------
struct FORMATRANGE {
  HDC hdc = nullptr;        // rendering device
  HDC hdcTarget = nullptr;  // device formatted for
  RECT rc;                  // area to render into (twips)
  RECT rcPage;              // the whole page (twips)
  CHARRANGE chrg;           // characters to format; cpMax -1: to the end
};

// ---- options, modes, selection types, undo names -----------------------------------
enum : UINT { ECOOP_SET = 1, ECOOP_OR = 2, ECOOP_AND = 3, ECOOP_XOR = 4 };
enum : DWORD {
  ECO_AUTOWORDSELECTION = 0x1, ECO_AUTOVSCROLL = 0x40, ECO_AUTOHSCROLL = 0x80, ECO_NOHIDESEL = 0x100,
  ECO_READONLY = 0x800, ECO_WANTRETURN = 0x1000, ECO_SAVESEL = 0x8000, ECO_SELECTIONBAR = 0x01000000
};
enum : UINT { TM_PLAINTEXT = 1, TM_RICHTEXT = 2, TM_SINGLELEVELUNDO = 4, TM_MULTILEVELUNDO = 8 };
enum : UINT { SEL_EMPTY = 0, SEL_TEXT = 1, SEL_OBJECT = 2, SEL_MULTICHAR = 4, SEL_MULTIOBJECT = 8 };
enum : UINT { UID_UNKNOWN = 0, UID_TYPING = 1, UID_DELETE = 2, UID_DRAGDROP = 3, UID_CUT = 4, UID_PASTE = 5 };
enum : DWORD { IMF_AUTOKEYBOARD = 1, IMF_AUTOFONT = 2, IMF_IMECANCELCOMPLETE = 4, IMF_IMEALWAYSSENDNOTIFY = 8 };

// ---- notification records (WM_NOTIFY) -------------------------------------------
struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp = 0;
};
struct REQRESIZE {
  NMHDR nmhdr;
  RECT rc;
};
struct ENPROTECTED {
  NMHDR nmhdr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  CHARRANGE chrg;
};
struct ENSAVECLIPBOARD {
  NMHDR nmhdr;
  LONG cObjectCount = 0;
  LONG cch = 0;
};
struct ENLINK {
  NMHDR nmhdr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  CHARRANGE chrg;
};

// The clipboard formats of rich text.
constexpr const char16_t* CF_RTF_NAME = u"Rich Text Format";
constexpr const char16_t* CF_RTFNOOBJS_NAME = u"Rich Text Format Without Objects";

// Registers the window classes "RichEdit20W" and "RICHEDIT" (done on the
// first class look-up; may be called again without effect).
void RegisterRichEditClasses();

}  // namespace plat
