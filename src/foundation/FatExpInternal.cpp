/*
 * Converts between ANSI and UTF-16 text, numbers and variants for the evaluator, mostly by thin
 * calls into the platform layer. Reading is lenient in NumberOf, which turns unreadable text into
 * 0, while FloatValue throws on NaN or infinity. Separately, TStackScope records a stack position
 * for the thread and CheckStack measures from it, so a scope must be open for the check to act.
 */
#include "foundation/FatExpInternal.h"

#include <cmath>

#include "platform/system/AnsiStrings.h"
#include "platform/system/RTLConsts.h"
#include "platform/system/SysUtils.h"

namespace velt::fatexp_detail {

plat::UnicodeString FromAnsi(const plat::AnsiString& s) { return plat::AnsiToUnicode(s); }
plat::AnsiString ToAnsi(const plat::UnicodeString& s) { return plat::UnicodeToAnsi(s); }

std::size_t CharLength(const plat::AnsiString& s, std::size_t i) {
  // A lead byte in last place counts as one byte, so that a caller's copy stays inside the text.
  return i + 1 < s.size() && plat::IsLeadByte(s[i]) ? 2 : 1;
}

plat::UnicodeString Num(long long v) { return plat::IntToStr(static_cast<plat::Int64>(v)); }

plat::UnicodeString UpperText(const plat::UnicodeString& s) { return plat::AnsiUpperCase(s); }
plat::UnicodeString LowerText(const plat::UnicodeString& s) { return plat::AnsiLowerCase(s); }
plat::UnicodeString TrimText(const plat::UnicodeString& s) { return plat::Trim(s); }
plat::UnicodeString FloatText(double v) { return plat::FloatToStr(v); }

bool TryTextToNumber(const plat::UnicodeString& s, double& value) { return plat::TryStrToFloat(s, value); }

bool TryTextToInt64(const plat::UnicodeString& s, std::int64_t& value) {
  // A local takes the result, so value keeps its old content when the text is no integer.
  plat::Int64 v = 0;
  if (!plat::TryStrToInt64(s, v)) return false;
  value = v;
  return true;
}

bool IsText(const plat::Variant& v) { return plat::VarIsStr(v); }

bool IntegerOf(const plat::Variant& v, std::int64_t& out) {
  switch (v.VarType()) {
    case plat::varSmallint:
    case plat::varInteger:
    case plat::varInt64:
      out = v.RawInt();
      return true;
    default:
      return false;
  }
}

double NumberOf(const plat::Variant& v) {
  if (plat::VarIsStr(v)) {
    double d = 0;
    return TryTextToNumber(v.RawString(), d) ? d : 0;
  }
  // Empty and null values are caught before AsDouble and count as 0.
  if (v.IsEmpty() || v.IsNull()) return 0;
  return v.AsDouble();  // numbers, Boolean, dates
}

plat::UnicodeString TextOf(const plat::Variant& v) { return plat::VarToStr(v); }

plat::Variant TextValue(const plat::UnicodeString& s) { return plat::Variant(s); }
plat::Variant IntValue(std::int64_t v) { return plat::Variant(v); }

double CheckFloat(double v) {
  if (std::isnan(v)) throw plat::EInvalidOp(plat::SInvalidOp);
  if (std::isinf(v)) throw plat::EOverflow(plat::SOverflow);
  return v;
}

plat::Variant FloatValue(double v) { return plat::Variant(CheckFloat(v)); }

double ToDouble(const plat::Variant& v) { return v.AsDouble(); }
std::int64_t ToInt64(const plat::Variant& v) { return v.AsInt64(); }

namespace {
thread_local const char* gStackBase = nullptr;
}

// Nested scopes find the base already set and leave it alone; only the outermost one sets and
// clears it.
TStackScope::TStackScope() : FOutermost(gStackBase == nullptr) {
  if (FOutermost) gStackBase = static_cast<const char*>(__builtin_frame_address(0));
}

TStackScope::~TStackScope() {
  if (FOutermost) gStackBase = nullptr;
}

void CheckStack(const char16_t* stage) {
  if (!gStackBase) return;
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  // The distance is taken in either direction, so the way the stack grows does not matter.
  std::size_t used = here < gStackBase ? static_cast<std::size_t>(gStackBase - here)
                                       : static_cast<std::size_t>(here - gStackBase);
  if (used > StackBudget) Fail(plat::UnicodeString(stage) + u" error: expression nested too deeply.");
}

}  // namespace velt::fatexp_detail
