#pragma once
// TCellFontRef: a cell's reference to its own font, which cells of equal
// font may share (an import gives every cell of one workbook style the same
// font object). A shared font is never changed: the holder that wants to
// change its font takes a copy of its own first (Unshare), so a change
// reaches one cell only. A font shared by several holders has no OnChange
// handler; a font held by one cell may carry that cell's handler. The count
// is not atomic: cells belong to one thread.

#include <cstdint>

#include "platform/graphics/Graphics.h"

namespace velt {

class TCellFontRef {
 public:
  TCellFontRef() = default;
  TCellFontRef(const TCellFontRef&) = delete;
  TCellFontRef& operator=(const TCellFontRef&) = delete;
  TCellFontRef(TCellFontRef&& Other) noexcept : FBox(Other.FBox) { Other.FBox = nullptr; }
  TCellFontRef& operator=(TCellFontRef&& Other) noexcept {
    if (this != &Other) {
      reset();
      FBox = Other.FBox;
      Other.FBox = nullptr;
    }
    return *this;
  }
  ~TCellFontRef() { reset(); }

  explicit operator bool() const { return FBox != nullptr; }
  // The font, to read; nil without one. Write only to a font that is not
  // Shared().
  plat::TFont* get() const { return FBox ? &FBox->Font : nullptr; }
  plat::TFont* operator->() const { return &FBox->Font; }
  bool Shared() const { return FBox && FBox->Refs > 1; }
  // The number of holders (0 without a font).
  std::uint32_t Holders() const { return FBox ? FBox->Refs : 0; }

  // A new font of its own (the platform's default font), in place of what
  // was held.
  void Make() {
    reset();
    FBox = new TBox;
  }
  // Replaces a shared font by a copy of its own (no handler); nothing
  // when the font is not shared.
  void Unshare() {
    if (!Shared()) return;
    TBox* Own = new TBox;
    Own->Font.Assign(&FBox->Font);
    --FBox->Refs;
    FBox = Own;
  }
  // Refers to Other's font (shared from now on, so its handler is
  // dropped), dropping its own. Other without a font leaves none.
  void ShareWith(const TCellFontRef& Other) {
    if (Other.FBox == FBox) return;
    if (Other.FBox) {
      ++Other.FBox->Refs;
      Other.FBox->Font.OnChange = nullptr;
    }
    reset();
    FBox = Other.FBox;
  }
  // Drops the reference; the font goes with its last holder. A font left
  // with others loses the handler of the one that let go.
  void reset() {
    if (FBox) {
      if (--FBox->Refs == 0)
        delete FBox;
      else
        FBox->Font.OnChange = nullptr;
    }
    FBox = nullptr;
  }

 private:
  struct TBox {
    plat::TFont Font;
    std::uint32_t Refs = 1;
  };
  TBox* FBox = nullptr;
};

}  // namespace velt
