// Records shared between cells of equal style: the comparison and hash of
// two records, the copy a write makes of a shared one, and the pool that
// makes equal records one.

#include <cstring>
#include <tuple>

#include "grid/CellRec.h"

namespace velt {

namespace {

// Every field but the floating-point and variant ones, which compare by
// their bits below. A field added to TCellRec belongs here (or below).
auto PlainFields(const TCellRec& R) {
  return std::tie(R.BoolData1, R.typeData1, R.typeData2, R.ByteData1, R.ByteData2, R.FCursor, R.FBackColor,
                  R.FBiasColor, R.FRightFrameColor, R.FLeftFrameColor, R.FTopFrameColor, R.FBottomFrameColor,
                  R.FTransparentColor, R.FMaxLength, R.FRows, R.FCols, R.FMergeCol, R.FMergeRow, R.FComboItemHeight,
                  R.tmData1, R.tmData2, R.gmData1, R.gmData2, R.FItemIndex, R.FImageIndex, R.FFontAngle,
                  R.FVerticalTextSpace, R.FTabNextRow, R.FTabNextCol, R.FDropDownCount);
}

auto Texts(const TCellRec& R) {
  return std::tie(R.FLeftText, R.FRightText, R.FName, R.FMask, R.FTag, R.FHint, R.FValueChecked, R.FValueUnChecked,
                  R.FFieldName, R.FFormulaVarValue);
}

std::uint64_t Bits(double D) {
  std::uint64_t U;
  std::memcpy(&U, &D, sizeof U);
  return U;
}

bool SameVariant(const plat::Variant& A, const plat::Variant& B) {
  return A.VarType() == B.VarType() && A.RawInt() == B.RawInt() && Bits(A.RawDouble()) == Bits(B.RawDouble()) &&
         A.RawString() == B.RawString();
}

struct THash {
  std::uint64_t H = 1469598103934665603ULL;
  void Mix(std::uint64_t V) { H = (H ^ V) * 1099511628211ULL; }
  void Mix(const plat::UnicodeString& S) {
    Mix(S.size());
    for (char16_t C : S) Mix(C);
  }
};

}  // namespace

bool SameCellRec(const TCellRec& A, const TCellRec& B) {
  return PlainFields(A) == PlainFields(B) && Bits(A.FIncrement) == Bits(B.FIncrement) &&
         SameVariant(A.FFormulaValue, B.FFormulaValue) && Texts(A) == Texts(B);
}

std::size_t HashCellRec(const TCellRec& R) {
  THash H;
  std::apply([&](const auto&... F) { (H.Mix(static_cast<std::uint64_t>(F)), ...); }, PlainFields(R));
  std::apply([&](const auto&... S) { (H.Mix(S), ...); }, Texts(R));
  H.Mix(Bits(R.FIncrement));
  const plat::Variant& V = R.FFormulaValue;
  H.Mix(V.VarType());
  H.Mix(static_cast<std::uint64_t>(V.RawInt()));
  H.Mix(Bits(V.RawDouble()));
  H.Mix(V.RawString());
  return static_cast<std::size_t>(H.H ^ (H.H >> 29));
}

void TCellRecRef::Make() {
  reset();
  FBox = new TBox;
}

void TCellRecRef::Unshare() {
  TBox* Own = new TBox{FBox->Rec};
  --FBox->Refs;
  FBox = Own;
}

void TCellRecRef::ShareWith(const TCellRecRef& Other) {
  if (Other.FBox == FBox) return;
  if (Other.FBox) ++Other.FBox->Refs;
  reset();
  FBox = Other.FBox;
}

void TCellRecPool::Share(TCellRecRef& Ref) {
  if (!Ref) return;
  const std::size_t H = HashCellRec(*Ref);
  auto [Lo, Hi] = FRecords.equal_range(H);
  for (auto It = Lo; It != Hi; ++It)
    if (It->second.get() == Ref.get() || SameCellRec(*It->second, *Ref)) {
      Ref.ShareWith(It->second);
      return;
    }
  TCellRecRef Held;
  Held.ShareWith(Ref);
  FRecords.emplace(H, std::move(Held));
}

}  // namespace velt
