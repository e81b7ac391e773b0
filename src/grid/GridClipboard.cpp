// The clipboard keys' data services: a block of cells as Unicode text, a
// tab between cells and a line break between rows.
// TODO(data services): the "Cells" block format, "CSV" and
// "VeltGridFormat" go beside the text.

#include "grid/VeltGrid.h"

#include "platform/windows/Clipbrd.h"

namespace velt {

using plat::UnicodeString;

TCellArea TCustomVeltGrid::ClipboardArea() {
  if (FMultiSelBegin.Row != -1 && FMultiSelBegin.Col != -1)
    return TCellArea{FMultiSelBegin.Row, FMultiSelBegin.Col, FMultiSelEnd.Row, FMultiSelEnd.Col};
  int R = GetRealRow(), C = GetRealCol();
  if (ErrorRowCol(R, C)) return TCellArea{-1, -1, -1, -1};
  return InternalGetSelection(R, C, R, C);
}

void TCustomVeltGrid::CopyToClipBoard() {
  TCellArea A = ClipboardArea();
  if (ErrorRowCol(A.Row1, A.Col1) || ErrorRowCol(A.Row2, A.Col2)) return;
  UnicodeString Text;
  for (int R = A.Row1; R <= A.Row2; ++R) {
    if (R > A.Row1) Text += u"\r\n";
    for (int C = A.Col1; C <= A.Col2; ++C) {
      if (C > A.Col1) Text += u'\t';
      TCellInfo* Cell = PeekCell(R, C);
      if (Cell && !Cell->GetNeedDraw()) continue;  // covered by a merged block
      Text += GetCellText(R, C);
    }
  }
  plat::Clipboard()->SetAsText(Text);
}

void TCustomVeltGrid::CutToClipBoard() {
  TCellArea A = ClipboardArea();
  if (ErrorRowCol(A.Row1, A.Col1) || ErrorRowCol(A.Row2, A.Col2)) return;
  CopyToClipBoard();
  if (FEditorMode) HideEditor();
  for (int R = A.Row1; R <= A.Row2; ++R)
    for (int C = A.Col1; C <= A.Col2; ++C) {
      TCellInfo* Cell = PeekCell(R, C);
      if (Cell && Cell->GetNeedDraw() && !InternalCellReadOnly(R, C)) Cell->SetText(UnicodeString());
    }
}

void TCustomVeltGrid::PasteFromClipBoard(bool) {
  TCellArea A = ClipboardArea();
  if (ErrorRowCol(A.Row1, A.Col1)) return;
  UnicodeString Text = plat::Clipboard()->GetAsText();
  if (Text.empty()) return;
  if (FEditorMode) HideEditor();
  // Rows end at CR LF, LF or CR; a last line break ends the last row only.
  std::vector<UnicodeString> Rows;
  UnicodeString Line;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char16_t Ch = Text[I];
    if (Ch == u'\r' || Ch == u'\n') {
      Rows.push_back(Line);
      Line.clear();
      if (Ch == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    } else {
      Line += Ch;
    }
  }
  if (!Line.empty()) Rows.push_back(Line);
  for (std::size_t Y = 0; Y < Rows.size(); ++Y) {
    int R = A.Row1 + static_cast<int>(Y);
    if (R >= FRows) break;
    int C = A.Col1;
    std::size_t From = 0;
    for (;;) {
      std::size_t Tab = Rows[Y].find(u'\t', From);
      UnicodeString Value = Rows[Y].substr(From, Tab == UnicodeString::npos ? UnicodeString::npos : Tab - From);
      if (C < FCols && !InternalCellReadOnly(R, C)) {
        TCellInfo* Cell = PeekCell(R, C);
        if (!(Cell && !Cell->GetNeedDraw()) && (Cell || !Value.empty())) Cells(R, C)->SetText(Value);
      }
      if (Tab == UnicodeString::npos) break;
      From = Tab + 1;
      ++C;
    }
  }
}

}  // namespace velt
