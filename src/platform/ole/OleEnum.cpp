/*
 * Wraps a finished vector as a COM enumerator, with one template serving formats, connections and
 * verbs. Each factory moves its list in and supplies a small function that makes the copy a caller
 * receives. The list is shared and constant, so a clone uses the same items but keeps its own
 * position. The factories return a pointer with one reference that the caller must release.
 */
#include "platform/ole/OleEnum.h"

#include <algorithm>

#include "platform/ole/Registry.h"

namespace plat {
namespace ole {

namespace {

// One list enumerator for every item type; Copy makes what the caller gets.
template <class I, class Out, class T, class Copy>
class TListEnum : public TInterfacedObject, public I {
 public:
  TListEnum(std::shared_ptr<const std::vector<T>> items, size_t index, Copy copy)
      : FItems(std::move(items)), FIndex(index), FCopy(copy) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    if (AnswerInterface<I>(this, iid, obj)) return S_OK;
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  HRESULT Next(ULONG celt, Out* out, ULONG* fetched) override {
    ULONG n = 0;
    if (!out && celt) return E_POINTER;
    while (n < celt && FIndex < FItems->size()) out[n++] = FCopy((*FItems)[FIndex++]);
    if (fetched) *fetched = n;
    // With three items left, Next(5) writes three, sets fetched to 3 and returns S_FALSE, while
    // Next(0) returns S_OK.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    // FIndex stays within the size, so the subtraction cannot wrap. Adding celt to FIndex first
    // could overflow for a huge count.
    if (celt > FItems->size() - FIndex) {
      FIndex = FItems->size();
      return S_FALSE;
    }
    FIndex += celt;
    return S_OK;
  }
  HRESULT Reset() override {
    FIndex = 0;
    return S_OK;
  }
  HRESULT Clone(I** out) override {
    if (!out) return E_POINTER;
    auto* c = new TListEnum(FItems, FIndex, FCopy);
    // This reference belongs to the caller, who releases the clone independently of the enumerator
    // it came from.
    c->_AddRef();
    *out = c;
    return S_OK;
  }

 private:
  std::shared_ptr<const std::vector<T>> FItems;
  size_t FIndex;
  Copy FCopy;
};

template <class I, class Out, class T, class Copy>
I* MakeEnum(std::vector<T> items, Copy copy) {
  auto* e = new TListEnum<I, Out, T, Copy>(std::make_shared<const std::vector<T>>(std::move(items)), 0, copy);
  e->_AddRef();
  return e;
}

}  // namespace

IEnumFORMATETC* NewFormatEnumerator(std::vector<FORMATETC> items) {
  return MakeEnum<IEnumFORMATETC, FORMATETC>(std::move(items), [](const FORMATETC& f) { return f; });
}

IEnumSTATDATA* NewStatDataEnumerator(std::vector<STATDATA> items) {
  // Sinks are not handed out: callers here read formats and connections.
  for (auto& s : items) s.pAdvSink = nullptr;
  return MakeEnum<IEnumSTATDATA, STATDATA>(std::move(items), [](const STATDATA& s) { return s; });
}

}  // namespace ole

IEnumOLEVERB* NewVerbEnumerator(std::vector<OleClassVerb> verbs) {
  // Each verb handed out carries its name as a task-memory copy.
  return ole::MakeEnum<IEnumOLEVERB, OLEVERB>(std::move(verbs), [](const OleClassVerb& v) {
    OLEVERB o;
    o.lVerb = v.Verb;
    o.lpszVerbName = TaskStrDup(v.Name);
    o.fuFlags = v.Flags;
    o.grfAttribs = v.Attribs;
    return o;
  });
}

}  // namespace plat
