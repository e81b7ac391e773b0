// Which positions a document stores, and the record of a position that has
// no cell object: its column's defaults and the grid's font, in the layout
// of the cell record, so that the reader makes a cell that shows the same.

#include <cstdint>

#include "grid/CellRecordWriter.h"
#include "grid/RecordFields.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "platform/system/Exceptions.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;

namespace {

// Writes the fields of a record one after the other.
class TFieldsOut {
 public:
  explicit TFieldsOut(TStream* S) : FS(S) {}
  void Num(TRecordFieldKind Kind, std::int64_t V) {
    TRecordFieldValue X;
    X.I = V;
    WriteRecordField(FS, Kind, X);
  }
  void Bool(bool V) { Num(rfBool, V ? 1 : 0); }
  void U8(int V) { Num(rfU8, V); }
  void I32(std::int64_t V) { Num(rfI32, V); }
  void Float(TRecordFieldKind Kind, double V) {
    TRecordFieldValue X;
    X.D = V;
    WriteRecordField(FS, Kind, X);
  }
  void Text(const UnicodeString& V) {
    TRecordFieldValue X;
    X.S = V;
    WriteRecordField(FS, rfText, X);
  }
  TStream* FS;
};

// The attributes of a cell object compared with those of an untouched cell;
// true when any differs. Rich text, field binding and the editing and
// printing attributes count too: a cell that differs only there would lose
// it when it is not written.
bool StyleDiffers(TCustomVeltGrid& G, TCellInfo& C) {
  // A bound cell's state and text come through its field, whose OnGetText
  // may free the grid with the cell.
  const TEventToken Token = G.EventToken();
  auto Alive = [&Token] {
    if (!Token.GridAlive()) throw plat::EAbort(u"The grid went while its cells were written");
  };
  const bool Checked = C.GetChecked();
  Alive();
  const bool HasText = !C.GetText().empty();
  Alive();
  if (C.GetReadOnly() || C.GetFixCell() || C.GetWordWrap() || C.GetAutoHeight() || Checked ||
      C.GetLeftFrame() || C.GetTopFrame() || C.GetRightFrame() || C.GetBottomFrame() || C.GetTileGraphic() ||
      C.GetStretch() || C.GetStretchFine() || C.GetVerticalText() || C.GetTransparent() || C.GetCtl3D() ||
      C.GetTrimZero() || C.GetShrinkToFit())
    return true;
  if (HasText || !C.GetLeftText().empty() || !C.GetRightText().empty() || !C.GetName().empty() ||
      !C.GetMask().empty() || !C.GetTag().empty() || !C.GetHint().empty() || !C.GetValueChecked().empty() ||
      !C.GetValueUnChecked().empty() || !C.GetFieldName().empty())
    return true;
  if (C.GetHorAlignment() != plat::taLeftJustify || C.GetBackColor() != G.GetColor() || C.GetRows() != 1 ||
      C.GetCols() != 1 || C.GetCellType() != ctEdit || C.GetBiasColor() != 0 || C.GetTransparentColor() != 0)
    return true;
  if (!C.InternalBottomLine() || !C.InternalTopLine() || !C.GetLeftLine() || !C.GetRightLine() ||
      !C.GetThousandSeparators() || !C.GetDirectInput())
    return true;
  if (C.GetValueType() != vtString || C.GetDigits() != 2 || C.GetPasswordChar() != 0 || C.GetMaxLength() != 0)
    return true;
  if (C.GetLeftFrameWidth() != 1 || C.GetTopFrameWidth() != 1 || C.GetRightFrameWidth() != 1 ||
      C.GetBottomFrameWidth() != 1 || C.GetLeftFrameColor() != 0 || C.GetTopFrameColor() != 0 ||
      C.GetRightFrameColor() != 0 || C.GetBottomFrameColor() != 0)
    return true;
  if (C.GetLeftFrameStyle() != plat::psSolid || C.GetTopFrameStyle() != plat::psSolid ||
      C.GetRightFrameStyle() != plat::psSolid || C.GetBottomFrameStyle() != plat::psSolid ||
      C.GetBiasDirection() != 0 || C.GetBiasStyle() != plat::psSolid || C.GetBrushStyle() != plat::bsSolid ||
      C.GetCursor() != 0 || C.GetFontAngle() != 0 || C.GetBiasWidth() != 1)
    return true;
  if (C.GetVerAlignment() != vtaCenter || C.GetGraphicHorAlign() != plat::taCenter ||
      C.GetGraphicVerAlign() != vtaCenter || C.GetComboItemHeight() != 13)
    return true;
  if (C.GetTextLMargin() != 3 || C.GetTextTMargin() != 2 || C.GetTextRMargin() != 4 || C.GetTextBMargin() != 2 ||
      C.GetGraphicLMargin() != 4 || C.GetGraphicTMargin() != 4 || C.GetGraphicRMargin() != 4 ||
      C.GetGraphicBMargin() != 4)
    return true;
  if (C.GetImageIndex() != -1 || C.GetItemIndex() != -1 || C.GetIncrement() != 1.0) return true;
  // What the record stores beyond the classic attributes, against the
  // values a position without a cell object is written with.
  if (!C.GetPrintable() || !C.GetPrintCurrencyLine() || !C.GetShowCurrencyLine() || C.GetVerticalTextSpace() != 3 ||
      C.GetTabNextRow() != -1 || C.GetTabNextCol() != -1 || C.GetDropDownCount() != 7 ||
      C.GetCharCase() != velt::ecNormal)
    return true;
  plat::TMemoryStream* Rich = C.GetRichStream();
  return Rich && Rich->GetSize() > 0;
}

}  // namespace

bool TDefaultCellRecord::CellChanged(TCustomVeltGrid& G, TCellInfo* Cell, int Row, int Col) {
  if (!Cell) return G.MasterDBField(Row, Col) || G.IsBodyDBCell(Row, Col) || static_cast<bool>(G.OnGetText);
  // A text of its own is written whatever else the cell holds.
  if (TCellRecordWriter::HoldsText(*Cell)) return true;
  if (Cell->PeekFont()) return true;
  if (Cell->PeekItems() && Cell->PeekItems()->GetCount() > 0) return true;
  plat::TPicture* P = Cell->PeekGraphic();
  if (P && P->GetGraphic() && (P->GetWidth() != 0 || P->GetHeight() != 0)) return true;
  return StyleDiffers(G, *Cell);
}

void TDefaultCellRecord::RaiseGetText(TCustomVeltGrid& G, int Row, int Col, UnicodeString& Text) {
  if (!G.OnGetText) return;
  const TEventToken Token = G.EventToken();
  G.OnGetText(&G, Row, Col, Text);
  if (!Token.GridAlive()) throw plat::EAbort(u"The grid went while its cells were written");
}

void TDefaultCellRecord::Write(TCustomVeltGrid& G, int Row, int Col, TStream* S) {
  S->SetSize(0);
  S->SetPosition(0);
  TVeltColumn* Column = G.Columns(Col);
  TVeltColumn Detached(nullptr);
  TVeltColumn& K = Column ? *Column : Detached;
  TFieldsOut Out(S);
  S->WriteBuffer("Cell", 4);
  const TEventToken Token = G.EventToken();
  // A bound cell's text comes through its field, whose OnGetText may free
  // the grid.
  UnicodeString Text = G.GetCellText(Row, Col);
  if (!Token.GridAlive()) throw plat::EAbort(u"The grid went while its cells were written");
  RaiseGetText(G, Row, Col, Text);
  Out.Text(Text);
  for (int I = 0; I < 4; ++I) Out.Text(UnicodeString());  // LeftText, RightText, Name, Tag
  Out.Text(K.GetMask());
  Out.I32(0);  // no items
  Out.I32(0);  // no picture
  plat::TFont* F = G.GetFont();
  Out.Text(F ? F->GetName() : UnicodeString());
  Out.I32(F ? F->GetSize() : 0);
  Out.U8(F ? static_cast<int>(F->GetCharset()) : 0);
  Out.I32(F ? static_cast<std::int64_t>(F->GetColor()) : 0);
  for (plat::TFontStyle St : {plat::fsBold, plat::fsItalic, plat::fsUnderline, plat::fsStrikeOut})
    Out.Bool(F && F->GetStyle().Contains(St));
  Out.Bool(K.GetReadOnly());
  Out.U8(G.GetDefaultAlignment(Row, Col));
  Out.U8(K.GetVerAlignment());
  Out.I32(G.GetCellBackColor(Row, Col));
  Out.I32(1), Out.I32(1);  // merge span
  Out.Bool(K.GetFixCell()), Out.Bool(K.GetWordWrap()), Out.Bool(K.GetAutoHeight());
  Out.U8(G.GetDefaultCellType(Row, Col));
  Out.U8(K.GetGraphicHorAlign());
  Out.I32(K.GetBiasColor());
  Out.Bool(false);  // Checked: a position without a bound field is not checked
  for (int I = 0; I < 4; ++I) Out.Bool(true);  // grid lines
  Out.U8(K.GetValueType());
  Out.I32(K.GetDigits());
  Out.Bool(K.GetThousandSeparators());
  Out.U8(static_cast<std::uint8_t>(K.GetPasswordChar()));
  Out.I32(K.GetMaxLength());
  Out.Bool(K.GetDirectInput());
  for (int I = 0; I < 4; ++I) Out.Bool(false);  // frames
  Out.Bool(K.GetTileGraphic()), Out.Bool(K.GetStretch()), Out.Bool(K.GetStretchFine()), Out.Bool(K.GetVerticalText());
  for (int I = 0; I < 4; ++I) Out.I32(1);  // frame widths
  for (int I = 0; I < 4; ++I) Out.I32(0);  // frame colours
  for (int I = 0; I < 4; ++I) Out.U8(0);   // frame styles
  Out.U8(K.GetBiasDirection());
  Out.I32(K.GetBiasWidth());
  Out.U8(K.GetBiasStyle());
  Out.I32(K.GetTransparentColor());
  Out.Bool(K.GetTransparent());
  Out.I32(G.GetColWidth(Col));
  Out.I32(G.GetRowHeight(Row));
  Out.I32(K.GetComboItemHeight());
  Out.U8(K.GetGraphicVerAlign());
  for (int M : {K.GetGraphicLMargin(), K.GetGraphicTMargin(), K.GetGraphicRMargin(), K.GetGraphicBMargin(),
                K.GetTextLMargin(), K.GetTextTMargin(), K.GetTextRMargin(), K.GetTextBMargin()})
    Out.I32(M);
  Out.I32(K.GetImageIndex());
  Out.Bool(false);  // Ctl3D
  Out.Num(rfI16, K.GetCursor());
  Out.Text(K.GetHint());
  Out.I32(-1);  // ItemIndex
  Out.Float(rfExt, K.GetIncrement());
  Out.I32(0);                // no rich text
  Out.Float(rfExt, 0);       // formula value
  Out.U8(K.GetBrushStyle());
  Out.Bool(false);  // IsNumber
  Out.Text(K.GetValueChecked());
  Out.Text(K.GetValueUnChecked());
  Out.Text(UnicodeString());  // FieldName
  Out.Bool(false);            // TrimZero
  Out.I32(0);                 // FontAngle
  Out.Bool(false);            // ShrinkToFit
  Out.Bool(true), Out.Bool(true);  // Printable, PrintCurrencyLine
  Out.I32(3);                      // VerticalTextSpace
  Out.Float(rfDouble, G.GetPhyColWidth(Col));
  Out.Float(rfDouble, G.GetPhyRowHeight(Row));
  Out.I32(-1), Out.I32(-1);  // TabNextRow, TabNextCol
  Out.Bool(true);            // ShowCurrencyLine
  Out.I32(7);                // DropDownCount
  Out.U8(0);                 // CharCase
  S->SetPosition(0);
}

// ---- The grid's members ----

bool TCustomVeltGrid::CellChanged(TCellInfo* Cell, int ARow, int ACol) {
  return TDefaultCellRecord::CellChanged(*this, Cell, ARow, ACol);
}

void TCustomVeltGrid::SaveCellToStream(int ARow, int ACol, TStream* Stream) {
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return Cell->SaveToStream(Stream);
  TDefaultCellRecord::Write(*this, ARow, ACol, Stream);
}

}  // namespace velt
