// The grid's clipboard: copy, cut and paste of cell blocks and text.

#include "grid/data/GridClipboard.h"

#include <cstring>
#include <memory>

#include "grid/CellInfo.h"
#include "grid/GridInternals.h"
#include "grid/VeltGrid.h"
#include "grid/data/CellBlocks.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The one cut the clipboard can hold: which grid made it and the clipboard
// state right after it was put there.
struct TCutRecord {
  const TCustomVeltGrid* Grid = nullptr;
  std::weak_ptr<bool> Alive;
  plat::DWORD Sequence = 0;
};
TCutRecord& LastCut() {
  static TCutRecord Cut;
  return Cut;
}

UnicodeString Quoted(const UnicodeString& Text) {
  UnicodeString Q = u"\"";
  for (char16_t Ch : Text) {
    if (Ch == u'"') Q += u'"';
    Q += Ch;
  }
  return Q + u"\"";
}

}  // namespace

std::vector<std::vector<UnicodeString>> SplitTabbedText(const UnicodeString& Text) {
  std::vector<std::vector<UnicodeString>> Lines;
  std::vector<UnicodeString> Fields;
  UnicodeString Field;
  bool FieldStarted = false;  // something of the current line was read
  const std::size_t N = Text.size();
  auto EndLine = [&] {
    if (!Field.empty()) Fields.push_back(Field);
    Lines.push_back(std::move(Fields));
    Fields.clear();
    Field.clear();
    FieldStarted = false;
  };
  std::size_t I = 0;
  while (I < N) {
    char16_t Ch = Text[I];
    if (Ch == u'"' && Field.empty()) {
      // A quoted field when a closing quote follows.
      std::size_t J = I + 1;
      UnicodeString Inner;
      bool Closed = false;
      while (J < N) {
        if (Text[J] == u'"') {
          if (J + 1 < N && Text[J + 1] == u'"') {
            Inner += u'"';
            J += 2;
            continue;
          }
          Closed = true;
          break;
        }
        Inner += Text[J++];
      }
      if (Closed) {
        Field = Inner;
        FieldStarted = true;
        I = J + 1;
        continue;
      }
    }
    if (Ch == u'\t') {
      Fields.push_back(Field);
      Field.clear();
      FieldStarted = true;
      ++I;
      continue;
    }
    if (Ch == u'\r' || Ch == u'\n') {
      EndLine();
      I += Ch == u'\r' && I + 1 < N && Text[I + 1] == u'\n' ? 2 : 1;
      continue;
    }
    Field += Ch;
    FieldStarted = true;
    ++I;
  }
  if (FieldStarted || !Field.empty()) EndLine();
  return Lines;
}

// ---- Copy and cut.

void TGridClipboard::Copy(bool Cut) {
  const bool MultiSelect = G.FMultiSelBegin.Row != -1 && G.FMultiSelBegin.Col != -1;
  if (!MultiSelect && G.FEditorMode) {
    // The open editor copies its own selection.
    if (plat::TWinControl* Editor = G.ActiveEditor(); Editor && Editor->HandleAllocated())
      plat::SendMessage(Editor->GetHandle(), plat::WM_COPY, 0, 0);
    return;
  }
  TCellBlocks Blocks(G);
  TCellArea A = Blocks.SelectionArea();
  if (A.Row1 < 0 || G.ErrorRowCol(A.Row1, A.Col1) || G.ErrorRowCol(A.Row2, A.Col2)) return;
  // OnGetText runs for every copied position: the area stays as it was
  // selected until the copy is on the clipboard, and what the handler
  // changes of the structure runs after it.
  TOperationScope Scope(G);
  UnicodeString Text, Csv;
  for (int R = A.Row1; R <= A.Row2; ++R)
    for (int C = A.Col1; C <= A.Col2; ++C) {
      UnicodeString Cell = G.ErrorRowCol(R, C) ? UnicodeString() : G.GetCellText(R, C);
      if (G.OnGetText) {
        G.OnGetText(&G, R, C, Cell);
        if (!Scope.GridAlive()) return;
      }
      const bool Last = C == A.Col2;
      Text += Cell + (Last ? u"\r\n" : u"\t");
      Csv += Quoted(Cell) + (Last ? u"\r\n" : u",");
    }
  if (G.ErrorRowCol(A.Row1, A.Col1) || G.ErrorRowCol(A.Row2, A.Col2)) return;
  plat::TMemoryStream Block;
  try {
    Blocks.SaveCellsToStream(A.Row1, A.Col1, A.Row2 - A.Row1 + 1, A.Col2 - A.Col1 + 1, &Block);
  } catch (const plat::EAbort&) {
    if (!Scope.GridAlive()) return;  // a record's OnGetText freed the grid: no copy
    throw;
  }
  plat::TClipboard* Clip = plat::Clipboard();
  Clip->Open();
  try {
    plat::EmptyClipboard();
    if (!Csv.empty()) Clip->SetBuffer(G.GetCsvFormat(), Csv.data(), Csv.size() * sizeof(char16_t));
    if (!Text.empty()) Clip->SetBuffer(plat::CF_UNICODETEXT, Text.c_str(), (Text.size() + 1) * sizeof(char16_t));
    if (Block.GetSize() > 0) {
      std::vector<std::uint8_t> Data(static_cast<std::size_t>(Block.GetSize()) + 1);
      std::memcpy(Data.data(), Block.GetMemory(), static_cast<std::size_t>(Block.GetSize()));
      Data.back() = Cut ? 1 : 0;
      Clip->SetBuffer(G.GetClipFormat(), Data.data(), Data.size());
    }
  } catch (...) {
    Clip->Close();
    throw;
  }
  Clip->Close();
  LastCut() = Cut ? TCutRecord{&G, TGridInternals::AliveFlag(G), plat::GetClipboardSequenceNumber()} : TCutRecord{};
}

// ---- Paste.

// Inside the paste's scope: the rows stay where they are while the change
// handlers run; one that frees the grid ends the clearing (false).
bool TGridClipboard::ClearCutSource(const TCellArea& S) {
  const TEventToken Token = G.EventToken();
  for (int R = S.Row1; R <= S.Row2; ++R)
    for (int C = S.Col1; C <= S.Col2; ++C) {
      if (G.ErrorRowCol(R, C)) continue;
      if (TCellInfo* Cell = G.PeekCell(R, C)) Cell->SetText(UnicodeString());
      if (!Token.GridAlive()) return false;
      // At once, not after the operation: the block is placed next, and a
      // deferred delete would free what it puts over its own source.
      if (!G.ErrorRowCol(R, C) && G.PeekCell(R, C) &&
          !G.RunOwnEdit([&] { G.DeleteItem2(R * G.GetCols() + C); }))
        return false;
    }
  G.CalMergeCell();
  G.Invalidate();
  return true;
}

bool TGridClipboard::PasteBlock(bool OnlyText) {
  std::vector<std::uint8_t> Data = plat::Clipboard()->GetBuffer(G.GetClipFormat());
  if (Data.empty()) return true;  // the format was there and held nothing
  const bool Cut = Data.back() == 1;
  Data.pop_back();
  TCellBlock Block;
  if (!TCellBlock::Parse(std::move(Data), Block, OnlyText)) return true;
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  TCutRecord& Record = LastCut();
  const std::shared_ptr<bool> CutterAlive = Record.Alive.lock();
  const bool OwnCut = Cut && Record.Grid == &G && CutterAlive && *CutterAlive &&
                      Record.Sequence == plat::GetClipboardSequenceNumber();
  const int Row = G.FRow, Col = G.FCol;
  const TCellArea& S = Block.Source;
  if (OwnCut && !G.ErrorRowCol(Row, Col) && !G.ErrorRowCol(S.Row1, S.Col1) && !G.ErrorRowCol(S.Row2, S.Col2) &&
      !ClearCutSource(S))
    return true;
  TGridInternals::PasteReadOnly(G) = false;
  try {
    TCellBlocks(G).Place(Block, Row, Col, !OnlyText, !OnlyText, OnlyText);
  } catch (...) {
    if (*Alive) TGridInternals::PasteReadOnly(G) = true;
    throw;
  }
  if (!*Alive) return true;
  TGridInternals::PasteReadOnly(G) = true;
  if (OwnCut) {
    // A cut pastes once.
    plat::Clipboard()->Clear();
    LastCut() = TCutRecord{};
  }
  return true;
}

void TGridClipboard::PasteTabbed(const UnicodeString& Text) {
  std::vector<std::vector<UnicodeString>> Lines = SplitTabbedText(Text);
  const bool SingleLine = Lines.size() == 1;
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  G.BeginUpdate();
  try {
    int RowAt = G.FRow;
    const int FirstCol = G.FCol;
    for (const auto& Fields : Lines) {
      // The next usable row: visible, not of height 0, and for a line of
      // one field not covered by a merged area.
      int R = RowAt;
      while (R < G.GetRows() &&
             (!G.GetRowVisible(R) || G.GetRowHeight(R) == 0 ||
              (Fields.size() == 1 && G.PeekCell(R, FirstCol) && !G.PeekCell(R, FirstCol)->GetNeedDraw())))
        ++R;
      if (R >= G.GetRows()) break;
      RowAt = R + 1;
      int ColAt = FirstCol;
      for (const UnicodeString& Field : Fields) {
        int C = ColAt;
        while (C < G.GetCols() && G.GetColWidth(C) != 0 && SingleLine && G.PeekCell(R, C) &&
               !G.PeekCell(R, C)->GetNeedDraw())
          ++C;
        if (C >= G.GetCols()) break;
        if (!G.GetColVisible(C) || G.GetColWidth(C) == 0) break;
        ColAt = C + 1;
        if (G.InternalCellReadOnly(R, C)) continue;
        if (Field.empty() && !G.PeekCell(R, C)) continue;  // nothing to write, no cell made
        G.Cells(R, C)->SetText(Field);
        if (!*Alive) return;
      }
    }
  } catch (...) {
    if (*Alive) G.EndUpdate();
    throw;
  }
  G.EndUpdate();
}

void TGridClipboard::PasteSingle() {
  int R = G.FRow, C = G.FCol;
  if (G.ErrorRowCol(R, C) || G.InternalCellReadOnly(R, C)) return;
  plat::TClipboard* Clip = plat::Clipboard();
  if (!Clip->HasFormat(plat::CF_UNICODETEXT) && !Clip->HasFormat(plat::CF_TEXT)) return;
  TCellInfo* Cell = G.GetSelCell();
  if (!Cell) Cell = G.Cells(R, C);
  if (Cell->GetCellType() == ctRichEdit)
    Cell->PasteFromClipboard();
  else
    Cell->SetText(Clip->GetAsText());
}

// A paste is one operation: the open editor's commit, each written cell's
// handlers (OnSetText, OnChange) and the recalculation at its end run while
// it holds its rows and columns, so what they change of the structure waits
// for the paste's end and every text lands where it was pasted (and moves
// with its row afterwards). A handler that frees the grid ends the paste.
void TGridClipboard::Paste(bool OnlyText) {
  if (G.ErrorRowCol(G.FRow, G.FCol) || !G.GetOptions().Contains(vgoEditing)) return;
  TOperationScope Scope(G);
  plat::TClipboard* Clip = plat::Clipboard();
  if (Clip->HasFormat(G.GetClipFormat())) {
    if (G.FEditorMode) G.HideEditor();
    if (!Scope.GridAlive() || G.ErrorRowCol(G.FRow, G.FCol)) return;
    PasteBlock(OnlyText);
    return;
  }
  if (G.FEditorMode) {
    if (plat::TWinControl* Editor = G.ActiveEditor(); Editor && Editor->HandleAllocated())
      plat::SendMessage(Editor->GetHandle(), plat::WM_PASTE, 0, 0);
    return;
  }
  if (Clip->HasFormat(G.GetCsvFormat())) {
    std::vector<std::uint8_t> Data = Clip->GetBuffer(G.GetCsvFormat());
    UnicodeString Csv(reinterpret_cast<const char16_t*>(Data.data()), Data.size() / 2);
    PasteTabbed(Clip->HasFormat(plat::CF_UNICODETEXT) ? Clip->GetAsText() : Csv);
    return;
  }
  UnicodeString Text = Clip->GetAsText();
  if (Text.find(u'\t') != UnicodeString::npos)
    PasteTabbed(Text);
  else
    PasteSingle();
}

// ---- The grid's members.

TCellArea TCustomVeltGrid::ClipboardArea() { return TCellBlocks(*this).SelectionArea(); }
void TCustomVeltGrid::CopyToClipBoard() { TGridClipboard(*this).Copy(false); }
void TCustomVeltGrid::CutToClipBoard() { TGridClipboard(*this).Copy(true); }
void TCustomVeltGrid::PasteFromClipBoard(bool OnlyText) { TGridClipboard(*this).Paste(OnlyText); }

}  // namespace velt
