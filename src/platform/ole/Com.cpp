/*
 * Task-memory blocks, OLE error texts and the check that turns failed result codes into
 * exceptions. Texts pass to a caller as counted blocks: TaskStrDup allocates one, and TakeTaskStr
 * copies it out and frees it. Both go through the CoTaskMem pair, which keeps the shared count of
 * live blocks, so a block must be released there and not with a bare free. OleCheck builds its
 * exception message with OleErrorText.
 */
#include "platform/ole/Com.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/system/SysUtils.h"

namespace plat {

namespace {
// Atomic, so blocks may be allocated and freed on different threads without losing counts.
std::atomic<std::size_t> taskBlocks{0};
}

void* CoTaskMemAlloc(std::size_t bytes) {
  // malloc(0) may answer null, which callers would take for out of memory, so zero bytes asks for
  // one.
  void* p = std::malloc(bytes ? bytes : 1);
  if (p) ++taskBlocks;
  return p;
}

void CoTaskMemFree(void* p) {
  if (!p) return;
  --taskBlocks;
  std::free(p);
}

std::size_t TaskMemBlocks() { return taskBlocks.load(); }

char16_t* TaskStrDup(const UnicodeString& s) {
  // One extra unit holds the terminator: "ab" takes 3 units, 6 bytes.
  auto* p = static_cast<char16_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
  if (!p) return nullptr;
  if (!s.empty()) std::memcpy(p, s.data(), s.size() * sizeof(char16_t));
  p[s.size()] = 0;
  return p;
}

UnicodeString TakeTaskStr(char16_t* p) {
  if (!p) return {};
  // Copied before the block is freed; the text ends at the first zero unit, even if TaskStrDup
  // copied more.
  UnicodeString s(p);
  CoTaskMemFree(p);
  return s;
}

UnicodeString OleErrorText(HRESULT hr) {
  const char16_t* text = nullptr;
  switch (hr) {
    case E_NOTIMPL: text = u"Not implemented"; break;
    case E_FAIL: text = u"Unspecified error"; break;
    case E_OUTOFMEMORY: text = u"Not enough memory"; break;
    case E_INVALIDARG: text = u"Invalid argument"; break;
    case E_NOINTERFACE: text = u"Interface not supported"; break;
    case REGDB_E_CLASSNOTREG: text = u"Class not registered"; break;
    case CO_E_CLASSSTRING: text = u"Invalid class string"; break;
    case DV_E_FORMATETC: text = u"Invalid FORMATETC structure"; break;
    case OLE_E_NOTRUNNING: text = u"Object is not running"; break;
    case OLE_E_CANT_BINDTOSOURCE: text = u"Cannot bind to the link source"; break;
    case STG_E_FILENOTFOUND: text = u"The file could not be found"; break;
    case STG_E_INVALIDHEADER: text = u"The file is not a valid compound file"; break;
    case STG_E_DOCFILECORRUPT: text = u"The compound file is damaged"; break;
    // Storage opening reports an existing file that is no compound file with this code, hence the
    // same text as STG_E_INVALIDHEADER.
    case STG_E_FILEALREADYEXISTS: text = u"The file is not a valid compound file"; break;
    case STG_E_INSUFFICIENTMEMORY: text = u"Not enough memory for the storage"; break;
    case STG_E_ACCESSDENIED: text = u"Access denied"; break;
    case OLEOBJ_E_INVALIDVERB: text = u"Invalid verb for OLE object"; break;
    case INPLACE_E_NOTOOLSPACE: text = u"Not enough space for tools"; break;
    default: break;
  }
  // E_FAIL gives "Unspecified error (80004005)"; DV_E_TYMED, which has no case, gives "OLE error
  // 80040069".
  UnicodeString hex = Format(u"%.8x", {static_cast<int>(hr)});
  if (!text) return u"OLE error " + hex;
  return UnicodeString(text) + u" (" + hex + u")";
}

HRESULT OleCheck(HRESULT hr) {
  // Only negative codes throw; success codes such as OLEOBJ_S_INVALIDVERB come back for the caller
  // to tell apart.
  if (FAILED(hr)) throw EOleSysError(OleErrorText(hr), hr);
  return hr;
}

const char16_t* const SEmptyContainer = u"Operation not allowed on an empty OLE container";
const char16_t* const SInvalidVerb = u"Invalid object verb";
const char16_t* const SPropDlgCaption = u"%s Properties";
const char16_t* const SInvalidStreamFormat = u"Invalid stream format";
const char16_t* const SLinkedObject = u"Linked %s";
const char16_t* const SLinkProperties = u"Link Properties";
const char16_t* const SInvalidLinkSource = u"Cannot link to an invalid source.";
const char16_t* const SCannotBreakLink = u"Break link operation is not supported.";
const char16_t* const SOutOfMemory = u"Out of memory";

}  // namespace plat
