/*
 * Expands the shared list twice, into an array of name and text pairs and into one function for
 * each entry. LoadVeltString searches that array through a sorted index of pointers, built on the
 * first call and kept, so the array itself stays in list order.
 */
#include "foundation/Veltconsts.h"

#include <algorithm>
#include <vector>

#include "platform/system/Exceptions.h"

using namespace plat;

namespace velt {

namespace {

// Stringizes the name and adds the u prefix: SOK becomes u"SOK".
#define VELT_ENTRY(Name, Text) {u## #Name, Text},
const TVeltStringEntry Table[] = {VELT_STRING_TABLE(VELT_ENTRY)};
#undef VELT_ENTRY

}  // namespace

#define VELT_DEFINE_STRING(Name, Text) \
  UnicodeString Name() { return UnicodeString(Text); }
VELT_STRING_TABLE(VELT_DEFINE_STRING)
#undef VELT_DEFINE_STRING

std::span<const TVeltStringEntry> VeltStringTable() { return Table; }

UnicodeString LoadVeltString(std::u16string_view Name) {
  // Sorted by name once, then searched.
  static const std::vector<const TVeltStringEntry*> Index = [] {
    std::vector<const TVeltStringEntry*> V;
    for (const TVeltStringEntry& E : Table)
      V.push_back(&E);
    std::sort(V.begin(), V.end(), [](const TVeltStringEntry* A, const TVeltStringEntry* B) {
      return std::u16string_view(A->Name) < std::u16string_view(B->Name);
    });
    return V;
  }();
  auto It = std::lower_bound(Index.begin(), Index.end(), Name, [](const TVeltStringEntry* E, std::u16string_view N) {
    return std::u16string_view(E->Name) < N;
  });
  // lower_bound gives the first name not below the wanted one, which may be a different name, so
  // equality is tested too.
  if (It == Index.end() || std::u16string_view((*It)->Name) != Name)
    throw EListError(u"No user-interface text named " + UnicodeString(Name));
  return (*It)->Text;
}

}  // namespace velt
