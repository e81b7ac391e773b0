#pragma once
// The OLE library calls: creating, loading, saving, drawing and running
// objects; the OLE clipboard and its queries; icons of classes and metafile
// pictures; the class registry with its test servers.
//
// Objects come from the class registry (Registry.h). Three servers are
// registered when OLE starts: a note object ("VeltOle.Note", and a variant
// that activates as a document, "VeltOle.DocNote"), a package holding any
// file ("Package"), and links to files (OleCreateLinkToFile) whose update
// reads the file again.

#include "platform/ole/OleIntf.h"
#include "platform/ole/Registry.h"

namespace plat {

// ---- Objects -------------------------------------------------------------------
// Each creates the object, gives it the client site and initialises it in
// pStg (which it then keeps), and answers the interface riid in *ppvObj.
HRESULT OleCreate(const CLSID& rclsid, const IID& riid, DWORD renderopt, FORMATETC* pFormatEtc,
                  IOleClientSite* pClientSite, IStorage* pStg, void** ppvObj);
HRESULT OleCreateFromFile(const CLSID& rclsid, const char16_t* lpszFileName, const IID& riid, DWORD renderopt,
                          FORMATETC* pFormatEtc, IOleClientSite* pClientSite, IStorage* pStg, void** ppvObj);
HRESULT OleCreateLinkToFile(const char16_t* lpszFileName, const IID& riid, DWORD renderopt,
                            FORMATETC* pFormatEtc, IOleClientSite* pClientSite, IStorage* pStg, void** ppvObj);
HRESULT OleCreateFromData(IDataObject* pSrcDataObj, const IID& riid, DWORD renderopt, FORMATETC* pFormatEtc,
                          IOleClientSite* pClientSite, IStorage* pStg, void** ppvObj);
HRESULT OleCreateLinkFromData(IDataObject* pSrcDataObj, const IID& riid, DWORD renderopt,
                              FORMATETC* pFormatEtc, IOleClientSite* pClientSite, IStorage* pStg, void** ppvObj);
// Loads the object whose class the storage names.
HRESULT OleLoad(IStorage* pStg, const IID& riid, IOleClientSite* pClientSite, void** ppvObj);
// Writes the object's class and content into pStg.
HRESULT OleSave(IPersistStorage* pPS, IStorage* pStg, BOOL fSameAsLoad);
HRESULT OleDraw(IUnknown* pUnk, DWORD dwAspect, HDC hdcDraw, const RECT* lprcBounds);
HRESULT OleRun(IUnknown* pUnknown);
BOOL OleIsRunning(IOleObject* pObject);
HRESULT OleSetContainedObject(IUnknown* pUnknown, BOOL fContained);

// ---- The clipboard -------------------------------------------------------------
// OleSetClipboard keeps the data object and puts its global-memory formats on
// the clipboard too; OleGetClipboard answers that object while the clipboard
// has not changed since, else a data object over the clipboard's blocks.
HRESULT OleSetClipboard(IDataObject* pDataObj);
HRESULT OleGetClipboard(IDataObject** ppDataObj);
HRESULT OleFlushClipboard();
// S_OK when an object can be created from (or linked to) the data object.
HRESULT OleQueryCreateFromData(IDataObject* pSrcDataObject);
HRESULT OleQueryLinkFromData(IDataObject* pSrcDataObject);
// The formats registered at start-up: "Embedded Object", "Link Source",
// "Object Descriptor", "Link Source Descriptor".
CLIPFORMAT CF_EMBEDDEDOBJECT();
CLIPFORMAT CF_LINKSOURCE();
CLIPFORMAT CF_OBJECTDESCRIPTOR();

// The object descriptor block (OBJECTDESCRIPTOR): 52 bytes of fields, then
// the texts its offsets point at.
struct OBJECTDESCRIPTOR {
  DWORD cbSize = 0;
  CLSID clsid;
  DWORD dwDrawAspect = 0;
  SIZEL sizel;
  POINT pointl;
  DWORD dwStatus = 0;
  DWORD dwFullUserTypeName = 0;
  DWORD dwSrcOfCopy = 0;
};
constexpr DWORD OBJECTDESCRIPTOR_SIZE = 52;
// Reads a descriptor block; false when the block is shorter than its fields,
// its size field disagrees, or a text offset lies outside the block or its
// text is not terminated inside it.
bool ReadObjectDescriptor(HGLOBAL h, OBJECTDESCRIPTOR& desc, UnicodeString* fullName = nullptr,
                          UnicodeString* source = nullptr);
// Builds one (a movable global block), or nil when out of memory.
HGLOBAL MakeObjectDescriptor(const CLSID& clsid, DWORD aspect, DWORD status, const UnicodeString& fullName,
                             const UnicodeString& source);

// ---- Pictures -----------------------------------------------------------------------
// A METAFILEPICT block holding the icon of the class with its label (the
// short type name when useTypeAsLabel and no label is given); nil when the
// class is unknown.
HGLOBAL OleGetIconOfClass(const CLSID& rclsid, const char16_t* lpszLabel, BOOL fUseTypeAsLabel);
// A metafile picture block of a recording (takes the metafile).
HGLOBAL MakeMetaFilePict(HENHMETAFILE hmf, LONG xExtHimetric, LONG yExtHimetric);
// A copy of a picture block (its own metafile), nil for nil.
HGLOBAL CopyMetaFilePict(HGLOBAL h);
// Plays a picture block into a rectangle; false for a bad block.
bool DrawMetaFilePict(HDC dc, HGLOBAL h, const RECT& r);
// Deletes the metafile a picture block holds and frees the block.
void FreeMetaFilePict(HGLOBAL h);

// ---- Monikers -------------------------------------------------------------------------
HRESULT CreateFileMoniker(const char16_t* lpszPathName, IMoniker** ppmk);

// A data object offering "Link Source" for a file (as a file manager copies
// a file for linking), for paste-as-link.
HRESULT CreateFileLinkSource(const UnicodeString& fileName, IDataObject** ppDataObj);

}  // namespace plat
