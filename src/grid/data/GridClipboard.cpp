// The grid's clipboard: copy, cut and paste of cell blocks and text.

#include "grid/data/GridClipboard.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <unordered_map>

#include "grid/CellInfo.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/data/CellBlocks.h"
#include "grid/data/GridDataBinding.h"
#include "grid/edit/EditSession.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

// The unbound cells of a cut, named by their rows' and columns' identities
// so that the paste finds them wherever inserts, deletes, sorts and moves
// took them: the identities of the cut area's rows and columns in order,
// and each cell that held something, by its place in the area, with the
// text it held.
struct TCutCells {
  struct TCell {
    int Row = 0, Col = 0;
    UnicodeString Text;
  };
  std::vector<std::uint32_t> RowIds, ColIds;
  std::vector<TCell> Cells;
};

namespace {

// Keeps the cutting grid's rows carrying their identities while the cut
// waits on the clipboard.
class TIdentityHold {
 public:
  explicit TIdentityHold(TCustomVeltGrid& G) : FAlive(TGridInternals::AliveFlag(G)), FAxis(&TGridInternals::RowAxis(G)) {
    FAxis->HoldIdentities();
  }
  ~TIdentityHold() {
    if (const std::shared_ptr<bool> Alive = FAlive.lock(); Alive && *Alive) FAxis->ReleaseIdentities();
  }
  TIdentityHold(const TIdentityHold&) = delete;
  TIdentityHold& operator=(const TIdentityHold&) = delete;

 private:
  std::weak_ptr<bool> FAlive;
  TRowAxis* FAxis;
};

// A bound cell of a cut: its place in the block, the record it showed,
// its field and the text it showed then.
struct TBoundSource {
  int Row = 0, Col = 0;
  plat::TBookmark Mark;
  UnicodeString Field;
  UnicodeString Text;
};

// The one cut the clipboard can hold: which grid made it and the clipboard
// state right after it was put there.
struct TCutRecord {
  const TCustomVeltGrid* Grid = nullptr;
  std::weak_ptr<bool> Alive;
  plat::DWORD Sequence = 0;
  std::vector<TBoundSource> Bound;
  std::shared_ptr<const TCutCells> Unbound;
  std::shared_ptr<TIdentityHold> Hold;
};
TCutRecord& LastCut() {
  static TCutRecord Cut;
  return Cut;
}

// The texts of the last block a grid of this process put on the clipboard,
// position by position (the Unicode text cannot tell a TAB or a line
// break inside a cell from the separators).
struct TCopyTexts {
  plat::DWORD Sequence = 0;
  int Cols = 0;
  std::vector<UnicodeString> Texts;
};
TCopyTexts& LastCopy() {
  static TCopyTexts Copy;
  return Copy;
}

// The text of the block's position (SR, SC) as it was shown when copied.
UnicodeString BlockText(const std::vector<std::vector<UnicodeString>>& Lines, int SR, int SC) {
  const TCopyTexts& Copy = LastCopy();
  if (Copy.Sequence == plat::GetClipboardSequenceNumber() && Copy.Cols > 0) {
    const std::size_t At = static_cast<std::size_t>(SR) * static_cast<std::size_t>(Copy.Cols) + static_cast<std::size_t>(SC);
    return SC < Copy.Cols && At < Copy.Texts.size() ? Copy.Texts[At] : UnicodeString();
  }
  if (SR < static_cast<int>(Lines.size()) && SC < static_cast<int>(Lines[static_cast<std::size_t>(SR)].size()))
    return Lines[static_cast<std::size_t>(SR)][static_cast<std::size_t>(SC)];
  return UnicodeString();
}

// What one copy may put on the clipboard, its three forms together.
constexpr std::size_t ClipboardLimit = std::size_t(1) << 30;

[[noreturn]] void TooLarge() {
  throw plat::Exception(u"The selection is too large to copy: its text and cells would take more than " +
                        plat::IntToStr(static_cast<plat::Int64>(ClipboardLimit >> 20)) +
                        u" MB. Copy a smaller area.");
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
  const bool MultiSelect = G.ViewState().SelBegin().Row != -1 && G.ViewState().SelBegin().Col != -1;
  if (!MultiSelect && G.GetEditorMode()) {
    // The open editor copies its own selection.
    if (plat::TWinControl* Editor = G.EditSession().Active(); Editor && Editor->HandleAllocated())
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
  TCopyTexts Texts;
  Texts.Cols = A.Col2 - A.Col1 + 1;
  const std::size_t Positions = static_cast<std::size_t>(A.Row2 - A.Row1 + 1) * static_cast<std::size_t>(Texts.Cols);
  Texts.Texts.reserve(Positions);
  Text.reserve(Positions * 4);
  Csv.reserve(Positions * 6);
  std::vector<TBoundSource> Bound;
  auto Unbound = std::make_shared<TCutCells>();
  if (Cut) {
    for (int R = A.Row1; R <= A.Row2; ++R) Unbound->RowIds.push_back(G.Queue().RowIdentity(R));
    for (int C = A.Col1; C <= A.Col2; ++C) Unbound->ColIds.push_back(G.Queue().ColIdentity(C));
  }
  for (int R = A.Row1; R <= A.Row2; ++R)
    for (int C = A.Col1; C <= A.Col2; ++C) {
      UnicodeString Cell = G.ErrorRowCol(R, C) ? UnicodeString() : G.GetCellText(R, C);
      if (!Scope.GridAlive()) return;  // a bound field's OnGetText freed the grid: no copy
      // A cut of bound cells names their records, of other cells their row
      // and column: the paste clears them wherever they are by then.
      if (Cut && !G.ErrorRowCol(R, C)) {
        if (!G.IsMasterDBCell(R, C) && G.IsBodyDBCell(R, C)) {
          plat::TBookmark Mark = G.DataBinding().RecordMark(R, C);
          if (!Mark.empty())
            Bound.push_back(TBoundSource{R - A.Row1, C - A.Col1, std::move(Mark), G.Columns(C)->GetFieldName(), Cell});
        } else if (const TCellInfo* Info = G.PeekCell(R, C)) {
          Unbound->Cells.push_back(TCutCells::TCell{R - A.Row1, C - A.Col1, Info->GetText()});
        }
      }
      if (G.OnGetText) {
        G.OnGetText(&G, R, C, Cell);
        if (!Scope.GridAlive()) return;
      }
      const bool Last = C == A.Col2;
      Text += Cell;
      Text += Last ? u"\r\n" : u"\t";
      Csv += u'"';
      for (char16_t Ch : Cell) {
        if (Ch == u'"') Csv += u'"';
        Csv += Ch;
      }
      Csv += Last ? u"\"\r\n" : u"\",";
      Texts.Texts.push_back(std::move(Cell));
      // Past what the clipboard can hold, the copy is refused before it
      // takes the machine's memory.
      if ((Text.size() + Csv.size()) * sizeof(char16_t) > ClipboardLimit) TooLarge();
    }
  if (G.ErrorRowCol(A.Row1, A.Col1) || G.ErrorRowCol(A.Row2, A.Col2)) return;
  // The block is written once, straight into its stream, the cut byte
  // after it: the clipboard copies it from there.
  plat::TMemoryStream Block;
  const std::int64_t Left = static_cast<std::int64_t>(ClipboardLimit) - static_cast<std::int64_t>((Text.size() + Csv.size()) * sizeof(char16_t));
  try {
    if (!Blocks.SaveCellsToMemory(A.Row1, A.Col1, A.Row2 - A.Row1 + 1, A.Col2 - A.Col1 + 1, Block, std::max<std::int64_t>(Left, 1)))
      TooLarge();
  } catch (const plat::EAbort&) {
    if (!Scope.GridAlive()) return;  // a record's OnGetText freed the grid: no copy
    throw;
  }
  if (Block.GetSize() > 0) {
    Block.Seek(0, plat::soEnd);
    Block.WriteValue<std::uint8_t>(Cut ? 1 : 0);
  }
  plat::TClipboard* Clip = plat::Clipboard();
  Clip->Open();
  try {
    plat::EmptyClipboard();
    if (!Csv.empty()) Clip->SetBuffer(G.GetCsvFormat(), Csv.data(), Csv.size() * sizeof(char16_t));
    UnicodeString().swap(Csv);
    if (!Text.empty()) Clip->SetBuffer(plat::CF_UNICODETEXT, Text.c_str(), (Text.size() + 1) * sizeof(char16_t));
    UnicodeString().swap(Text);
    if (Block.GetSize() > 1)
      Clip->SetBuffer(G.GetClipFormat(), Block.GetMemory(), static_cast<std::size_t>(Block.GetSize()));
  } catch (...) {
    Clip->Close();
    throw;
  }
  Clip->Close();
  Texts.Sequence = plat::GetClipboardSequenceNumber();
  LastCopy() = std::move(Texts);
  LastCut() = Cut ? TCutRecord{&G, TGridInternals::AliveFlag(G), plat::GetClipboardSequenceNumber(), std::move(Bound),
                              std::move(Unbound), std::make_shared<TIdentityHold>(G)}
                  : TCutRecord{};
}

// ---- Paste.

// Inside the paste's scope: the rows stay where they are while the change
// handlers run; one that frees the grid ends the clearing (false). Lands
// tells whether the block's cell at a place in the cut area is placed: one
// that falls outside the grid or on a read-only cell keeps its source.
bool TGridClipboard::ClearCutSource(const TCutCells& Cut, const std::function<bool(int, int)>& Lands) {
  // Where the cut's rows and columns are now (-1: gone), each found once.
  auto Find = [](const std::vector<std::uint32_t>& Ids, int Count, auto IdOf) {
    std::unordered_map<std::uint32_t, int> At;
    for (std::uint32_t Id : Ids)
      if (Id != 0) At.emplace(Id, -1);
    for (int I = 0; I < Count && !At.empty(); ++I)
      if (auto It = At.find(IdOf(I)); It != At.end()) It->second = I;
    std::vector<int> Now;
    Now.reserve(Ids.size());
    for (std::uint32_t Id : Ids) Now.push_back(Id == 0 ? -1 : At[Id]);
    return Now;
  };
  const std::vector<int> Rows = Find(Cut.RowIds, G.GetRows(), [this](int R) { return G.Queue().RowIdentity(R); });
  const std::vector<int> Cols = Find(Cut.ColIds, G.GetCols(), [this](int C) { return G.Queue().ColIdentity(C); });
  const TEventToken Token = G.EventToken();
  bool Cleared = false;
  for (const TCutCells::TCell& Was : Cut.Cells) {
    const int R = Rows[static_cast<std::size_t>(Was.Row)], C = Cols[static_cast<std::size_t>(Was.Col)];
    if (R < 0 || C < 0 || G.ErrorRowCol(R, C) || !Lands(Was.Row, Was.Col)) continue;
    // Bound cells are cleared by record, once their targets hold them.
    if (!G.IsMasterDBCell(R, C) && G.IsBodyDBCell(R, C)) continue;
    // A cell typed over since the cut keeps what was typed.
    TCellInfo* Cell = G.PeekCell(R, C);
    if (!Cell || Cell->GetText() != Was.Text) continue;
    Cell->SetText(UnicodeString());
    if (!Token.GridAlive()) return false;
    Cleared = true;
    // At once, not after the operation: the block is placed next, and a
    // deferred delete would free what it puts over its own source.
    if (!G.ErrorRowCol(R, C) && G.PeekCell(R, C) && !G.Queue().RunOwnEdit([&] { G.DeleteItem2(R * G.GetCols() + C); }))
      return false;
  }
  if (Cleared) {
    G.CalMergeCell();
    G.Invalidate();
  }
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
  const int Row = G.ViewState().Row(), Col = G.ViewState().Col();
  // What the cut holds, kept for the whole paste: a handler may put
  // something else on the clipboard meanwhile.
  const std::shared_ptr<const TCutCells> Unbound = OwnCut ? Record.Unbound : nullptr;
  const std::vector<TBoundSource> BoundCut = OwnCut ? Record.Bound : std::vector<TBoundSource>();
  // The bound cells the block lands on, each named by its record before
  // anything is written: a handler refreshing the data set moves no value
  // into another record.
  std::vector<TBoundTarget> Targets = BoundTargets(Block, Row, Col, !OnlyText);
  if (!*Alive) return true;
  std::exception_ptr Refused;
  if (Unbound && !G.ErrorRowCol(Row, Col)) {
    // Where the block lands, found before anything is cleared: a cut cell
    // whose value would fall outside the grid or on a read-only cell stays.
    std::vector<int> LandRows, LandCols;
    TargetsOf(Block, Row, Col, !OnlyText, LandRows, LandCols);
    auto Lands = [&](int SR, int SC) {
      if (SR < 0 || SC < 0 || static_cast<std::size_t>(SR) >= LandRows.size() ||
          static_cast<std::size_t>(SC) >= LandCols.size())
        return false;
      const int TR = LandRows[static_cast<std::size_t>(SR)], TC = LandCols[static_cast<std::size_t>(SC)];
      const std::size_t E = static_cast<std::size_t>(SR) * LandCols.size() + static_cast<std::size_t>(SC);
      return TR >= 0 && TC >= 0 && E < Block.Entries.size() && Block.Entries[E].Length > 0 &&
             !G.InternalCellReadOnly(TR, TC);
    };
    try {
      if (!ClearCutSource(*Unbound, Lands)) return true;
    } catch (...) {
      // A change handler refused a clearing: the cells cleared so far still
      // receive their place, the others stay where they are, and the paste
      // ends with the handler's exception once the block is placed.
      if (!*Alive) throw;
      Refused = std::current_exception();
    }
  }
  TGridInternals::PasteReadOnly(G) = false;
  try {
    TCellBlocks(G).Place(Block, Row, Col, !OnlyText, !OnlyText, OnlyText);
  } catch (...) {
    if (*Alive) TGridInternals::PasteReadOnly(G) = true;
    throw;
  }
  if (!*Alive) return true;
  TGridInternals::PasteReadOnly(G) = true;
  if (Refused) std::rethrow_exception(Refused);
  // The bound targets receive their values; the cut's bound sources are
  // cleared only where their targets did (a move or nothing), and only
  // while they still show what was cut.
  std::vector<bool> Received(static_cast<std::size_t>(Block.RowCount()) * static_cast<std::size_t>(Block.ColCount()), false);
  auto ClearMoved = [&] {
    // A source the paste wrote into holds its new value, whatever it
    // equals: only the sources no target named are cleared.
    std::set<std::pair<plat::TBookmark, UnicodeString>> Written;
    for (const TBoundTarget& T : Targets)
      if (T.Index >= 0 && static_cast<std::size_t>(T.Index) < Received.size() &&
          Received[static_cast<std::size_t>(T.Index)])
        Written.emplace(T.Mark, plat::AnsiUpperCase(T.Field));
    for (const TBoundSource& B : BoundCut) {
      const std::size_t At = static_cast<std::size_t>(B.Row) * static_cast<std::size_t>(Block.ColCount()) + static_cast<std::size_t>(B.Col);
      if (!*Alive || At >= Received.size() || !Received[At]) continue;
      if (Written.count({B.Mark, plat::AnsiUpperCase(B.Field)})) continue;
      UnicodeString Now;
      if (!G.DataBinding().RecordFieldText(B.Mark, B.Field, Now) || Now != B.Text) continue;
      G.DataBinding().WriteRecordField(B.Mark, B.Field, UnicodeString());
    }
  };
  try {
    WriteBoundTargets(Targets, Received);
  } catch (...) {
    if (*Alive) ClearMoved();
    throw;
  }
  if (!*Alive) return true;
  // Positions the block placed as cells received their values too.
  std::vector<int> TargetRows, TargetCols;
  if (!BoundCut.empty()) TargetsOf(Block, Row, Col, !OnlyText, TargetRows, TargetCols);
  if (OwnCut)
    for (const TBoundSource& B : BoundCut) {
      const std::size_t At = static_cast<std::size_t>(B.Row) * static_cast<std::size_t>(Block.ColCount()) + static_cast<std::size_t>(B.Col);
      if (At < Received.size() && !Received[At] && PlacedAsCell(TargetRows, TargetCols, B.Row, B.Col, B.Text))
        Received[At] = true;
      if (!*Alive) return true;
    }
  ClearMoved();
  if (!*Alive) return true;
  if (OwnCut) {
    // A cut pastes once.
    plat::Clipboard()->Clear();
    LastCut() = TCutRecord{};
  }
  return true;
}

// Where the block's rows and columns land with its top left at (Row,
// Col), as Place lays them out (-1: outside).
void TGridClipboard::TargetsOf(const TCellBlock& Block, int Row, int Col, bool SkipHidden, std::vector<int>& Rows,
                               std::vector<int>& Cols) {
  Rows.assign(static_cast<std::size_t>(Block.RowCount()), -1);
  Cols.assign(static_cast<std::size_t>(Block.ColCount()), -1);
  int RowAt = Row;
  for (std::size_t R = 0; R < Rows.size(); ++R) {
    const int TR = SkipHidden ? G.GetNextVisibleRow(RowAt) : RowAt;
    if (TR < 0 || TR >= G.GetRows() || (SkipHidden && (!G.GetRowVisible(TR) || G.GetRowHeight(TR) == 0))) break;
    Rows[R] = TR;
    RowAt = TR + 1;
  }
  int ColAt = Col;
  for (std::size_t C = 0; C < Cols.size(); ++C) {
    const int TC = SkipHidden ? G.GetNextVisibleCol(ColAt) : ColAt;
    if (TC < 0 || TC >= G.GetCols()) break;
    if (SkipHidden && (!G.GetColVisible(TC) || G.GetColWidth(TC) == 0)) break;
    Cols[C] = TC;
    ColAt = TC + 1;
  }
}

std::vector<TGridClipboard::TBoundTarget> TGridClipboard::BoundTargets(const TCellBlock& Block, int Row, int Col,
                                                                      bool SkipHidden) {
  std::vector<TBoundTarget> Targets;
  if (!G.GetDataSource()) return Targets;
  std::vector<int> Rows, Cols;
  TargetsOf(Block, Row, Col, SkipHidden, Rows, Cols);
  std::vector<std::vector<UnicodeString>> Lines;
  bool LinesRead = false;
  for (int SR = 0; SR < Block.RowCount(); ++SR)
    for (int SC = 0; SC < Block.ColCount(); ++SC) {
      const int TR = Rows[static_cast<std::size_t>(SR)], TC = Cols[static_cast<std::size_t>(SC)];
      if (TR < 0 || TC < 0) continue;
      if (G.IsMasterDBCell(TR, TC) || !G.IsBodyDBCell(TR, TC) || G.InternalCellReadOnly(TR, TC)) continue;
      plat::TBookmark Mark = G.DataBinding().RecordMark(TR, TC);
      if (Mark.empty()) continue;
      if (!LinesRead && plat::Clipboard()->HasFormat(plat::CF_UNICODETEXT))
        Lines = SplitTabbedText(plat::Clipboard()->GetAsText());
      LinesRead = true;
      Targets.push_back(TBoundTarget{SR * Block.ColCount() + SC, std::move(Mark), G.Columns(TC)->GetFieldName(),
                                     BlockText(Lines, SR, SC)});
    }
  return Targets;
}

void TGridClipboard::WriteBoundTargets(const std::vector<TBoundTarget>& Targets, std::vector<bool>& Received) {
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  for (const TBoundTarget& T : Targets) {
    G.DataBinding().WriteRecordField(T.Mark, T.Field, T.Text);
    if (!*Alive) return;
    if (T.Index >= 0 && static_cast<std::size_t>(T.Index) < Received.size()) Received[static_cast<std::size_t>(T.Index)] = true;
  }
}

bool TGridClipboard::PlacedAsCell(const std::vector<int>& Rows, const std::vector<int>& Cols, int SR, int SC,
                                  const UnicodeString& Text) {
  if (SR < 0 || SC < 0 || SR >= static_cast<int>(Rows.size()) || SC >= static_cast<int>(Cols.size())) return false;
  const int TR = Rows[static_cast<std::size_t>(SR)], TC = Cols[static_cast<std::size_t>(SC)];
  if (TR < 0 || TC < 0) return false;
  if (G.IsMasterDBCell(TR, TC) || G.IsBodyDBCell(TR, TC) || G.InternalCellReadOnly(TR, TC)) return false;
  // A bound value lands as the text it showed.
  TCellInfo* Cell = G.Cells(TR, TC);
  if (Cell->GetText() != Text) Cell->SetText(Text);
  return true;
}

void TGridClipboard::PasteTabbed(const UnicodeString& Text) {
  std::vector<std::vector<UnicodeString>> Lines = SplitTabbedText(Text);
  const bool SingleLine = Lines.size() == 1;
  const std::shared_ptr<bool> Alive = TGridInternals::AliveFlag(G);
  struct TWrite {
    int Row, Col;
    const UnicodeString* Text;
    plat::TBookmark Mark;  // a bound cell's record
    UnicodeString FieldName;
  };
  std::vector<TWrite> Writes;
  const bool Bound = G.GetDataSource() != nullptr;
  G.BeginUpdate();
  try {
    int RowAt = G.ViewState().Row();
    const int FirstCol = G.ViewState().Col();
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
        // A bound cell is named by the record it shows now, before the
        // first write: a handler that refreshes the data set moves no line
        // into another record.
        if (Bound && !G.IsMasterDBCell(R, C) && G.IsBodyDBCell(R, C)) {
          plat::TBookmark Mark = G.DataBinding().RecordMark(R, C);
          if (!Mark.empty()) {
            Writes.push_back(TWrite{R, C, &Field, std::move(Mark), G.Columns(C)->GetFieldName()});
            continue;
          }
        }
        if (Field.empty() && !G.PeekCell(R, C)) continue;  // nothing to write, no cell made
        Writes.push_back(TWrite{R, C, &Field, {}, {}});
      }
    }
    for (const TWrite& W : Writes) {
      if (!W.Mark.empty())
        G.DataBinding().WriteRecordField(W.Mark, W.FieldName, *W.Text);
      else if (!G.ErrorRowCol(W.Row, W.Col))
        G.Cells(W.Row, W.Col)->SetText(*W.Text);
      if (!*Alive) return;
    }
  } catch (...) {
    if (*Alive) G.EndUpdate();
    throw;
  }
  G.EndUpdate();
}

void TGridClipboard::PasteSingle() {
  int R = G.ViewState().Row(), C = G.ViewState().Col();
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
  if (G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col()) || !G.GetOptions().Contains(vgoEditing)) return;
  TOperationScope Scope(G);
  plat::TClipboard* Clip = plat::Clipboard();
  if (Clip->HasFormat(G.GetClipFormat())) {
    if (G.GetEditorMode()) G.HideEditor();
    if (!Scope.GridAlive() || G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return;
    PasteBlock(OnlyText);
    return;
  }
  if (G.GetEditorMode()) {
    if (plat::TWinControl* Editor = G.EditSession().Active(); Editor && Editor->HandleAllocated())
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
// The clipboard keys (GridClipboard.cpp): the selection, or the current
// cell, as Unicode text with a tab between cells and a line break between
// rows. Pasting writes from the selection's top-left (the current cell)
// and leaves read-only and covered cells alone; cutting empties the cells
// it copied that are not read-only.
void TCustomVeltGrid::CopyToClipBoard() { TGridClipboard(*this).Copy(false); }
void TCustomVeltGrid::CutToClipBoard() { TGridClipboard(*this).Copy(true); }
void TCustomVeltGrid::PasteFromClipBoard(bool OnlyText) { TGridClipboard(*this).Paste(OnlyText); }

}  // namespace velt
