#pragma once
// The root of the object model: TObject with its class name, TPersistent with
// the Assign/AssignTo protocol, and FreeAndNil.

#include <memory>

#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"

namespace plat {

class TFiler;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  // The name of the object's most derived class, without namespace
  // ("TStringList"). Classes may override it to report another name.
  virtual UnicodeString ClassName() const;

  // True when the object is a T or derives from T.
  template <class T>
  bool InheritsFrom() const {
    return dynamic_cast<const T*>(this) != nullptr;
  }
};

// Objects that can copy their content from another object of a compatible
// class. Dest->Assign(Source) asks Source to copy itself into Dest
// (Source->AssignTo(Dest)); a class that knows how to take a given source
// overrides Assign, one that knows how to give itself overrides AssignTo.
// When neither side knows the other, EConvertError "Cannot assign a X to a Y"
// is raised.
class TPersistent : public TObject {
 public:
  virtual void Assign(TPersistent* Source);

  // Lists the object's form-file properties that are not published ones
  // (Filer.h): binary data, lists and the like, each through
  // Filer->DefineProperty or Filer->DefineBinaryProperty. The base lists none.
  virtual void DefineProperties(TFiler* Filer);

 protected:
  virtual void AssignTo(TPersistent* Dest);
  // Raises EConvertError naming Source's class ("nil" for none) and this one.
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// Frees the object and clears the pointer. The pointer is cleared before the
// object is destroyed, so a destructor that looks at it sees nil.
template <class T>
void FreeAndNil(T*& p) {
  T* object = p;
  p = nullptr;
  delete object;
}

template <class T>
void FreeAndNil(std::unique_ptr<T>& p) {
  std::unique_ptr<T> object = std::move(p);
  object.reset();
}

}  // namespace plat
