// The cell record's writer (see CellRecordWriter.h). The fields follow the
// field table of CellRecord.cpp in order: texts and byte runs with an int32
// count first, booleans and enumerations in one byte, numbers in four,
// the cursor in two, Increment and the formula value as 80-bit extended,
// the physical sizes as doubles.

#include "grid/CellRecordWriter.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/data/GridDataBinding.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Extended.h"
#include "platform/system/SysUtils.h"
#include "platform/system/Variant.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The bytes of a record besides its texts and byte runs: the tag, twelve
// text counts, two byte-run counts and the fixed fields (13 of the font,
// the style block of 96, the sizes 8, the block of 44 and the last 68).
constexpr std::int64_t FixedBytes = 4 + 12 * 4 + 2 * 4 + 13 + 96 + 8 + 44 + 68;

const UnicodeString& Empty() {
  static const UnicodeString E;
  return E;
}

// Little-endian stores into room made for them.
struct TOut {
  unsigned char* P;
  void U8(std::uint32_t V) { *P++ = static_cast<unsigned char>(V); }
  void Bool(bool V) { *P++ = V ? 1 : 0; }
  void I16(std::int64_t V) {
    const auto U = static_cast<std::uint16_t>(V);
    P[0] = static_cast<unsigned char>(U), P[1] = static_cast<unsigned char>(U >> 8);
    P += 2;
  }
  void I32(std::int64_t V) {
    const auto U = static_cast<std::uint32_t>(V);
    P[0] = static_cast<unsigned char>(U), P[1] = static_cast<unsigned char>(U >> 8);
    P[2] = static_cast<unsigned char>(U >> 16), P[3] = static_cast<unsigned char>(U >> 24);
    P += 4;
  }
  void Ext(double D) {
    plat::DoubleToExtended(D, P);
    P += 10;
  }
  void Double(double D) {
    std::uint64_t U;
    std::memcpy(&U, &D, 8);
    for (int I = 0; I < 8; ++I) P[I] = static_cast<unsigned char>(U >> (8 * I));
    P += 8;
  }
  void Text(const UnicodeString& S) {
    I32(static_cast<std::int64_t>(S.size() * 2));
    if constexpr (std::endian::native == std::endian::little) {
      if (!S.empty()) std::memcpy(P, S.data(), S.size() * 2);
      P += S.size() * 2;
    } else {
      for (char16_t C : S) *P++ = static_cast<unsigned char>(C), *P++ = static_cast<unsigned char>(C >> 8);
    }
  }
  void Run(const plat::TMemoryStream* M) {
    const std::int64_t N = M ? const_cast<plat::TMemoryStream*>(M)->GetSize() : 0;
    I32(N);
    if (N > 0) std::memcpy(P, M->GetMemory(), static_cast<std::size_t>(N));
    if (N > 0) P += N;
  }
};

// The formula value as the record stores it: the number its text reads as
// (0 for a text that is none). Integers and an empty value need no text.
double FormulaNumber(const plat::Variant& V) {
  switch (V.VarType()) {
    case plat::varEmpty: return 0;
    case plat::varSmallint:
    case plat::varInteger: return static_cast<double>(V.RawInt());
    default: return plat::StrToFloatDef(plat::VarToStr(V), 0);
  }
}

// The stream as a memory stream to be filled in place; nil for any other,
// and for a class derived from one, whose own Write must see the bytes.
plat::TMemoryStream* PlainMemory(plat::TStream* S) {
  return typeid(*S) == typeid(plat::TMemoryStream) ? static_cast<plat::TMemoryStream*>(S) : nullptr;
}

}  // namespace

// What a record holds beyond its fixed fields, gathered before it is laid
// out; texts are referred to where the cell keeps them.
class TCellRecordLayout {
 public:
  explicit TCellRecordLayout(TCellInfo& C) : FCell(C), FGrid(*C.FOwner), FRow(C.GetRow()), FCol(C.FCol) {}

  // Gathers the cell's values (the text first: the grid's OnGetText may
  // supply it) and returns the record's length.
  std::int64_t Gather() {
    TCellInfo& C = FCell;
    const TCellRec* R = C.FData.get();
    FBound = FGrid.DataBinding().BodyDataSet() || FGrid.MasterDataSetActive();
    FCellType = R ? R->CellType() : FGrid.GetDefaultCellType(FRow, FCol);
    // A bound cell's text, mask and check state come through its field,
    // whose OnGetText may free the grid with this cell.
    const TEventToken Token = FGrid.EventToken();
    auto Alive = [&Token] {
      if (!Token.GridAlive()) throw plat::EAbort(u"The grid went while its cells were written");
    };
    if (FBound || !(R ? R->FFieldName : Empty()).empty() || FCellType == ctRichEdit) {
      FOwnText = C.GetText();
      Alive();
      FText = &FOwnText;
    } else {
      FText = &C.FText;
    }
    if (FText->empty()) {
      FOwnText = *FText;
      FText = &FOwnText;
      TDefaultCellRecord::RaiseGetText(FGrid, FRow, FCol, FOwnText);
      // The handler's edits may have given the cell a record or a type.
      R = C.FData.get();
      FCellType = R ? R->CellType() : FGrid.GetDefaultCellType(FRow, FCol);
    }
    if (FBound) {
      // Read before the record is measured: nothing runs a handler while
      // it is laid out.
      FChecked = C.GetChecked();
      Alive();
      FMask = C.GetMask();
      Alive();
      R = C.FData.get();
      FCellType = R ? R->CellType() : FGrid.GetDefaultCellType(FRow, FCol);
    }
    FColumn = R ? nullptr : &C.Column();
    if (!FBound) FMask = R ? R->FMask : FColumn->GetMask();
    if (C.FItems) FItems = C.FItems->GetText();
    plat::TPicture* P = C.FGraphic.get();
    if (P && P->GetGraphic() && P->GetWidth() > 0 && P->GetHeight() > 0) {
      FPicture.emplace();
      P->GetGraphic()->SaveToStream(&*FPicture);
    }
    if (C.FRichStream) {
      FRich.emplace();
      C.SaveRichTextToStream(&*FRich);
    }
    std::int64_t Texts = 0;
    const std::initializer_list<const UnicodeString*> All = {
        FText,   &LeftText(), &RightText(),    &Name(),          &Tag(),        &FMask,
        &FItems, &FontName(), &Hint(),         &ValueChecked(), &ValueUnChecked(), &FieldName()};
    for (const UnicodeString* S : All)
      Texts += static_cast<std::int64_t>(S->size()) * 2;
    return FixedBytes + Texts + (FPicture ? FPicture->GetSize() : 0) + (FRich ? FRich->GetSize() : 0);
  }

  // Stores the record into Size bytes at At.
  void Store(unsigned char* At, std::int64_t Size);

 private:
  const TCellRec* Rec() const { return FCell.FData.get(); }
  const UnicodeString& LeftText() const { return Rec() ? Rec()->FLeftText : Empty(); }
  const UnicodeString& RightText() const { return Rec() ? Rec()->FRightText : Empty(); }
  const UnicodeString& Name() const { return Rec() ? Rec()->FName : Empty(); }
  const UnicodeString& Tag() const { return Rec() ? Rec()->FTag : FColumn->GetTag(); }
  const UnicodeString& FontName() const { return FCell.FFont ? FCell.FFont->GetName() : Empty(); }
  const UnicodeString& Hint() const { return Rec() ? Rec()->FHint : FColumn->GetHint(); }
  const UnicodeString& ValueChecked() const { return Rec() ? Rec()->FValueChecked : FColumn->GetValueChecked(); }
  const UnicodeString& ValueUnChecked() const {
    return Rec() ? Rec()->FValueUnChecked : FColumn->GetValueUnChecked();
  }
  const UnicodeString& FieldName() const { return Rec() ? Rec()->FFieldName : Empty(); }
  void StoreStyle(TOut& O, const TCellRec& R);
  void StoreColumnStyle(TOut& O, const TVeltColumn& K);

  TCellInfo& FCell;
  TCustomVeltGrid& FGrid;
  const int FRow, FCol;
  bool FBound = false;
  bool FChecked = false;  // a bound cell's state, from its field
  TCellType FCellType = ctEdit;
  const UnicodeString* FText = nullptr;
  UnicodeString FOwnText, FMask, FItems;
  const TVeltColumn* FColumn = nullptr;
  std::optional<plat::TMemoryStream> FPicture, FRich;
};

void TCellRecordLayout::Store(unsigned char* At, std::int64_t Size) {
  TCellInfo& C = FCell;
  const TCellRec* R = Rec();
  TOut O{At};
  std::memcpy(O.P, R ? "Cell" : "Cel_", 4);
  O.P += 4;
  O.Text(*FText);
  O.Text(LeftText()), O.Text(RightText()), O.Text(Name()), O.Text(Tag()), O.Text(FMask);
  O.Text(FItems);
  O.Run(FPicture ? &*FPicture : nullptr);
  // The font: its name only when the cell has one of its own.
  O.Text(FontName());
  const plat::TFont* F = C.FFont ? C.FFont.get() : FGrid.GetFont();
  const plat::TFontStyles St = F->GetStyle();
  O.I32(F->GetSize()), O.U8(F->GetCharset()), O.I32(F->GetColor());
  O.Bool(St.Contains(plat::fsBold)), O.Bool(St.Contains(plat::fsItalic)), O.Bool(St.Contains(plat::fsUnderline));
  O.Bool(St.Contains(plat::fsStrikeOut));
  if (R)
    StoreStyle(O, *R);
  else
    StoreColumnStyle(O, *FColumn);
  if (O.P != At + Size) throw std::logic_error("cell record laid out at another length than measured");
}

// The fields from ReadOnly on, for a cell with its own style record.
void TCellRecordLayout::StoreStyle(TOut& O, const TCellRec& R) {
  using B = TCellRec;
  TCellInfo& C = FCell;
  const bool Checked = FBound ? FChecked : R.Bool(B::bChecked);
  const int ItemIndex = FCellType == ctCombo && C.FItems ? C.FItems->IndexOf(C.FText) : R.FItemIndex;
  O.Bool(R.Bool(B::bReadOnly)), O.U8(R.HorAlignment()), O.U8(R.VerAlignment()), O.I32(R.FBackColor);
  O.I32(R.FRows), O.I32(R.FCols);
  O.Bool(R.Bool(B::bFixCell)), O.Bool(R.Bool(B::bWordWrap)), O.Bool(R.Bool(B::bAutoHeight));
  O.U8(FCellType), O.U8(R.GraphicHorAlign()), O.I32(R.FBiasColor), O.Bool(Checked);
  O.Bool(R.Bool(B::bTopLine)), O.Bool(R.Bool(B::bLeftLine)), O.Bool(R.Bool(B::bRightLine));
  O.Bool(R.Bool(B::bBottomLine));
  O.U8(R.ValueType()), O.I32(R.Digits()), O.Bool(R.Bool(B::bThousandSeparators));
  O.U8(static_cast<std::uint8_t>(R.PasswordChar())), O.I32(static_cast<int>(R.FMaxLength));
  O.Bool(R.Bool(B::bDirectInput));
  O.Bool(R.Bool(B::bLeftFrame)), O.Bool(R.Bool(B::bTopFrame)), O.Bool(R.Bool(B::bRightFrame));
  O.Bool(R.Bool(B::bBottomFrame));
  O.Bool(R.Bool(B::bTileGraphic)), O.Bool(R.Bool(B::bStretch)), O.Bool(R.Bool(B::bStretchFine));
  O.Bool(R.Bool(B::bVerticalText));
  O.I32(R.LeftFrameWidth()), O.I32(R.TopFrameWidth()), O.I32(R.RightFrameWidth()), O.I32(R.BottomFrameWidth());
  O.I32(R.FLeftFrameColor), O.I32(R.FRightFrameColor), O.I32(R.FTopFrameColor), O.I32(R.FBottomFrameColor);
  O.U8(R.LeftFrameStyle()), O.U8(R.TopFrameStyle()), O.U8(R.RightFrameStyle()), O.U8(R.BottomFrameStyle());
  O.U8(R.BiasDirection()), O.I32(R.BiasWidth()), O.U8(R.BiasStyle()), O.I32(R.FTransparentColor);
  O.Bool(R.Bool(B::bTransparent));
  O.I32(FGrid.GetColWidth(FCol)), O.I32(FGrid.GetRowHeight(FRow));
  O.I32(R.FComboItemHeight), O.U8(R.GraphicVerAlign());
  O.I32(R.GraphicLMargin()), O.I32(R.GraphicTMargin()), O.I32(R.GraphicRMargin()), O.I32(R.GraphicBMargin());
  O.I32(R.TextLMargin()), O.I32(R.TextTMargin()), O.I32(R.TextRMargin()), O.I32(R.TextBMargin());
  O.I32(R.FImageIndex), O.Bool(R.Bool(B::bCtl3D)), O.I16(R.FCursor);
  O.Text(R.FHint), O.I32(ItemIndex), O.Ext(R.FIncrement);
  O.Run(FRich ? &*FRich : nullptr);
  O.Ext(FormulaNumber(R.FFormulaValue));
  O.U8(R.BrushStyle()), O.Bool(R.IsNumber());
  O.Text(R.FValueChecked), O.Text(R.FValueUnChecked), O.Text(R.FFieldName);
  O.Bool(R.TrimZero()), O.I32(R.FFontAngle), O.Bool(R.ShrinkToFit()), O.Bool(R.Printable());
  O.Bool(R.PrintCurrencyLine()), O.I32(R.FVerticalTextSpace);
  O.Double(FGrid.GetPhyColWidth(FCol)), O.Double(FGrid.GetPhyRowHeight(FRow));
  O.I32(R.FTabNextRow), O.I32(R.FTabNextCol), O.Bool(R.ShowCurrencyLine()), O.I32(R.FDropDownCount);
  O.U8(R.CharCase());
}

// The same fields for a cell without a style record: what its column gives,
// and a bare cell's constants where the column has no say.
void TCellRecordLayout::StoreColumnStyle(TOut& O, const TVeltColumn& K) {
  TCellInfo& C = FCell;
  const bool Checked = FBound && FChecked;
  const int ItemIndex = FCellType == ctCombo && C.FItems ? C.FItems->IndexOf(C.FText) : -1;
  O.Bool(K.GetReadOnly()), O.U8(FGrid.GetDefaultAlignment(FRow, FCol)), O.U8(K.GetVerAlignment());
  O.I32(K.GetBackColor()), O.I32(1), O.I32(1);
  O.Bool(K.GetFixCell()), O.Bool(K.GetWordWrap()), O.Bool(K.GetAutoHeight());
  O.U8(FCellType), O.U8(K.GetGraphicHorAlign()), O.I32(K.GetBiasColor()), O.Bool(Checked);
  O.Bool(true), O.Bool(true), O.Bool(true), O.Bool(true);  // grid lines
  O.U8(K.GetValueType()), O.I32(K.GetDigits()), O.Bool(K.GetThousandSeparators());
  O.U8(static_cast<std::uint8_t>(K.GetPasswordChar())), O.I32(K.GetMaxLength()), O.Bool(K.GetDirectInput());
  O.Bool(false), O.Bool(false), O.Bool(false), O.Bool(false);  // frames
  O.Bool(K.GetTileGraphic()), O.Bool(K.GetStretch()), O.Bool(K.GetStretchFine()), O.Bool(K.GetVerticalText());
  for (int I = 0; I < 4; ++I) O.I32(1);  // frame widths
  for (int I = 0; I < 4; ++I) O.I32(0);  // frame colours
  for (int I = 0; I < 4; ++I) O.U8(plat::psSolid);
  O.U8(K.GetBiasDirection()), O.I32(K.GetBiasWidth()), O.U8(K.GetBiasStyle()), O.I32(K.GetTransparentColor());
  O.Bool(K.GetTransparent());
  O.I32(FGrid.GetColWidth(FCol)), O.I32(FGrid.GetRowHeight(FRow));
  O.I32(K.GetComboItemHeight()), O.U8(K.GetGraphicVerAlign());
  O.I32(K.GetGraphicLMargin()), O.I32(K.GetGraphicTMargin()), O.I32(K.GetGraphicRMargin());
  O.I32(K.GetGraphicBMargin());
  O.I32(K.GetTextLMargin()), O.I32(K.GetTextTMargin()), O.I32(K.GetTextRMargin()), O.I32(K.GetTextBMargin());
  O.I32(K.GetImageIndex()), O.Bool(false), O.I16(K.GetCursor());
  O.Text(K.GetHint()), O.I32(ItemIndex), O.Ext(K.GetIncrement());
  O.Run(FRich ? &*FRich : nullptr);
  O.Ext(0);  // formula value
  O.U8(K.GetBrushStyle()), O.Bool(false);
  O.Text(K.GetValueChecked()), O.Text(K.GetValueUnChecked()), O.Text(Empty());
  O.Bool(K.GetTrimZero()), O.I32(K.GetFontAngle()), O.Bool(K.GetShrinkToFit()), O.Bool(K.GetPrintable());
  O.Bool(K.GetPrintCurrencyLine()), O.I32(K.GetVerticalTextSpace());
  O.Double(FGrid.GetPhyColWidth(FCol)), O.Double(FGrid.GetPhyRowHeight(FRow));
  O.I32(-1), O.I32(-1), O.Bool(K.GetShowCurrencyLine()), O.I32(K.GetDropDownCount());
  O.U8(K.GetCharCase());
}

void TCellRecordWriter::Write(TCellInfo& Cell, plat::TStream* Stream) {
  TCellRecordLayout Layout(Cell);
  const std::int64_t Size = Layout.Gather();
  Stream->SetSize(0);
  Stream->SetPosition(0);
  if (auto* M = PlainMemory(Stream)) {
    Layout.Store(M->WriteSpace(Size), Size);
  } else {
    std::vector<unsigned char> Bytes(static_cast<std::size_t>(Size));
    Layout.Store(Bytes.data(), Size);
    Stream->WriteBuffer(Bytes.data(), Size);
  }
  Stream->SetPosition(0);
}

void TCellRecordWriter::WriteChunk(TCellInfo& Cell, int Index, plat::TStream* Doc,
                                   std::vector<unsigned char>& Scratch) {
  TCellRecordLayout Layout(Cell);
  const std::int64_t Size = Layout.Gather();
  if (Size > std::numeric_limits<std::int32_t>::max() - 8) throw plat::EWriteError(u"Stream write error");
  auto Head = [&](unsigned char* At) {
    TOut O{At};
    O.I32(Index), O.I32(Size);
    Layout.Store(O.P, Size);
  };
  if (auto* M = PlainMemory(Doc)) return Head(M->WriteSpace(8 + Size));
  Scratch.resize(static_cast<std::size_t>(8 + Size));
  Head(Scratch.data());
  Doc->WriteBuffer(Scratch.data(), 8 + Size);
}

bool TCellRecordWriter::HoldsText(const TCellInfo& C) {
  if (C.FText.empty()) return false;
  const TCustomVeltGrid& G = *C.FOwner;
  if (G.DataBinding().BodyDataSet() || G.MasterDataSetActive()) return false;
  const TCellRec* R = C.FData.get();
  if (R && !R->FFieldName.empty()) return false;
  return (R ? R->CellType() : G.GetDefaultCellType(C.GetRow(), C.FCol)) != ctRichEdit;
}

void TCellInfo::SaveToStream(plat::TStream* Stream) { TCellRecordWriter::Write(*this, Stream); }

}  // namespace velt
