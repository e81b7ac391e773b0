/*
 * Counts references atomically and answers interface queries for objects that free themselves.
 */
#include "platform/classes/Interfaces.h"

namespace plat {

HRESULT TInterfacedObject::QueryInterface(const TGUID& IID, void** Obj) {
  if (!Obj) return E_POINTER;
  if (IID == IID_IInterface) {
    *Obj = static_cast<IInterface*>(this);
    _AddRef();
    return S_OK;
  }
  *Obj = nullptr;
  return E_NOINTERFACE;
}

int TInterfacedObject::_AddRef() { return ++FRefCount; }

int TInterfacedObject::_Release() {
  // The count is kept in a local because `delete this` ends FRefCount's life.
  const int count = --FRefCount;
  if (count == 0) delete this;
  return count;
}

}  // namespace plat
