// The compound rows of the four pages: what each opens into and where the
// sub-rows' values come from.
#include <algorithm>
#include <deque>
#include <memory>

#include "designer/DesignPages.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "print/VeltPrint.h"

using namespace plat;

namespace velt {

namespace {

// The kind decides the starting value in DefaultOf, the data type in TypesOf, and whether a value
// is fetched at all: Font rows get none.
enum class TSubKind { Bool, Color, Int, Float, Text, Enum, Font };

// The text pointers are not owned. They must outlive the table, so they are either literals or
// strings that are kept for good, as in FooterBand.
struct TSubRow {
  const char16_t* Name;     // property ("TopFrame"; a report band's "Footer_RightText")
  TSubKind Kind;
  int Default = 0;          // Bool, Color, Int, Enum
  TCatalogueList List = TCatalogueList::None;
  int Values = 0;           // an Enum's values 0..Values-1
  const char16_t* Caption = nullptr;  // report rows: "    RightText"
  const char16_t* Editor = nullptr;   // font rows: the band ("Footer") or "ColumnTitle"
};

// Key is compared exactly with the result of DispatchKey, so a new entry has to use the same
// lower-case spelling as the others.
struct TCompound {
  int Page;  // 0 cell, 1 column, 2 grid, 3 report
  const char16_t* Key;
  // Each sub-row is inserted directly below its parent and pushes the earlier ones down, so the
  // last entry here ends up on top.
  std::vector<TSubRow> Subs;  // in insertion order
};

using K = TSubKind;
constexpr TCatalogueList kLine = TCatalogueList::LineStyle;
constexpr TCatalogueList kAlign = TCatalogueList::Align;

// The order top, right, left, bottom is deliberate: inserted one above the other, the rows read
// Bottom, Left, Right, Top, which is alphabetical.
std::vector<TSubRow> Four(const char16_t* T, const char16_t* R, const char16_t* L, const char16_t* B, TSubKind Kind,
                          int Def, TCatalogueList List = TCatalogueList::None, int Values = 0) {
  return {{T, Kind, Def, List, Values}, {R, Kind, Def, List, Values}, {L, Kind, Def, List, Values},
          {B, Kind, Def, List, Values}};
}

std::vector<TSubRow> Margins(const char16_t* T, const char16_t* R, const char16_t* L, const char16_t* B, int DT,
                             int DR, int DL, int DB) {
  return {{T, K::Int, DT}, {R, K::Int, DR}, {L, K::Int, DL}, {B, K::Int, DB}};
}

// Font rows carry no joined property name. Their name is already the indented text, and Band tells
// the editor which font to change.
std::vector<TSubRow> FooterBand(const char16_t* Band) {
  static std::deque<std::u16string> Names;  // keeps the joined names alive (a deque never moves them)
  auto Name = [&](const char16_t* Prop) {
    Names.push_back(std::u16string(Band) + u"_" + Prop);
    return Names.back().c_str();
  };
  return {{Name(u"RightText"), K::Text, 0, TCatalogueList::None, 0, u"    RightText"},
          {Name(u"MiddleText"), K::Text, 0, TCatalogueList::None, 0, u"    MiddleText"},
          {Name(u"LeftText"), K::Text, 0, TCatalogueList::None, 0, u"    LeftText"},
          {u"    Font", K::Font, 0, TCatalogueList::None, 0, nullptr, Band},
          {Name(u"Color"), K::Color, int(clWhite), TCatalogueList::None, 0, u"    Color"}};
}

std::vector<TSubRow> OptionSubs() {
  std::vector<TSubRow> Subs;
  const auto& O = TGridPage::Options();
  // Inserted in reverse alphabetical order, so that they read A..Z.
  std::vector<const TGridOptionRow*> Sorted;
  for (const auto& Row : O) Sorted.push_back(&Row);
  // The names are wrapped in string views so that their text is compared. Comparing the raw
  // pointers would sort by address.
  std::sort(Sorted.begin(), Sorted.end(), [](auto* A, auto* B) {
    return std::u16string_view(A->Name) > std::u16string_view(B->Name);
  });
  for (auto* Row : Sorted) Subs.push_back({Row->Name, K::Bool, 0});
  return Subs;
}

// Built once, on the first call, and constant from then on, so the pointers that FindCompound
// returns stay valid.
const std::vector<TCompound>& Compounds() {
  static const std::vector<TCompound> Table = [] {
    std::vector<TCompound> T;
    T.push_back({0, u"frame", Four(u"TopFrame", u"RightFrame", u"LeftFrame", u"BottomFrame", K::Bool, 0)});
    T.push_back({0, u"framecolor",
                 Four(u"TopFrameColor", u"RightFrameColor", u"LeftFrameColor", u"BottomFrameColor", K::Color, 0)});
    T.push_back({0, u"framestyle",
                 Four(u"TopFrameStyle", u"RightFrameStyle", u"LeftFrameStyle", u"BottomFrameStyle", K::Enum, 0, kLine, 7)});
    T.push_back({0, u"framewidth",
                 Four(u"TopFrameWidth", u"RightFrameWidth", u"LeftFrameWidth", u"BottomFrameWidth", K::Int, 1)});
    T.push_back({0, u"graphicmargin",
                 Margins(u"GraphicTMargin", u"GraphicRMargin", u"GraphicLMargin", u"GraphicBMargin", 2, 4, 4, 2)});
    T.push_back({0, u"line", Four(u"TopLine", u"RightLine", u"LeftLine", u"BottomLine", K::Bool, 1)});
    T.push_back({0, u"textmargin",
                 Margins(u"TextTMargin", u"TextRMargin", u"TextLMargin", u"TextBMargin", 2, 4, 3, 2)});
    T.push_back({1, u"graphicmargin",
                 Margins(u"GraphicTMargin", u"GraphicRMargin", u"GraphicLMargin", u"GraphicBMargin", 2, 4, 4, 2)});
    T.push_back({1, u"textmargin",
                 Margins(u"TextTMargin", u"TextRMargin", u"TextLMargin", u"TextBMargin", 2, 4, 3, 2)});
    T.push_back({1, u"title",
                 {{u"Font", K::Font, 0, TCatalogueList::None, 0, nullptr, u"ColumnTitle"},
                  {u"Color", K::Color, int(clBtnFace)},
                  {u"Caption", K::Text},
                  {u"Alignment", K::Enum, 2, kAlign, 3}}});
    T.push_back({2, u"margin", Four(u"TopMargin", u"RightMargin", u"LeftMargin", u"BottomMargin", K::Int, 30)});
    T.push_back({2, u"phymargin",
                 Four(u"PhyTopMargin", u"PhyRightMargin", u"PhyLeftMargin", u"PhyBottomMargin", K::Float, 30)});
    T.push_back({2, u"options", OptionSubs()});
    T.push_back({2, u"space", Four(u"TopSpace", u"RightSpace", u"LeftSpace", u"BottomSpace", K::Int, 10)});
    T.push_back({3, u"footer", FooterBand(u"Footer")});
    T.push_back({3, u"pagefooter", FooterBand(u"PageFooter")});
    T.push_back({3, u"pageheader",
                 {{u"PageHeader_Text", K::Text, 0, TCatalogueList::None, 0, u"    Text"},
                  {u"PageHeader_RightText", K::Text, 0, TCatalogueList::None, 0, u"    RightText"},
                  {u"PageHeader_MiddleText", K::Text, 0, TCatalogueList::None, 0, u"    MiddleText"},
                  {u"PageHeader_LeftText", K::Text, 0, TCatalogueList::None, 0, u"    LeftText"},
                  {u"    Font", K::Font, 0, TCatalogueList::None, 0, nullptr, u"PageHeader"},
                  {u"    DetailFont", K::Font, 0, TCatalogueList::None, 0, nullptr, u"PageHeaderDetail"},
                  {u"PageHeader_Color", K::Color, int(clWhite), TCatalogueList::None, 0, u"    Color"},
                  {u"PageHeader_Align", K::Enum, 2, kAlign, 3, u"    Align"}}});
    T.push_back({3, u"pagemargins",
                 {{u"PageMargins_Top", K::Int, 15, TCatalogueList::None, 0, u"    Top"},
                  {u"PageMargins_Right", K::Int, 15, TCatalogueList::None, 0, u"    Right"},
                  {u"PageMargins_Left", K::Int, 15, TCatalogueList::None, 0, u"    Left"},
                  {u"PageMargins_Bottom", K::Int, 15, TCatalogueList::None, 0, u"    Bottom"}}});
    T.push_back({3, u"reporttitle",
                 {{u"ReportTitle_Text", K::Text, 0, TCatalogueList::None, 0, u"    Text"},
                  {u"    Font", K::Font, 0, TCatalogueList::None, 0, nullptr, u"ReportTitle"},
                  {u"ReportTitle_Color", K::Color, int(clWhite), TCatalogueList::None, 0, u"    Color"},
                  {u"ReportTitle_Align", K::Enum, 2, kAlign, 3, u"    Align"}}});
    T.push_back({3, u"summary", FooterBand(u"Summary")});
    return T;
  }();
  return Table;
}

// Page and key must both match, because "textmargin" and "graphicmargin" exist on the cell page
// and on the column page. Null means that the row does not open.
const TCompound* FindCompound(int Page, const UnicodeString& Key) {
  for (const auto& Cmp : Compounds())
    if (Cmp.Page == Page && Key == Cmp.Key) return &Cmp;
  return nullptr;
}

TDataTypes TypesOf(TSubKind Kind) {
  switch (Kind) {
    case K::Bool: return TDataTypes{dtBoolean};
    case K::Color: return TDataTypes{dtColor};
    case K::Int: return TDataTypes{dtInteger};
    case K::Float: return TDataTypes{dtFloat};
    case K::Text: return TDataTypes{dtString};
    case K::Enum: return TDataTypes{dtEnum};
    case K::Font: return TDataTypes{dtHasEditor};
  }
  return TDataTypes{dtString};
}

// The value a sub-row starts with before the source fills it.
Variant DefaultOf(const TSubRow& Sub, TCustomVeltGrid* Grid, bool Vertical) {
  switch (Sub.Kind) {
    case K::Bool: return Variant(Sub.Default != 0);
    case K::Text: return Variant(UnicodeString());
    case K::Font: return Variant(u"(TFont)");
    // The default is 30 pixels expressed in the grid's unit, so the number shown differs between
    // millimetres, inches and pixels. Without a grid it is taken as pixels.
    case K::Float: {
      const TUnitType U = Grid ? Grid->GetUnitType() : utPixel;
      if (U == utMillimeter) return Variant(Vertical ? TCustomVeltGrid::PixelToYmm(30) : TCustomVeltGrid::PixelToXmm(30));
      if (U == utInch) return Variant(Vertical ? TCustomVeltGrid::PixelToYInch(30) : TCustomVeltGrid::PixelToXInch(30));
      return Variant(30.0);
    }
    default: return Variant(Sub.Default);
  }
}

}  // namespace

// An inspector that is none of the four pages gives -1, which matches no entry, so the result is
// 0, as for a row that is not compound.
int TDesignPages::SubRowCount(TInspector* Page, const UnicodeString& Name) const {
  const int P = Page == C.CellInspector ? 0 : Page == C.ColumnInspector ? 1 : Page == C.GridInspector ? 2
                : Page == C.ReportInspector ? 3 : -1;
  const TCompound* Cmp = FindCompound(P, DispatchKey(Name));
  return Cmp ? int(Cmp->Subs.size()) : 0;
}

// Toggles a compound row. State holds the present state on entry and the new one on return. It is
// left alone if the sender is not one of the pages or the row is not compound.
void TDesignPages::OnClickSetsProp(TObject* Sender, int Index, const UnicodeString& Name, TSetsState& State) {
  auto* Insp = dynamic_cast<TInspector*>(Sender);
  const int P = !Insp ? -1 : Insp == C.CellInspector ? 0 : Insp == C.ColumnInspector ? 1
                : Insp == C.GridInspector ? 2 : Insp == C.ReportInspector ? 3 : -1;
  if (P < 0) return;
  const TCompound* Cmp = FindCompound(P, DispatchKey(Name));
  if (!Cmp) return;
  TCustomVeltGrid* G = C.Grid;

  // The source of the values; a temporary cell for a position without one.
  std::unique_ptr<TCellInfo> TempCell;
  TCellInfo* Cell = nullptr;
  TVeltColumn* Column = nullptr;
  if (G && C.HasCurrentCell()) {
    int Row = G->GetRealRow(), Col = G->GetRealCol();
    if (P == 0) {
      // A covered position shows its merged area's owner, as the page does.
      G->GetRealRowCol(Row, Col);
      Cell = G->PeekCell(Row, Col);
      if (!Cell) {
        TempCell = std::make_unique<TCellInfo>(G, Row, Col);
        Cell = TempCell.get();
      }
    }
    if (P == 1) Column = G->Columns(Col);
  }

  // Looks up the present value of a sub-row in the source that belongs to the page. False means no
  // source or no matching entry, and the row then keeps its default. The comma in the return
  // statements assigns Out first and then yields true.
  auto ValueOf = [&](const TSubRow& Sub, Variant& Out) -> bool {
    const UnicodeString Key = DispatchKey(Sub.Name);
    if (P == 0 && Cell) {
      if (const TCellRow* R = TCellPage::Find(Key)) return Out = R->Get(*Cell), true;
    } else if (P == 1 && Column) {
      if (const TColumnRow* R = TColumnPage::Find(Key); R && R->Get) return Out = R->Get(*Column), true;
    } else if (P == 2 && G) {
      for (const auto& R : TGridPage::Table())
        if (Key == R.Key) return Out = R.Get(*G), true;
      // The names of options are not in the property table, so they are looked up second and read
      // as membership in the grid's option set.
      for (const auto& O : TGridPage::Options())
        if (Key == DispatchKey(O.Name))
          return Out = Variant(G->GetOptions().Contains(static_cast<TVeltGridOption>(O.Bit))), true;
    } else if (P == 3 && C.Print) {
      for (const auto& R : TReportPage::Table())
        if (Key == R.Key) return Out = R.Get(*C.Print), true;
    }
    return false;
  };

  Insp->BeginUpdate();
  try {
    if (State == ssClose) {
      for (const auto& Sub : Cmp->Subs) {
        // Tells the Phy names apart by their fourth character: "PhyTopMargin" and
        // "PhyBottomMargin" give T and B, "PhyLeftMargin" gives L. Other names yield a meaningless
        // result here, which DefaultOf ignores.
        const bool Vertical = Sub.Name[3] == u'T' || Sub.Name[3] == u'B';  // PhyTop.., PhyBottom..
        const Variant Def = DefaultOf(Sub, G, Vertical);
        // Report rows keep the full property name and show a caption instead, since names such as
        // "Color" repeat between bands. On the other pages the indented name is what is shown. The
        // closing branch must build the names in the same way.
        const UnicodeString RowName = P == 3 ? UnicodeString(Sub.Name) : u"    " + UnicodeString(Sub.Name);
        TEnumValues Values = std::nullopt;
        // Enum rows list their values as numbers from 0: with Values at 3 these are 0, 1 and 2.
        if (Sub.Values > 0) {
          Values.emplace();
          for (int V = 0; V < Sub.Values; ++V) Values->emplace_back(V);
        }
        TNotifyEvent Editor;
        if (Sub.Editor) {
          // Band is copied into the editor's lambda because the editor runs long after this loop.
          // In the ColumnTitle case, this->Column means the page object, as the local Column hides
          // the member.
          const UnicodeString Band = Sub.Editor;
          if (Band == u"ColumnTitle")
            Editor = [this](TObject* S) { this->Column.SelColumnTitleFont(S); };
          else
            Editor = [this, Band](TObject*) { Report.SelBandFont(Band); };
        }
        Insp->InsertProperty(Index + 1, RowName, Def, TypesOf(Sub.Kind),
                             Sub.List == TCatalogueList::None || !C.Lists ? nullptr : C.Lists->List(Sub.List), Values,
                             Editor, Def, ssOpen, Sub.Caption ? UnicodeString(Sub.Caption) : UnicodeString());
      }
      // A second pass, once the rows exist, replaces the defaults with real values. Font rows keep
      // their fixed "(TFont)" text.
      for (const auto& Sub : Cmp->Subs) {
        if (Sub.Kind == K::Font) continue;
        Variant V;
        if (ValueOf(Sub, V)) Insp->SetPropValueByName(Sub.Name, V);
      }
      // Set only after the rows are in place, so an exception on the way leaves the old state
      // standing.
      State = ssOpen;
    } else {
      // Only the row's own sub-rows go, however many stand below it.
      int Left = int(Cmp->Subs.size());
      // The row to remove is always the one at Index + 1, since the rest move up after each
      // removal. The loop ends after as many rows as the compound has, at the end of the list, or
      // at the first row that is not its own.
      while (Left > 0 && Index + 1 < Insp->GetCount()) {
        const UnicodeString Below = Insp->GetItems()->Get(Index + 1);
        bool Own = false;
        for (const auto& Sub : Cmp->Subs) {
          const UnicodeString SubName = P == 3 ? UnicodeString(Sub.Name) : u"    " + UnicodeString(Sub.Name);
          if (Below == SubName) Own = true;
        }
        if (!Own) break;
        Insp->RemoveItem(Index + 1);
        --Left;
      }
      State = ssClose;
    }
  } catch (...) {
    Insp->EndUpdate();
    throw;
  }
  Insp->EndUpdate();
}

}  // namespace velt
