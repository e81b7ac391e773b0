/*
 * Derives a class's short name from its run-time type information and runs the copy protocol of
 * persistent objects: Assign hands the work to the source's AssignTo, whose base version raises
 * the conversion error.
 */
#include "platform/classes/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace plat {

UnicodeString TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  // The demangler's buffer comes from malloc; free accepts the null left by a failure.
  std::free(demangled);
  // Keep the last component of a qualified name, but not inside template
  // arguments: "plat::Foo<plat::Bar>" gives "Foo<plat::Bar>".
  std::size_t end = name.find('<');
  std::size_t scope = name.rfind("::", end);
  if (scope != std::string::npos) name.erase(0, scope + 2);
  return Utf8ToUnicode(name);
}

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

// Raised on Dest, so the message names this object as source and Dest as target.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  UnicodeString sourceName = Source != nullptr ? Source->ClassName() : UnicodeString(u"nil");
  throw EConvertError(u"Cannot assign a " + sourceName + u" to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler*) {}

}  // namespace plat
