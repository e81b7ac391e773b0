#pragma once
// A sequence with a gap at the place of the last change: a replacement
// moves only the elements between the old gap and the new place, so
// repeated edits in one place cost the same whatever the sequence's size.
// Reading an element is as cheap as in a vector; a contiguous view of a
// range closes the gap over that range first.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace plat {

template <class T>
class GapBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

 public:
  std::size_t size() const { return FBuf.size() - Gap(); }
  bool empty() const { return size() == 0; }
  T operator[](std::size_t i) const { return FBuf[i < FGapStart ? i : i + Gap()]; }
  T& at(std::size_t i) { return FBuf[i < FGapStart ? i : i + Gap()]; }
  T back() const { return (*this)[size() - 1]; }
  T& back() { return at(size() - 1); }

  void clear() {
    FBuf.clear();
    FGapStart = FGapEnd = 0;
  }
  void assign(std::size_t n, T v) {
    FBuf.assign(n, v);
    FGapStart = FGapEnd = n;
  }
  void assign(std::span<const T> s) {
    FBuf.assign(s.begin(), s.end());
    FGapStart = FGapEnd = s.size();
  }
  // [pos, pos + n) of another buffer.
  void assign(const GapBuffer& from, std::size_t pos, std::size_t n) {
    FBuf.resize(n);
    from.copy(pos, n, FBuf.data());
    FGapStart = FGapEnd = n;
  }

  // Replaces [pos, pos + removed) by `with`.
  void replace(std::size_t pos, std::size_t removed, std::span<const T> with) {
    MoveGap(pos);
    FGapEnd += removed;  // the removed elements join the gap
    Reserve(with.size());
    if (!with.empty()) std::memcpy(FBuf.data() + FGapStart, with.data(), with.size() * sizeof(T));
    FGapStart += with.size();
  }
  // Replaces [pos, pos + removed) by n copies of v.
  void replace(std::size_t pos, std::size_t removed, std::size_t n, T v) {
    MoveGap(pos);
    FGapEnd += removed;
    Reserve(n);
    std::fill_n(FBuf.data() + FGapStart, n, v);
    FGapStart += n;
  }
  void append(std::span<const T> s) { replace(size(), 0, s); }
  void push_back(T v) { replace(size(), 0, 1, v); }
  void pop_back() { replace(size() - 1, 1, 0, T()); }
  void resize(std::size_t n, T v) {
    if (n > size()) replace(size(), 0, n - size(), v);
    else replace(n, size() - n, 0, v);
  }

  // Copies [pos, pos + n) to out.
  void copy(std::size_t pos, std::size_t n, T* out) const {
    std::size_t a = std::min(n, FGapStart > pos ? FGapStart - pos : 0);
    if (a) std::memcpy(out, FBuf.data() + pos, a * sizeof(T));
    if (n > a) std::memcpy(out + a, FBuf.data() + pos + a + Gap(), (n - a) * sizeof(T));
  }
  // [pos, pos + n) as one piece, valid until the next change or view (the
  // gap moves out of the range: the cost is the distance it moves).
  std::span<const T> view(std::size_t pos, std::size_t n) const {
    if (pos < FGapStart && pos + n > FGapStart) {
      // Whichever side is nearer.
      auto* self = const_cast<GapBuffer*>(this);
      if (FGapStart - pos < pos + n - FGapStart) self->MoveGap(pos);
      else self->MoveGap(pos + n);
    }
    const T* base = FBuf.data() + (pos < FGapStart ? pos : pos + Gap());
    return {base, n};
  }

 private:
  std::size_t Gap() const { return FGapEnd - FGapStart; }
  void MoveGap(std::size_t pos) {
    T* b = FBuf.data();
    if (pos < FGapStart) {
      std::memmove(b + FGapEnd - (FGapStart - pos), b + pos, (FGapStart - pos) * sizeof(T));
    } else if (pos > FGapStart) {
      std::memmove(b + FGapStart, b + FGapEnd, (pos - FGapStart) * sizeof(T));
    }
    FGapEnd = pos + Gap();
    FGapStart = pos;
  }
  // Makes the gap hold at least n elements, growing geometrically.
  void Reserve(std::size_t n) {
    if (Gap() >= n) return;
    std::size_t tail = FBuf.size() - FGapEnd;
    std::size_t want = std::max({FBuf.size() + n - Gap(), FBuf.size() * 3 / 2, std::size_t(64)}) + 64;
    FBuf.resize(want);
    T* b = FBuf.data();
    std::size_t newEnd = want - tail;
    if (tail) std::memmove(b + newEnd, b + FGapEnd, tail * sizeof(T));
    FGapEnd = newEnd;
  }

  std::vector<T> FBuf;
  std::size_t FGapStart = 0, FGapEnd = 0;
};

}  // namespace plat
