#pragma once
// The OLE user-interface dialogs: insert object, paste special, object
// properties (general, view and link pages) and change icon, each a window
// of our own built on the common dialogs' frame. Hooks see WM_INITDIALOG with
// the record. Tests answer them like the common dialogs: PushOleUIAnswer
// queues the next answer (headless with none: Cancel); the dialog applies it
// to its controls and goes through OK as a click would.

#include <optional>
#include <vector>

#include "platform/dialogs/CommDlg.h"
#include "platform/ole/Ole.h"

namespace plat {

constexpr UINT OLEUI_FALSE = 0, OLEUI_OK = 1, OLEUI_CANCEL = 2, OLEUI_ERR_STANDARDMIN = 100,
               OLEUI_ERR_STRUCTURESIZE = 103, OLEUI_ERR_CBFORMATINVALID = 111, OLEUI_IOERR_SCODEHASERROR = 117;
using LPFNOLEUIHOOK = LPCCHOOKPROC;

// ---- Insert object ---------------------------------------------------------
constexpr DWORD IOF_SHOWHELP = 0x1, IOF_SELECTCREATENEW = 0x2, IOF_SELECTCREATEFROMFILE = 0x4, IOF_CHECKLINK = 0x8,
                IOF_CHECKDISPLAYASICON = 0x10, IOF_CREATENEWOBJECT = 0x20, IOF_CREATEFILEOBJECT = 0x40,
                IOF_CREATELINKOBJECT = 0x80, IOF_DISABLELINK = 0x100, IOF_VERIFYSERVERSEXIST = 0x200,
                IOF_DISABLEDISPLAYASICON = 0x400;
struct OLEUIINSERTOBJECTW {
  DWORD cbStruct = 112;
  DWORD dwFlags = 0;
  HWND hWndOwner = nullptr;
  const char16_t* lpszCaption = nullptr;
  LPFNOLEUIHOOK lpfnHook;
  LPARAM lCustData = 0;
  CLSID clsid;                    // out: the class chosen
  char16_t* lpszFile = nullptr;   // in/out: the file name (cut to cchFile)
  UINT cchFile = 0;
  IID iid;                        // what the dialog creates, with the flags that ask for it
  DWORD oleRender = OLERENDER_DRAW;
  FORMATETC* lpFormatEtc = nullptr;
  IOleClientSite* lpIOleClientSite = nullptr;
  IStorage* lpIStorage = nullptr;
  void** ppvObj = nullptr;
  SCODE sc = S_OK;
  HGLOBAL hMetaPict = nullptr;  // out: the icon picture (the caller frees it)
  // Ours: receives the whole file name chosen, however long.
  UnicodeString* lpFileResult = nullptr;
};
UINT OleUIInsertObjectW(OLEUIINSERTOBJECTW* record);

// ---- Paste special -------------------------------------------------------------
constexpr DWORD PSF_SHOWHELP = 0x1, PSF_SELECTPASTE = 0x2, PSF_SELECTPASTELINK = 0x4,
                PSF_CHECKDISPLAYASICON = 0x8, PSF_DISABLEDISPLAYASICON = 0x10;
constexpr DWORD OLEUIPASTE_PASTEONLY = 0, OLEUIPASTE_LINKTYPE1 = 1, OLEUIPASTE_LINKTYPE2 = 2,
                OLEUIPASTE_PASTE = 0x200, OLEUIPASTE_LINKANYTYPE = 0x400, OLEUIPASTE_ENABLEICON = 0x800;
struct OLEUIPASTEENTRYW {
  FORMATETC fmtetc;
  const char16_t* lpstrFormatName = nullptr;
  const char16_t* lpstrResultText = nullptr;
  DWORD dwFlags = 0;
  DWORD dwScratchSpace = 0;
};
struct OLEUIPASTESPECIALW {
  DWORD cbStruct = 84;
  DWORD dwFlags = 0;
  HWND hWndOwner = nullptr;
  const char16_t* lpszCaption = nullptr;
  LPFNOLEUIHOOK lpfnHook;
  LPARAM lCustData = 0;
  IDataObject* lpSrcDataObj = nullptr;  // out when nil on entry: the clipboard's (the caller releases it)
  OLEUIPASTEENTRYW* arrPasteEntries = nullptr;
  int cPasteEntries = 0;
  UINT* arrLinkTypes = nullptr;
  int cLinkTypes = 0;
  int nSelectedIndex = -1;  // out
  BOOL fLink = FALSE_;      // out
  HGLOBAL hMetaPict = nullptr;
};
UINT OleUIPasteSpecialW(OLEUIPASTESPECIALW* record);

// ---- Object properties ---------------------------------------------------------------
constexpr DWORD OPF_OBJECTISLINK = 0x1, OPF_NOFILLDEFAULT = 0x2, OPF_SHOWHELP = 0x4, OPF_DISABLECONVERT = 0x8;
constexpr DWORD VPF_SELECTRELATIVE = 0x1, VPF_DISABLERELATIVE = 0x2, VPF_DISABLESCALE = 0x4;
constexpr DWORD ELF_SHOWHELP = 0x1, ELF_DISABLEUPDATENOW = 0x2, ELF_DISABLEOPENSOURCE = 0x4,
                ELF_DISABLECHANGESOURCE = 0x8, ELF_DISABLECANCELLINK = 0x10;

struct IOleUIObjInfoW : public virtual IInterface {
  static constexpr TGUID IID{0x3C0BA6F4, 0x2BC9, 0x11D0, {0x9A, 0x5F, 0x00, 0xA0, 0xC9, 0x05, 0x78, 0x4F}};
  virtual HRESULT GetObjectInfo(DWORD dwObject, DWORD* lpdwObjSize, char16_t** lplpszLabel, char16_t** lplpszType,
                                char16_t** lplpszShortType, char16_t** lplpszLocation) = 0;
  virtual HRESULT GetConvertInfo(DWORD dwObject, CLSID* lpClassID, WORD* lpwFormat, CLSID* lpConvertDefaultClassID,
                                 CLSID** lplpClsidExclude, UINT* lpcClsidExclude) = 0;
  virtual HRESULT ConvertObject(DWORD dwObject, const CLSID& clsidNew) = 0;
  virtual HRESULT GetViewInfo(DWORD dwObject, HGLOBAL* phMetaPict, DWORD* pdvAspect, int* pnCurrentScale) = 0;
  virtual HRESULT SetViewInfo(DWORD dwObject, HGLOBAL hMetaPict, DWORD dvAspect, int nCurrentScale,
                              BOOL bRelativeToOrig) = 0;

 protected:
  ~IOleUIObjInfoW() = default;
};

struct IOleUILinkInfoW : public virtual IInterface {
  static constexpr TGUID IID{0x3C0BA6F3, 0x2BC9, 0x11D0, {0x9A, 0x5F, 0x00, 0xA0, 0xC9, 0x05, 0x78, 0x4F}};
  virtual DWORD GetNextLink(DWORD dwLink) = 0;
  virtual HRESULT SetLinkUpdateOptions(DWORD dwLink, DWORD dwUpdateOpt) = 0;
  virtual HRESULT GetLinkUpdateOptions(DWORD dwLink, DWORD* lpdwUpdateOpt) = 0;
  virtual HRESULT SetLinkSource(DWORD dwLink, char16_t* lpszDisplayName, ULONG lenFileName, ULONG* pchEaten,
                                BOOL fValidateSource) = 0;
  virtual HRESULT GetLinkSource(DWORD dwLink, char16_t** lplpszDisplayName, ULONG* lplenFileName,
                                char16_t** lplpszFullLinkType, char16_t** lplpszShortLinkType,
                                BOOL* lpfSourceAvailable, BOOL* lpfIsSelected) = 0;
  virtual HRESULT OpenLinkSource(DWORD dwLink) = 0;
  virtual HRESULT UpdateLink(DWORD dwLink, BOOL fErrorMessage, BOOL fReserved) = 0;
  virtual HRESULT CancelLink(DWORD dwLink) = 0;
  virtual HRESULT GetLastUpdate(DWORD dwLink, void* lpLastUpdate) = 0;

 protected:
  ~IOleUILinkInfoW() = default;
};

struct OLEUIGNRLPROPSW {
  DWORD cbStruct = 40;
  DWORD dwFlags = 0;
};
struct OLEUIVIEWPROPSW {
  DWORD cbStruct = 48;
  DWORD dwFlags = 0;
  int nScaleMin = 0, nScaleMax = 0;
};
struct OLEUILINKPROPSW {
  DWORD cbStruct = 40;
  DWORD dwFlags = 0;
};
struct PROPSHEETHEADERW {
  DWORD dwSize = 52;
  DWORD dwFlags = 0;
  HWND hwndParent = nullptr;
  HINSTANCE hInstance = nullptr;
  const char16_t* pszCaption = nullptr;
};
struct OLEUIOBJECTPROPSW {
  DWORD cbStruct = 40;
  DWORD dwFlags = 0;
  PROPSHEETHEADERW* lpPS = nullptr;
  DWORD dwObject = 0;
  IOleUIObjInfoW* lpObjInfo = nullptr;
  DWORD dwLink = 0;
  IOleUILinkInfoW* lpLinkInfo = nullptr;
  OLEUIGNRLPROPSW* lpGP = nullptr;
  OLEUIVIEWPROPSW* lpVP = nullptr;
  OLEUILINKPROPSW* lpLP = nullptr;
};
UINT OleUIObjectPropertiesW(OLEUIOBJECTPROPSW* record);

// ---- Change icon ----------------------------------------------------------------------
constexpr DWORD CIF_SHOWHELP = 0x1, CIF_SELECTCURRENT = 0x2, CIF_SELECTDEFAULT = 0x4, CIF_SELECTFROMFILE = 0x8,
                CIF_USEICONEXE = 0x10;
struct OLEUICHANGEICONW {
  DWORD cbStruct = 0;
  DWORD dwFlags = 0;
  HWND hWndOwner = nullptr;
  const char16_t* lpszCaption = nullptr;
  LPFNOLEUIHOOK lpfnHook;
  LPARAM lCustData = 0;
  HGLOBAL hMetaPict = nullptr;  // in: the current picture; out: the new one (the caller frees both)
  CLSID clsid;
};
UINT OleUIChangeIconW(OLEUICHANGEICONW* record);

// ---- Scripted answers -----------------------------------------------------------------------
struct OleUIAnswer {
  DialogKind Kind = DialogKind::InsertObject;
  bool Ok = true;
  // Insert object: a new object of ProgID, or the object in File (as a link
  // when Link); shown as an icon when AsIcon.
  UnicodeString ProgID;
  UnicodeString File;
  bool Link = false;
  bool AsIcon = false;
  // Paste special: the entry chosen (index into the caller's entries) and
  // whether it is pasted as a link.
  int PasteEntry = 0;
  bool PasteLink = false;
  // Object properties: the view page's choice (DVASPECT_CONTENT or
  // DVASPECT_ICON), the link page's new source, update options and buttons.
  std::optional<DWORD> Aspect;
  std::optional<UnicodeString> LinkSource;
  std::optional<DWORD> UpdateOptions;
  bool UpdateNow = false;
  bool OpenSource = false;
  bool BreakLink = false;
  // Change icon: the label of the new icon (the class's icon with it).
  UnicodeString IconLabel;
};
void PushOleUIAnswer(OleUIAnswer answer);
// What the properties dialog showed of the object and its link (tests).
struct OleUIPropertiesShown {
  DWORD Size = 0;
  UnicodeString Label, Type, ShortType, Location;
  DWORD Aspect = 0;
  UnicodeString LinkSource, LinkFullType;
  ULONG LinkFileNameLength = 0;
  DWORD UpdateOptions = 0;
  HRESULT SetLinkSourceResult = S_OK;
  HRESULT CancelLinkResult = S_OK;
};
const OleUIPropertiesShown& LastOleUIProperties();

}  // namespace plat
