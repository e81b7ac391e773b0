#pragma once
// Reference-counted interfaces.
//
// An interface is an abstract struct that derives virtually from IInterface
// and adds pure virtual methods:
//
//   struct ICellAdapter : public virtual IInterface {
//     virtual void AttachCell(TObject* Cell) = 0;
//     virtual void DetachCell() = 0;
//   };
//
// An implementing class derives from TInterfacedObject and the interfaces it
// implements; TInterfacedObject supplies the counting. Holders keep it
// through TInterfaceRef<I>, which adds a reference on copy and releases it
// on destruction; the object frees itself when the last reference goes.
// An object is born with no reference: the first TInterfaceRef takes it.

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/classes/Object.h"
#include "platform/system/SysUtils.h"

namespace plat {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// {00000000-0000-0000-C000-000000000046}
constexpr TGUID IID_IInterface{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IInterface {
  // Stores in *Obj the object's interface IID with a new reference and
  // answers S_OK, or nil and E_NOINTERFACE (E_POINTER for a nil Obj).
  virtual HRESULT QueryInterface(const TGUID& IID, void** Obj) = 0;
  // Add and drop a reference; both answer the new count.
  virtual int _AddRef() = 0;
  virtual int _Release() = 0;

 protected:
  // Interfaces are never deleted through themselves: _Release frees.
  ~IInterface() = default;
};

// The counting base of interface implementations. The count is atomic, so
// references may be taken and dropped on any thread.
class TInterfacedObject : public TObject, public virtual IInterface {
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;
  ~TInterfacedObject() override = default;

  // Knows IID_IInterface; classes that answer other identifiers override it
  // and fall back on this one.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  int _AddRef() override;
  // Frees the object when the count reaches 0.
  int _Release() override;

  int GetRefCount() const { return FRefCount.load(); }

 private:
  std::atomic<int> FRefCount{0};
};

// A counted reference to an interface I (I derives from IInterface).
template <class I>
class TInterfaceRef {
 public:
  TInterfaceRef() = default;
  TInterfaceRef(std::nullptr_t) {}
  TInterfaceRef(I* p) : FIntf(p) {
    if (FIntf) FIntf->_AddRef();
  }
  TInterfaceRef(const TInterfaceRef& o) : TInterfaceRef(o.FIntf) {}
  TInterfaceRef(TInterfaceRef&& o) noexcept : FIntf(std::exchange(o.FIntf, nullptr)) {}
  ~TInterfaceRef() { Reset(); }

  TInterfaceRef& operator=(const TInterfaceRef& o) {
    // Take the new reference before dropping the old one: both may be the
    // same object, and its release may free what holds `o`.
    I* p = o.FIntf;
    if (p) p->_AddRef();
    I* old = std::exchange(FIntf, p);
    if (old) old->_Release();
    return *this;
  }
  TInterfaceRef& operator=(TInterfaceRef&& o) noexcept {
    if (this != &o) {
      I* old = std::exchange(FIntf, std::exchange(o.FIntf, nullptr));
      if (old) old->_Release();
    }
    return *this;
  }

  // Drops the reference (the holder reads nil before the object may go).
  void Reset() {
    I* old = std::exchange(FIntf, nullptr);
    if (old) old->_Release();
  }

  I* Get() const { return FIntf; }
  I* operator->() const { return FIntf; }
  I& operator*() const { return *FIntf; }
  explicit operator bool() const { return FIntf != nullptr; }
  friend bool operator==(const TInterfaceRef& a, const TInterfaceRef& b) { return a.FIntf == b.FIntf; }
  friend bool operator==(const TInterfaceRef& a, std::nullptr_t) { return a.FIntf == nullptr; }

 private:
  I* FIntf = nullptr;
};

// The object behind Intf as an I (through the object's own classes, not
// QueryInterface), or nil.
template <class I>
TInterfaceRef<I> Supports(IInterface* Intf) {
  return TInterfaceRef<I>(dynamic_cast<I*>(Intf));
}

}  // namespace plat
