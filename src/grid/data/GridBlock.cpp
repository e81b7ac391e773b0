// The grid properties of a document's grid block, written and read in their
// fixed order, and the steps that size and finish the sheet around a load.

#include <cmath>
#include <cstdint>

#include "foundation/StreamItems.h"
#include "grid/RecordFields.h"
#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/StructureEdits.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/LeftTopHold.h"
#include "grid/PictureFormat.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "grid/data/RowOrder.h"
#include "grid/edit/KeyTable.h"
#include "grid/objects/AnchoredObjects.h"
#include "platform/system/Exceptions.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;

namespace {

// Writes a font as name, size, charset, colour and four style bytes. A null font gets the same
// layout with zeros, so the items after it stay where ReadFont expects them.
void WriteFont(TStream* S, plat::TFont* F) {
  SaveTextToStream(S, F ? F->GetName() : UnicodeString());
  S->WriteValue<std::int32_t>(F ? F->GetSize() : 0);
  S->WriteValue<std::uint8_t>(F ? static_cast<std::uint8_t>(F->GetCharset()) : 0);
  S->WriteValue<std::int32_t>(F ? static_cast<std::int32_t>(F->GetColor()) : 0);
  // The style bytes carry no tag, only their position; ReadFont goes through the same four styles
  // in the same order.
  for (plat::TFontStyle St : {plat::fsBold, plat::fsItalic, plat::fsUnderline, plat::fsStrikeOut})
    S->WriteValue<std::uint8_t>(F && F->GetStyle().Contains(St) ? 1 : 0);
}

// Reads the block's items one after the other: the block may end between
// two items from EndOk on (an older, shorter block), never inside one.
class TBlockIn {
 public:
  TBlockIn(TStream* S, int Version) : FS(S), FVersion(Version) {}
  // True when another item follows; false at the end of a shorter block.
  bool More() const { return RecordBytesLeft(FS) > 0; }
  template <class T>
  T Get() {
    // The size is checked before anything is taken from the stream: with 3 bytes left, a 32-bit
    // read fails here, and the error names the position where the item began.
    if (RecordBytesLeft(FS) < static_cast<std::int64_t>(sizeof(T))) Fail();
    return FS->ReadValue<T>();
  }
  // No range is checked here. Callers that use the value as a count, length or index must test it
  // themselves, as Size and IndexIn do.
  int I32() { return Get<std::int32_t>(); }
  // A size in pixels: 0 up to MaxRecordSize.
  int Size() {
    int V = I32();
    if (V < 0 || V > MaxRecordSize) Fail();
    return V;
  }
  // Max guards the casts to enums: callers pass the last enumerator they accept, and a larger byte
  // is refused before it can become an undefined choice.
  std::uint8_t U8(int Max = 255) {
    std::uint8_t V = Get<std::uint8_t>();
    if (V > Max) Fail();
    return V;
  }
  bool Bool() { return Get<std::uint8_t>() != 0; }
  double F64() {
    double V = Get<double>();
    // The finite test is needed besides the range test, because comparing a NaN with the limit is
    // false and would let it through. Negative values down to -MaxRecordSize pass.
    if (!std::isfinite(V) || std::fabs(V) > MaxRecordSize) Fail();
    return V;
  }
  // Turns the stream's own read error into the document error that the other readers raise; other
  // exceptions pass unchanged. Fail does not return, so the catch branch needs no result.
  UnicodeString Text() {
    try {
      return LoadTextFromStream2(FS, FVersion);
    } catch (const plat::EReadError&) {
      Fail();
    }
  }
  // Consumes the whole font record before looking at F, so a null font still leaves the stream at
  // the next item. ToArial replaces one old face name and is set only for the grid's own font.
  void ReadFont(plat::TFont* F, bool ToArial) {
    UnicodeString Name = Text();
    int Size = I32();
    std::uint8_t Charset = U8();
    int Color = I32();
    plat::TFontStyles Style;
    for (plat::TFontStyle St : {plat::fsBold, plat::fsItalic, plat::fsUnderline, plat::fsStrikeOut})
      if (Bool()) Style.Include(St);
    if (!F) return;
    // An empty name keeps the face the font already has, while size, charset, colour and style are
    // still taken from the record.
    if (!Name.empty()) F->SetName(ToArial && Name == u"MS Sans Serif" ? UnicodeString(u"Arial") : Name);
    // Sizes beyond what text layout can take are clamped, as cell records do.
    F->SetSize(ClampRecordValue(Size, -MaxFontSize, MaxFontSize));
    F->SetCharset(static_cast<plat::TFontCharset>(Charset));
    F->SetColor(static_cast<plat::TColor>(Color));
    F->SetStyle(Style);
  }
  [[noreturn]] void Fail() { DocumentReadError("grid block", FS->GetPosition()); }
  TStream* FS;
  int FVersion;
};

TVeltGridOptions OptionsFromBits(std::uint32_t Bits) { return TVeltGridOptions::FromWords(Bits); }

}  // namespace

// The order of these writes is the format: items carry no names or tags, and ReadProperties takes
// them back by position. An item added, dropped or resized here needs the matching change there,
// with a version rule for documents already stored. Rows is the number of rows the document holds,
// which may be fewer than the grid has.
void TGridInternals::WriteProperties(G& Grid, TStream* S, int Rows) {
  // Row indices point into the rows written (fewer without AllRows).
  auto RowIndex = [Rows](int Row, int Outside) { return Row >= -1 && Row < Rows ? Row : Outside; };
  S->WriteValue<std::uint8_t>(Grid.FGridType);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.GetColor()));
  S->WriteValue<std::uint8_t>(Grid.GetCtl3D());
  S->WriteValue<std::int32_t>(Grid.ViewState().FixRowCount());
  S->WriteValue<std::int32_t>(Grid.ViewState().FixColCount());
  // Left, top, right, bottom; the physical margins at the end of the block use another order.
  for (int M : {Grid.GetLeftMargin(), Grid.GetTopMargin(), Grid.GetRightMargin(), Grid.GetBottomMargin()})
    S->WriteValue<std::int32_t>(M);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FBackColor));
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->LineColor));
  S->WriteValue<std::uint8_t>(static_cast<std::uint8_t>(Grid.FBorderStyle));
  for (int Sp :
       {Grid.Geometry().LeftSpace, Grid.Geometry().TopSpace, Grid.Geometry().RightSpace, Grid.Geometry().BottomSpace})
    S->WriteValue<std::int32_t>(Sp);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->ShadowColor));
  S->WriteValue<std::int32_t>(Grid.GetResizeColOnRow());
  S->WriteValue<std::int32_t>(Grid.GetResizeRowOnCol());
  // The number of option bytes that follow, which the next write supplies as one 32-bit word.
  // ReadOptions reads this count first and then takes the bytes singly, lowest first.
  S->WriteValue<std::int32_t>(4);
  S->WriteValue<std::uint32_t>(static_cast<std::uint32_t>(Grid.FOptions.Word(0)));
  SaveTextToStream(S, Grid.FColumnTitles ? Grid.FColumnTitles->GetText() : UnicodeString());
  S->WriteValue<std::uint8_t>(static_cast<std::uint8_t>(Grid.FColumnTitleAlign));
  WriteFont(S, Grid.FColumnTitleFont.get());
  // With 10 rows written, a begin row of 12 is stored as 0 and an end row of 12 as -1, so neither
  // index points past the stored rows. A value of -1 is kept in both.
  S->WriteValue<std::int32_t>(RowIndex(Grid.RowOrder().SortBeginRow, 0));
  S->WriteValue<std::int32_t>(RowIndex(Grid.RowOrder().SortEndRow, -1));
  S->WriteValue<std::uint8_t>(Grid.GetShowHint());
  WriteFont(S, Grid.GetFont());
  S->WriteValue<std::int32_t>(Grid.FFooterRows);
  S->WriteValue<std::int32_t>(Grid.FTitleRows);
  S->WriteValue<std::int32_t>(Grid.RowOrder().SortCol < Grid.FCols ? Grid.RowOrder().SortCol : -1);
  S->WriteValue<std::uint8_t>(Grid.GetSortingColASC());
  // Two texts and a byte that ReadProperties reads and discards; they must stay, since the items
  // behind them are found by position only.
  SaveTextToStream(S, UnicodeString());
  SaveTextToStream(S, UnicodeString());
  S->WriteValue<std::uint8_t>(0);
  S->WriteValue<std::int32_t>(Grid.Geometry().DefaultRowHeight);
  S->WriteValue<std::int32_t>(Grid.Geometry().DefaultColWidth);
  S->WriteValue<double>(Grid.Painter().RTFLineSpace);
  S->WriteValue<std::uint8_t>(Grid.GetShowGroupFooter());
  S->WriteValue<std::uint8_t>(Grid.Geometry().ShowPagesLine);
  S->WriteValue<std::uint8_t>(State(Grid).AutoShowBlobField);
  // The background: its own file image, only for a picture with a size.
  plat::TPicture* Back = Grid.FBackGround.get();
  if (Back && Back->GetGraphic() && Back->GetWidth() > 0 && Back->GetHeight() > 0) {
    // The image goes to memory first because its length has to stand in front of its bytes.
    plat::TMemoryStream Image;
    Back->GetGraphic()->SaveToStream(&Image);
    S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Image.GetSize()));
    S->WriteBuffer(Image.GetMemory(), Image.GetSize());
  } else {
    // A length of zero tells the reader that no image bytes follow.
    S->WriteValue<std::int32_t>(0);
  }
  SaveTextToStream(S, UnicodeString());
  SaveTextToStream(S, UnicodeString());
  S->WriteValue<std::uint8_t>(0);
  S->WriteValue<std::uint8_t>(Grid.FColumnUserDefined);
  S->WriteValue<std::uint8_t>(Grid.FIncludeHiddenData);
  S->WriteValue<std::uint8_t>(Grid.GetGrouped());
  S->WriteValue<std::int32_t>(RowIndex(Grid.RowOrder().GroupHeaderRow(), 0));
  S->WriteValue<std::int32_t>(RowIndex(Grid.RowOrder().GroupFooterRow(), -1));
  SaveTextToStream(S, Grid.FPainter->CurrencySymbol);
  S->WriteValue<std::int32_t>(Grid.FPainter->CurrencyCellWidth);
  S->WriteValue<std::int32_t>(Grid.FPainter->CurrencyDigits);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->DecimalSeparatorColor));
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->ThousandSeparatorColor));
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->TitleColor));
  S->WriteValue<std::int32_t>(Grid.Geometry().TitleHeight);
  S->WriteValue<std::int32_t>(Grid.Geometry().TitleWidth);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->CurrencySeparatorColor));
  S->WriteValue<std::uint8_t>(Grid.Painter().TileBackGround);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->FocusColor));
  S->WriteValue<std::uint8_t>(Grid.Painter().LockBackGround);
  S->WriteValue<std::uint8_t>(Grid.GetHorzScrollTracking());
  S->WriteValue<std::uint8_t>(Grid.GetVertScrollTracking());
  S->WriteValue<std::uint8_t>(static_cast<std::uint8_t>(Grid.FKeys->MoveDirEnter));
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Grid.FPainter->TitleLineColor));
  S->WriteValue<std::uint8_t>(static_cast<std::uint8_t>(Grid.Geometry().UnitType));
  // Left, right, top, bottom, unlike the pixel margins above. ReadProperties relies on this order.
  for (double M : {Grid.Geometry().PhyLeftMargin, Grid.Geometry().PhyRightMargin, Grid.Geometry().PhyTopMargin,
                   Grid.Geometry().PhyBottomMargin})
    S->WriteValue<double>(M);
}

namespace {

// The options of the block and the version rules that add later options.
void ReadOptions(TCustomVeltGrid& Grid, TBlockIn& In, int Version) {
  // Before version 7 the options are one 16-bit word; from 7 on they are a byte count and that
  // many bytes. Both forms end up in the same 32-bit word.
  std::uint32_t Bits = 0;
  if (Version < 7) {
    if (RecordBytesLeft(In.FS) < 2) return;  // unchanged
    Bits = In.Get<std::uint16_t>();
  } else {
    int Count = In.I32();
    // Each option takes one byte, so a count above the bytes left cannot be true and is refused
    // before the loop starts.
    if (Count < 0 || Count > RecordBytesLeft(In.FS)) In.Fail();
    for (int I = 0; I < Count; ++I) {
      std::uint8_t B = In.U8();
      // Bytes 0 to 3 are shifted by 0, 8, 16 and 24 bits. With a count of 6 the last two are read
      // and dropped, which keeps the stream at the next item; with a count of 2 the upper 16 bits
      // stay 0.
      if (I < 4) Bits |= static_cast<std::uint32_t>(B) << (8 * I);
    }
  }
  TVeltGridOptions Options = OptionsFromBits(Bits);
  // The rules add up and switch options on whatever the stored bits say. A version 9 document
  // keeps its own vgoAutoCalFormula bit but gets both auto-select options, the hint symbol, the
  // size info and vgoAutoNextRowCol.
  if (Version < 8) Options.Include(vgoAutoCalFormula);
  if (Version < 10) Options.Include(vgoAutoSelectRow), Options.Include(vgoAutoSelectCol);
  if (Version < 11) Options.Include(vgoShowHintSymbol);
  if (Version < 12) Options.Include(vgoShowSizeInfo);
  if (Version < 13) Options.Include(vgoAutoNextRowCol);
  try {
    Grid.SetOptions(Options);
  } catch (const plat::Exception&) {
    // Options a grid refuses in its state (a grouped grid) stay off.
  }
}

// A row (column) index stored in the block: -1 up to the last one.
int IndexIn(TBlockIn& In, int Count) {
  int V = In.I32();
  // With 5 rows, -1 to 4 pass. With none, 0 passes as well as -1, because WriteProperties stores 0
  // for some indices that lie outside the rows.
  if (V < -1 || V > std::max(Count - 1, 0)) In.Fail();
  return V;
}

// The widths columns come back to when shown: a visible column's own, a
// hidden one's from the pixel width it was stored with (the default column
// width when the document holds none).
void RestoreShownWidths(TCustomVeltGrid& Grid) {
  // Depends on the unit type, so it has to run after the block's unit has been applied; Closing
  // calls it at that point.
  TUnitConverter Units{Grid.GetUnitType()};
  for (int C = 0; C < Grid.GetCols(); ++C) {
    TVeltColumn* Column = Grid.Columns(C);
    if (Column->GetVisible()) {
      Column->FPhyCloneWidth = Column->GetPhyWidth();
      continue;
    }
    if (Column->CloneWidth <= 0) Column->CloneWidth = Grid.GetDefaultColWidth();
    // The physical width is used directly only when the unit is pixels and the width is positive.
    // Otherwise the pixel CloneWidth, made positive by the line above, is converted to the grid's
    // unit.
    bool Stored = Grid.GetUnitType() == utPixel && Column->GetPhyWidth() > 0;
    Column->FPhyCloneWidth = Stored ? Column->GetPhyWidth() : Units.ToPhyX(Column->CloneWidth);
  }
}

}  // namespace

// Applies each item as it is read, so a block refused part-way leaves the earlier settings in
// place. Rows and columns must already exist, since stored indices and counts are checked against
// them. Marked may be null; if given, MarkedRows must hold a row index for each of its records.
void TGridInternals::ReadProperties(G& Grid, TStream* S, int Version, const std::vector<TRowInfo>* Marked,
                                         const std::vector<int>* MarkedRows) {
  TBlockIn In(S, Version);
  Grid.SetGridType(static_cast<TGridType>(In.U8(gtGrid)));
  Grid.SetColor(static_cast<plat::TColor>(In.I32()));
  Grid.SetCtl3D(In.Bool());
  int FixRows = In.Size(), FixCols = In.Size();
  Grid.SetFixRowCount(FixRows);
  Grid.SetFixColCount(FixCols);
  // The four values are read and checked in stream order before the first setter runs, so a bad
  // one changes no margin.
  int Margins[4];
  for (int& M : Margins) M = In.Size();
  Grid.SetLeftMargin(Margins[0]), Grid.SetTopMargin(Margins[1]);
  Grid.SetRightMargin(Margins[2]), Grid.SetBottomMargin(Margins[3]);
  Grid.SetBackColor(static_cast<plat::TColor>(In.I32()));
  Grid.SetLineColor(static_cast<plat::TColor>(In.I32()));
  Grid.SetBorderStyle(static_cast<plat::TBorderStyle>(In.U8(plat::bsSingle)));
  int Spaces[4];
  for (int& Sp : Spaces) Sp = In.Size();
  Grid.SetLeftSpace(Spaces[0]), Grid.SetTopSpace(Spaces[1]);
  Grid.SetRightSpace(Spaces[2]), Grid.SetBottomSpace(Spaces[3]);
  Grid.SetShadowColor(static_cast<plat::TColor>(In.I32()));
  Grid.SetMovingOnRow(In.I32());
  Grid.SetMovingOnCol(In.I32());
  // From here an older block may end between two items. One that ends
  // before its columns' origin is stored counts them as the user's.
  Grid.FColumnUserDefined = true;
  // The common ending for every way out of this function that does not fail. Whole is true only
  // when the unit type was reached; a shorter block skips the steps that depend on it but still
  // gets its column widths restored.
  auto Closing = [&](bool Whole) {
    // Documents before version 12 get their physical margins from the pixel margins, converted to
    // the block's unit, in place of whatever the fields held.
    if (Version < 12 && Whole) {
      TUnitConverter Units{Grid.Geometry().UnitType};
      Grid.Geometry().PhyLeftMargin = Units.ToPhyX(Grid.GetLeftMargin()),
      Grid.Geometry().PhyRightMargin = Units.ToPhyX(Grid.GetRightMargin());
      Grid.Geometry().PhyTopMargin = Units.ToPhyY(Grid.GetTopMargin()),
      Grid.Geometry().PhyBottomMargin = Units.ToPhyY(Grid.GetBottomMargin());
    }
    // The physical margins were assigned straight to their fields. Outside pixel units they go
    // through their setters now that the unit is known, as do the widths of visible columns;
    // hidden columns are left to RestoreShownWidths.
    if (Whole && Grid.Geometry().UnitType != utPixel) {
      Grid.SetPhyLeftMargin(Grid.Geometry().PhyLeftMargin), Grid.SetPhyTopMargin(Grid.Geometry().PhyTopMargin);
      Grid.SetPhyRightMargin(Grid.Geometry().PhyRightMargin), Grid.SetPhyBottomMargin(Grid.Geometry().PhyBottomMargin);
      for (int C = 0; C < Grid.FCols; ++C)
        if (Grid.Columns(C)->GetVisible()) Grid.Columns(C)->SetPhyWidth(Grid.Columns(C)->GetPhyWidth());
    }
    // Comes after the widths were set again above, because it copies each visible column's
    // physical width as the one to come back to.
    RestoreShownWidths(Grid);
    if (Whole) Grid.BackGroundChange(&Grid);
    if (Version == 4)
      for (int C = 0; C < Grid.FCols; ++C) Grid.Columns(C)->SetDefault();
  };
  // Everything up to here is required, and a block that ends earlier is refused. From here on,
  // items read without such a check between them must be present together.
  if (!In.More()) return Closing(false);
  ReadOptions(Grid, In, Version);
  if (!In.More()) return Closing(false);
  {
    plat::TStringList Titles;
    Titles.SetText(In.Text());
    Grid.SetColumnTitles(&Titles);
  }
  if (!In.More()) return Closing(false);
  Grid.SetColumnTitleAlign(static_cast<TAlignment>(In.U8(plat::taCenter)));
  if (!In.More()) return Closing(false);
  In.ReadFont(Grid.FColumnTitleFont.get(), false);
  // Version 4 titles exist only as the grid-wide list, so they are handed out to the columns by
  // index: with 3 titles and 5 columns, the last two columns get an empty caption.
  if (Version == 4) {
    TVeltStrings* Titles = Grid.FColumnTitles.get();
    for (int C = 0; C < Grid.FCols; ++C) {
      TVeltColumnTitle* T = Grid.Columns(C)->GetTitle();
      T->SetFont(Grid.FColumnTitleFont.get());
      T->SetCaption(Titles && C < Titles->GetCount() ? Titles->Get(C) : UnicodeString());
      T->SetAlignment(Grid.FColumnTitleAlign);
    }
    // Any title at all overrides the grid type read at the start of the block.
    if (Titles && Titles->GetCount() > 0) Grid.SetGridType(gtGrid);
  }
  if (!In.More()) return Closing(false);
  // A stored -1 becomes 0 here, while the end row below keeps its -1.
  Grid.RowOrder().SortBeginRow = std::max(IndexIn(In, Grid.FRows), 0);
  if (!In.More()) return Closing(false);
  Grid.RowOrder().SortEndRow = IndexIn(In, Grid.FRows);
  if (!In.More()) return Closing(false);
  Grid.SetShowHint(In.Bool());
  if (!In.More()) return Closing(false);
  In.ReadFont(Grid.GetFont(), true);
  if (!In.More()) return Closing(false);
  int Footer = In.I32();
  // This is a count, not an index, so it may equal the number of rows: with 5 rows 5 is accepted,
  // where IndexIn stops at 4.
  if (Footer < 0 || Footer > Grid.FRows) In.Fail();
  Grid.SetFooterRows(Footer);
  if (!In.More()) return Closing(false);
  int Title = In.I32();
  if (Title < 0 || Title > Grid.FRows) In.Fail();
  Grid.SetTitleRows(Title);
  if (!In.More()) return Closing(false);
  Grid.RowOrder().SortCol = IndexIn(In, Grid.FCols);
  // Read without a check for the block's end, so a block that stops right after the sort column is
  // refused.
  Grid.RowOrder().SetSortASC(In.Bool());
  // Takes the two texts and the byte that WriteProperties puts here and drops them, only to reach
  // the next item.
  In.Text(), In.Text(), In.U8();
  if (!In.More()) return Closing(false);
  int RowHeight = In.Size();
  // Has to come before the loop below, which puts the records of the marked rows back over the new
  // default.
  Grid.SetDefaultRowHeight(RowHeight);
  // Rows with a record of their own keep it.
  if (Marked)
    for (std::size_t I = 0; I < Marked->size(); ++I) Grid.RowAxis().SetRecord((*MarkedRows)[I], (*Marked)[I]);
  int ColWidth = In.Size();
  // A stored width of 0 leaves the default the grid already has.
  if (ColWidth >= 1) Grid.Geometry().DefaultColWidth = ColWidth;
  if (!In.More()) return Closing(false);
  Grid.SetRTFLineSpace(In.F64());
  Grid.RowOrder().RestoreShowGroupFooter(In.Bool());
  Grid.Geometry().ShowPagesLine = In.Bool();
  State(Grid).AutoShowBlobField = In.Bool();
  int PictureBytes = In.I32();
  // Checked against the bytes left before copying, so a wrong length cannot reach past the end of
  // the data.
  if (PictureBytes < 0 || PictureBytes > RecordBytesLeft(S)) In.Fail();
  if (PictureBytes > 0) {
    plat::TMemoryStream Image;
    // The image gets a stream of its own. S therefore moves on by exactly PictureBytes however
    // much the loader reads, and the next item is found even when the picture fails to load.
    Image.CopyFrom(S, PictureBytes);
    try {
      TPictureFormat::LoadPictureByContent(Grid.FBackGround.get(), &Image);
    } catch (const plat::Exception&) {
      // A background that does not load is dropped.
    }
  }
  if (!In.More()) return Closing(false);
  In.Text(), In.Text(), In.U8();
  Grid.FColumnUserDefined = In.Bool();
  Grid.FIncludeHiddenData = In.Bool();
  {
    // Read into locals first: C++ leaves the order in which call arguments are evaluated open, so
    // reading inside the call could swap the items.
    const bool Grouped = In.Bool();
    const int Header = IndexIn(In, Grid.FRows);
    const int Footer = IndexIn(In, Grid.FRows);
    Grid.RowOrder().RestoreGrouping(Grouped, Header, Footer);
  }
  if (!In.More()) return Closing(false);
  Grid.FPainter->CurrencySymbol = In.Text();
  Grid.FPainter->CurrencyCellWidth = In.Size();
  Grid.FPainter->CurrencyDigits = In.Size();
  Grid.FPainter->DecimalSeparatorColor = static_cast<plat::TColor>(In.I32());
  Grid.FPainter->ThousandSeparatorColor = static_cast<plat::TColor>(In.I32());
  Grid.FPainter->TitleColor = static_cast<plat::TColor>(In.I32());
  Grid.Geometry().TitleHeight = In.Size();
  Grid.Geometry().TitleWidth = In.Size();
  // Called once, after both the height and the width have been assigned to their fields.
  Grid.ChangeTitleWH();
  Grid.FPainter->CurrencySeparatorColor = static_cast<plat::TColor>(In.I32());
  Grid.Painter().TileBackGround = In.Bool();
  plat::TColor Focus = static_cast<plat::TColor>(In.I32());
  // Up to version 13 this one stored colour is replaced by the system highlight colour; any other
  // focus colour is kept.
  if (Version <= 13 && Focus == 0xCAB2A9) Focus = plat::clHighlight;
  Grid.SetFocusColor(Focus);
  Grid.Painter().LockBackGround = In.Bool();
  Grid.SetHorzScrollTracking(In.Bool());
  Grid.SetVertScrollTracking(In.Bool());
  Grid.FKeys->MoveDirEnter = static_cast<TMoveDirectory>(In.U8(mdBottom));
  Grid.FPainter->TitleLineColor = static_cast<plat::TColor>(In.I32());
  Grid.Geometry().UnitType = static_cast<TUnitType>(In.U8(utInch));
  // One check covers all four margins: they are either all present or all absent. When absent, a
  // document from version 12 on keeps the values the fields already have.
  if (In.More()) {
    Grid.Geometry().PhyLeftMargin = In.F64(), Grid.Geometry().PhyRightMargin = In.F64();
    Grid.Geometry().PhyTopMargin = In.F64(), Grid.Geometry().PhyBottomMargin = In.F64();
  }
  Closing(true);
}

// ---- Sizing and finishing a load ----

TGridDocumentState& TGridInternals::State(G& Grid) {
  // Created on first use, so callers get a valid reference without a null check; the grid owns the
  // object.
  if (!Grid.FDocumentState) Grid.FDocumentState = std::make_unique<TGridDocumentState>();
  return *Grid.FDocumentState;
}

TObjList* TGridInternals::OleObjects(G& Grid) { return Grid.FObjects->OleList(); }
TObjList* TGridInternals::Charts(G& Grid) { return Grid.FObjects->ChartList(); }

void TGridInternals::Reshape(G& Grid, int Rows, int Cols) {
  // Empties the grid before giving it its new size. The order matters: the unit is set before the
  // rows are made, and the cell list is resized last, when both counts are final.
  Grid.Clear();
  // The rows a document does not store are pixel rows of its default
  // height: they are made in pixels, whatever unit the grid had, and the
  // document's own unit (read with its properties, after the rows) then
  // applies. A grid left in millimetres here kept millimetre heights on
  // every such row of a pixel document and saved them.
  Grid.Geometry().UnitType = utPixel;
  Grid.InternalSetRows(Rows);
  Grid.InternalSetCols(Cols);
  Grid.FStructure->ClearItem();
  Grid.Geometry().ResizeCellList();
}

// Brings the grid's derived state up to date after a load: total size and offsets first, then
// merged cells, the title panel and the scroll range.
void TGridInternals::FinishLoad(G& Grid) {
  Grid.FGeometry->RecalcGridSize();
  Grid.FLeftOff = Grid.Geometry().LeftSpace;
  Grid.FTopOff = Grid.Geometry().TopSpace;
  Grid.InUpdate = false;
  Grid.CalMergeCell();
  if (Grid.FAutoHeightRows) Grid.FAutoHeightRows->Clear();
  Grid.UpdateTitlePanelSize();
  {
    // The load raises OnLeftTopChange once, at its end, where it checks that
    // the grid stands: raised here, a handler that freed the grid would
    // leave the load going on over freed memory.
    const TLeftTopHold Hold(Grid);
    Grid.UpdateScrollRange();
    Grid.CalViewRegion();
  }
  // Runs after the block above has closed and the hold is released. The call is made for its
  // effect; its result is not used.
  if (Grid.Geometry().ShowPagesLine) Grid.GetPages();
}

}  // namespace velt
