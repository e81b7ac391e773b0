#pragma once
// Set<Enum>: a set over the values of an enumeration, as a bit set of up to
// 128 elements (values 0..127). Built from an initializer list:
//
//   Set<TFontStyle> style{fsBold, fsItalic};
//   style.Include(fsUnderline);
//   if (style.Contains(fsBold)) ...
//   style = style - Set<TFontStyle>{fsItalic};
//
// Iteration visits the members in ascending order of their values.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>

namespace plat {

template <class Enum>
class Set {
  static_assert(std::is_enum_v<Enum>, "Set<> needs an enumeration");

 public:
  static constexpr int MaxElements = 128;

  constexpr Set() = default;
  constexpr Set(std::initializer_list<Enum> values) {
    for (Enum v : values) Include(v);
  }

  // The set whose bits are the two words (element i is bit i % 64 of word
  // i / 64); for streaming sets as integers.
  static constexpr Set FromWords(std::uint64_t low, std::uint64_t high = 0) {
    Set s;
    s.FBits[0] = low;
    s.FBits[1] = high;
    return s;
  }
  constexpr std::uint64_t Word(int index) const { return (index == 0 || index == 1) ? FBits[index] : 0; }

  constexpr Set& Include(Enum v) {
    int i = Ordinal(v);
    FBits[i >> 6] |= std::uint64_t{1} << (i & 63);
    return *this;
  }
  constexpr Set& Exclude(Enum v) {
    int i = Ordinal(v);
    FBits[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
    return *this;
  }
  constexpr bool Contains(Enum v) const {
    int i = static_cast<int>(v);
    if (i < 0 || i >= MaxElements) return false;
    return (FBits[i >> 6] >> (i & 63)) & 1;
  }
  // True when every member of `other` is in this set.
  constexpr bool Contains(const Set& other) const {
    return (other.FBits[0] & ~FBits[0]) == 0 && (other.FBits[1] & ~FBits[1]) == 0;
  }
  constexpr bool empty() const { return FBits[0] == 0 && FBits[1] == 0; }
  constexpr int size() const { return std::popcount(FBits[0]) + std::popcount(FBits[1]); }
  constexpr void clear() { FBits[0] = FBits[1] = 0; }

  friend constexpr Set operator+(const Set& a, const Set& b) { return FromWords(a.FBits[0] | b.FBits[0], a.FBits[1] | b.FBits[1]); }
  friend constexpr Set operator-(const Set& a, const Set& b) { return FromWords(a.FBits[0] & ~b.FBits[0], a.FBits[1] & ~b.FBits[1]); }
  friend constexpr Set operator*(const Set& a, const Set& b) { return FromWords(a.FBits[0] & b.FBits[0], a.FBits[1] & b.FBits[1]); }
  friend constexpr bool operator==(const Set& a, const Set& b) = default;
  constexpr Set& operator+=(const Set& b) { return *this = *this + b; }
  constexpr Set& operator-=(const Set& b) { return *this = *this - b; }
  constexpr Set& operator*=(const Set& b) { return *this = *this * b; }
  constexpr Set& operator<<(Enum v) { return Include(v); }
  constexpr Set& operator>>(Enum v) { return Exclude(v); }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Enum;
    using difference_type = std::ptrdiff_t;
    using pointer = const Enum*;
    using reference = Enum;

    constexpr const_iterator() = default;
    constexpr Enum operator*() const { return static_cast<Enum>(FIndex); }
    constexpr const_iterator& operator++() {
      FIndex = FSet->NextFrom(FIndex + 1);
      return *this;
    }
    constexpr const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const const_iterator& a, const const_iterator& b) { return a.FIndex == b.FIndex; }

   private:
    friend class Set;
    constexpr const_iterator(const Set* s, int index) : FSet(s), FIndex(index) {}
    const Set* FSet = nullptr;
    int FIndex = MaxElements;
  };

  constexpr const_iterator begin() const { return const_iterator(this, NextFrom(0)); }
  constexpr const_iterator end() const { return const_iterator(this, MaxElements); }

 private:
  static constexpr int Ordinal(Enum v) {
    int i = static_cast<int>(v);
    if (i < 0 || i >= MaxElements) throw std::out_of_range("Set<>: enumeration value outside 0..127");
    return i;
  }
  // The smallest member >= i, or MaxElements.
  constexpr int NextFrom(int i) const {
    while (i < MaxElements) {
      std::uint64_t word = FBits[i >> 6] >> (i & 63);
      if (word != 0) return i + std::countr_zero(word);
      i = (i | 63) + 1;
    }
    return MaxElements;
  }

  std::uint64_t FBits[2] = {0, 0};
};

}  // namespace plat
