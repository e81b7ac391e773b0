#pragma once
// The small COM core the OLE layer stands on: result codes, interface
// identifiers, querying an interface by its type, task memory, and the OLE
// failure check with its exceptions.
//
// Interfaces derive virtually from IInterface (IUnknown) and carry their
// identifier as `static constexpr TGUID IID`. Query<I>(p) asks an object for
// I through QueryInterface and hands back a counted reference (nil when the
// object does not offer it). Out parameters that return interfaces follow
// the system rule: the callee adds the reference, the caller releases it
// (TakeRef adopts such a pointer without adding another).

#include <cstddef>
#include <cstdint>

#include "platform/classes/Interfaces.h"
#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"

namespace plat {

using IUnknown = IInterface;
using CLSID = TGUID;
using IID = TGUID;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SCODE = HRESULT;

// ---- Result codes ---------------------------------------------------------
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);
constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004u);
constexpr HRESULT OLE_E_NOTRUNNING = static_cast<HRESULT>(0x80040005u);
constexpr HRESULT OLE_E_BLANK = static_cast<HRESULT>(0x80040007u);
constexpr HRESULT OLE_E_NOT_INPLACEACTIVE = static_cast<HRESULT>(0x80040010u);
constexpr HRESULT OLE_E_CANT_BINDTOSOURCE = static_cast<HRESULT>(0x8004000Au);
constexpr HRESULT OLE_E_STATIC = static_cast<HRESULT>(0x8004000Bu);
constexpr HRESULT OLE_E_CLASSDIFF = static_cast<HRESULT>(0x80040011u);
constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
constexpr HRESULT OLEOBJ_E_NOVERBS = static_cast<HRESULT>(0x80040180u);
constexpr HRESULT OLEOBJ_E_INVALIDVERB = static_cast<HRESULT>(0x80040181u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);
constexpr HRESULT DV_E_LINDEX = static_cast<HRESULT>(0x80040068u);
constexpr HRESULT OLE_S_USEREG = 0x00040000;
constexpr HRESULT CACHE_S_FORMATETC_NOTSUPPORTED = 0x00040170;
constexpr HRESULT CACHE_E_NOCACHE_UPDATED = static_cast<HRESULT>(0x80040170u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CLIPBRD_E_CANT_OPEN = static_cast<HRESULT>(0x800401D0u);
constexpr HRESULT CLIPBRD_E_BAD_DATA = static_cast<HRESULT>(0x800401D3u);
constexpr HRESULT INPLACE_E_NOTOOLSPACE = static_cast<HRESULT>(0x800401A1u);
constexpr HRESULT MK_E_NOOBJECT = static_cast<HRESULT>(0x800401E5u);
constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);
constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);
constexpr HRESULT STG_E_UNKNOWN = static_cast<HRESULT>(0x800300FDu);
constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// ---- Querying ---------------------------------------------------------------
// Adopts an interface pointer that already carries the caller's reference.
template <class I>
TInterfaceRef<I> TakeRef(I* p) {
  TInterfaceRef<I> r(p);
  if (p) p->_Release();
  return r;
}

// The object's I through QueryInterface, or nil.
template <class I>
TInterfaceRef<I> Query(IInterface* p) {
  if (!p) return nullptr;
  void* v = nullptr;
  if (p->QueryInterface(I::IID, &v) != S_OK || !v) return nullptr;
  return TakeRef(static_cast<I*>(v));
}
template <class I, class J>
TInterfaceRef<I> Query(const TInterfaceRef<J>& p) {
  return Query<I>(static_cast<IInterface*>(p.Get()));
}

// Answers a QueryInterface for one identifier with one of `self`'s
// interfaces: stores it with a new reference and answers true.
template <class I, class T>
bool AnswerInterface(T* self, const TGUID& iid, void** obj) {
  if (!(iid == I::IID)) return false;
  I* p = static_cast<I*>(self);
  p->_AddRef();
  *obj = p;
  return true;
}

// ---- Task memory ---------------------------------------------------------------
// Blocks the callee allocates and the caller frees (texts handed out by
// objects and dialogs). CoTaskMemAlloc answers nil when out of memory.
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* p);
// A copy of the whole text with its terminator in task memory.
char16_t* TaskStrDup(const UnicodeString& s);
// Reads a task-memory text and frees it (nil reads as empty).
UnicodeString TakeTaskStr(char16_t* p);
// Blocks not yet freed (tests).
std::size_t TaskMemBlocks();

// ---- Errors ------------------------------------------------------------------------
// The container's own refusals.
PLAT_EXCEPTION(EOleError, Exception);
// A failed OLE call: carries the failing code.
class EOleSysError : public EOleError {
 public:
  EOleSysError(UnicodeString message, HRESULT code) : EOleError(std::move(message)), FErrorCode(code) {}
  HRESULT GetErrorCode() const { return FErrorCode; }

 private:
  HRESULT FErrorCode;
};
// Raises EOleSysError for a failure code; answers the code otherwise.
HRESULT OleCheck(HRESULT hr);
// The text of a result code.
UnicodeString OleErrorText(HRESULT hr);

// The framework's OLE messages.
extern const char16_t* const SEmptyContainer;
extern const char16_t* const SInvalidVerb;
extern const char16_t* const SPropDlgCaption;          // one argument: the type name
extern const char16_t* const SInvalidStreamFormat;
extern const char16_t* const SLinkedObject;            // one argument: the type name
extern const char16_t* const SLinkProperties;
extern const char16_t* const SInvalidLinkSource;
extern const char16_t* const SCannotBreakLink;
extern const char16_t* const SOutOfMemory;

}  // namespace plat
