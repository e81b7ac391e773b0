#pragma once
// Sizes of test cases that differ between the normal build and the
// sanitizer build. A case whose large size checks scale (a long chain, a
// big stream) keeps that size in the normal build; under the sanitizer,
// where each byte touched costs many times more and a smaller case finds
// the same memory faults, it runs smaller.

namespace test_support {

// VELT_SANITIZED is defined by the build for the sanitizer tree, whichever
// compiler makes it.
#ifdef VELT_SANITIZED
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

// Normal in the normal build, Small under the sanitizer.
template <class T>
constexpr T SanitizedSize(T Normal, T Small) {
  return Sanitized ? Small : Normal;
}

}  // namespace test_support
