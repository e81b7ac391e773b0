#include "foundation/FatExpInternal.h"

namespace velt::fatexp_detail {

plat::UnicodeString FromAnsi(const plat::AnsiString& s) { return plat::Utf8ToUnicode(s); }

std::size_t CharLength(const plat::AnsiString& s, std::size_t i) { return 1; }

}  // namespace velt::fatexp_detail
