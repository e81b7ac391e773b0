// The Cell Designer's format tool bar: row height and column width, font
// name and size, fill and font colours, bold, italic, underline and the
// three alignments. Each control shows the current cell's format and
// applies a change to the current cell, the selected block or, while the
// grid's rich-text editor is open, to that editor's selected text. The
// editor is asked of the grid at each use: one kept from earlier may have
// closed since.
#include <algorithm>
#include <memory>
#include <utility>

#include "controls/DropDownButton.h"
#include "controls/RichEdit.h"
#include "controls/VeltFlatCombo.h"
#include "designer/DesignButtonArt.h"
#include "designer/DesignGrid.h"
#include "designer/DesignPages.h"
#include "foundation/GridRoutines.h"
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "platform/graphics/Bitmap.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace velt {

// Builds the bar's controls and carries formats both ways between them and the grid. A change runs
// from a control's handler to the open rich-text editor, if there is one, and, except for a fill
// colour that the editor takes, on through ApplyToSelection to the cells. The way back is
// UpdateToolBarControl, which runs under FContext.Updating so that the font handlers do not write
// the shown values back. Row and column sizes have their own path through SizeEditChange and
// OnChangeEvent, guarded by FContext.TextChanging. Panel2 must have its final width before the bar
// is built, and UnwireFormatBar must run before the form goes.
void TfrmDesign::BuildFormatBar() {
  edtFont = new TVeltFlatFontComboBox(this);
  edtFont->SetParent(ToolBar1);
  edtFont->SetBounds(Panel2->GetLeft() + Panel2->GetWidth() + 4, 1, 140, 21);
  cbbFontSize = new TVeltFlatComboBox(this);
  cbbFontSize->SetParent(ToolBar1);
  cbbFontSize->SetBounds(edtFont->GetLeft() + 144, 1, 46, 21);
  for (int S : {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    cbbFontSize->GetItems()->Add(IntToStr(S));
  // Left is the running x position that both lambdas below advance. With the font box at X, the
  // size box stands at X+144, the colour buttons at X+194 and X+228, and the bold button at X+262,
  // the others following every 23 pixels.
  int Left = cbbFontSize->GetLeft() + 50;
  auto Color = [&](const UnicodeString& Hint, TColor Start) {
    auto* B = new TColorButton(this);
    B->SetParent(ToolBar1);
    B->SetBounds(Left, 0, 32, 22);
    B->SetHint(Hint);
    B->SetSelected(Start);
    Left += 34;
    return B;
  };
  btnBackColor = Color(u"填充颜色", clWhite);
  // The palette's wide bar gives a cell its usual fill: white.
  btnBackColor->SetDefaultColor(clWhite);
  btnFontColor = Color(u"字体颜色", clBlack);
  // Buttons that share a group release one another. Bold, italic and underline each have a group
  // to themselves and may all be up, so they act as separate switches; the alignments share group
  // 3 without AllowAllUp, so one of them stays down. Their Tag holds the TAlignment that
  // btnLeftJustifyClick reads back.
  auto Speed = [&](int Group, bool AllUp, int Tag) {
    auto* B = new TSpeedButton(this);
    B->SetParent(ToolBar1);
    B->SetBounds(Left, 0, 23, 22);
    B->SetGroupIndex(Group);
    B->SetAllowAllUp(AllUp);
    B->SetTag(Tag);
    B->SetFlat(true);
    Left += 23;
    return B;
  };
  btnBold = Speed(4, true, 0);
  btnItalic = Speed(1, true, 0);
  btnUnderLine = Speed(2, true, 0);
  btnLeftJustify = Speed(3, false, int(taLeftJustify));
  btnCenter = Speed(3, false, int(taCenter));
  btnRightJustify = Speed(3, false, int(taRightJustify));
  btnLeftJustify->SetDown(true);
  const std::pair<TSpeedButton*, TButtonArt> Arts[] = {
      {btnBold, TButtonArt::Bold},           {btnItalic, TButtonArt::Italic},
      {btnUnderLine, TButtonArt::Underline}, {btnLeftJustify, TButtonArt::AlignLeft},
      {btnCenter, TButtonArt::AlignCenter},  {btnRightJustify, TButtonArt::AlignRight},
  };
  for (const auto& [B, Art] : Arts) B->SetGlyph(MakeButtonArt(Art).get());

  edtFont->OnChange = [this](TObject* S) { edtFontChange(S); };
  cbbFontSize->OnChange = [this](TObject* S) { cbbFontSizeChange(S); };
  // The filter gets Key by reference, and a key that is still non-zero afterwards counts as an
  // edit.
  cbbFontSize->OnKeyPress = [this](TObject*, WideChar& Key) {
    MxFormatKeyPress(cbbFontSize->GetText(), cbbFontSize->GetSelStart(), cbbFontSize->GetSelLength(), Key, vtWord, 2,
                     false);
    if (Key != 0) SetModifiedTrue();
  };
  btnBackColor->OnSetColor = [this](TObject* S) { SetBackColorChange(S); };
  btnFontColor->OnSetColor = [this](TObject* S) { SetFontColorChange(S); };
  btnBold->OnClick = [this](TObject* S) { btnBoldClick(S); };
  btnItalic->OnClick = [this](TObject* S) { btnItalicClick(S); };
  btnUnderLine->OnClick = [this](TObject* S) { btnUnderLineClick(S); };
  for (TSpeedButton* B : {btnLeftJustify, btnCenter, btnRightJustify})
    B->OnClick = [this](TObject* S) { btnLeftJustifyClick(S); };
  // Sizes are applied when the edit loses the focus or on Enter, not at each key, so a half-typed
  // number never resizes the grid.
  edtRowHeight->OnExit = [this](TObject* S) { edtRowHeightChange(S); };
  edtColWidth->OnExit = [this](TObject* S) { edtColWidthChange(S); };
  edtRowHeight->OnKeyPress = [this](TObject*, WideChar& Key) { SizeEditKeyPress(edtRowHeight, true, Key); };
  edtColWidth->OnKeyPress = [this](TObject*, WideChar& Key) { SizeEditKeyPress(edtColWidth, false, Key); };

  FitFontList();

  VeltGrid1->OnRichEditSelectionChange = [this](TObject*) {
    if (FContext.HasCurrentCell()) UpdateToolBarControl(VeltGrid1->GetSelCell());
  };
  // One handler serves seven grid events. It can, because it ignores which row or column changed
  // and reads the current cell's sizes again.
  auto Change = [this](TObject* S, int Index) { OnChangeEvent(S, Index); };
  VeltGrid1->OnColWidthChanged = Change;
  VeltGrid1->OnRowHeightChanged = Change;
  VeltGrid1->OnColMoved = Change;
  VeltGrid1->OnRowMoved = Change;
  VeltGrid1->OnColVisibleChanged = Change;
  VeltGrid1->OnRowVisibleChanged = Change;
  VeltGrid1->OnSorted = Change;
  // The Cell page refreshes the bar with the current cell (the owner of
  // the merged area that covers it), or with a temporary cell of its
  // position that never enters the grid.
  FContext.RefreshToolBar = [this] {
    if (!FContext.HasCurrentCell()) return;
    int Row = VeltGrid1->GetRealRow(), Col = VeltGrid1->GetRealCol();
    VeltGrid1->GetRealRowCol(Row, Col);
    TCellInfo* Cell = VeltGrid1->PeekCell(Row, Col);
    // Temp is declared outside the branch so that a temporary cell lives until
    // UpdateToolBarControl has returned.
    std::unique_ptr<TCellInfo> Temp;
    if (!Cell) {
      Temp = std::make_unique<TCellInfo>(VeltGrid1, Row, Col);
      Cell = Temp.get();
    }
    UpdateToolBarControl(Cell);
  };
}

// Takes back the handlers that hold this form and could still fire while its controls and grid are
// being destroyed. Each pointer is tested first, so the call also works when the grid has already
// gone and VeltGrid1 is null.
void TfrmDesign::UnwireFormatBar() {
  if (edtRowHeight) edtRowHeight->OnExit = nullptr, edtRowHeight->OnKeyPress = nullptr;
  if (edtColWidth) edtColWidth->OnExit = nullptr, edtColWidth->OnKeyPress = nullptr;
  if (edtFont) edtFont->OnChange = nullptr;
  if (cbbFontSize) cbbFontSize->OnChange = nullptr, cbbFontSize->OnKeyPress = nullptr;
  if (btnBackColor) btnBackColor->OnSetColor = nullptr;
  if (btnFontColor) btnFontColor->OnSetColor = nullptr;
  if (VeltGrid1) {
    VeltGrid1->OnRichEditSelectionChange = nullptr;
    VeltGrid1->OnColWidthChanged = nullptr;
    VeltGrid1->OnRowHeightChanged = nullptr;
    VeltGrid1->OnColMoved = nullptr;
    VeltGrid1->OnRowMoved = nullptr;
    VeltGrid1->OnColVisibleChanged = nullptr;
    VeltGrid1->OnRowVisibleChanged = nullptr;
    VeltGrid1->OnSorted = nullptr;
    VeltGrid1->OnFiltered = nullptr;
  }
  FContext.RefreshToolBar = nullptr;
}

namespace {

// A box without the focus shows its text plainly: the text set into it is
// not left selected.
void ShowPlain(TCustomComboBox* Box) {
  // The typing field of a combo box is a child window of the box, so IsChild is needed to see that
  // the user is in it. In that case the caret and selection stay as they are.
  const HWND Focus = GetFocus();
  if (!Box->HandleAllocated() || Focus == Box->GetHandle() || (Focus && IsChild(Box->GetHandle(), Focus))) return;
  Box->SetSelStart(0);
  Box->SetSelLength(0);
}

}  // namespace

// The font names' drop-down is as wide as the longest name with its
// picture, wider than the box when it must be.
void TfrmDesign::FitFontList() {
  TBitmap Measure;
  Measure.GetCanvas()->GetFont()->Assign(edtFont->GetFont());
  int Widest = 0;
  for (int K = 0; K < edtFont->GetItems()->GetCount(); ++K)
    Widest = std::max(Widest, Measure.GetCanvas()->TextWidth(edtFont->GetItems()->Get(K)));
  // Without a picture 15 pixels are reserved for it. Example: 15 + 2 + 150 for the longest name +
  // 8 + a 17 pixel scroll bar gives 192, wider than the 140 pixel box, so the list opens at 192; a
  // longest name of 80 gives 122 and the list keeps the box's 140.
  const int Glyph = edtFont->GetTrueTypeBitmap() ? std::max(15, edtFont->GetTrueTypeBitmap()->GetWidth()) : 15;
  const int Width = Glyph + 2 + Widest + 8 + GetSystemMetrics(SM_CXVSCROLL);
  SendMessage(edtFont->GetHandle(), CB_SETDROPPEDWIDTH, WPARAM(std::max(Width, edtFont->GetWidth())), 0);
}

// The font comes from the editor's selection while the rich-text editor is open and from the cell
// otherwise; the alignment comes from the cell in both cases. A null cell leaves the bar as it is.
void TfrmDesign::UpdateToolBarControl(TCellInfo* Cell) {
  if (!Cell || !VeltGrid1) return;
  WithFlag(FContext.Updating, [&] {
    TFontStyles St;
    if (TVeltRichEdit* Rich = VeltGrid1->GetRichEdit()) {
      TVeltTextAttributes* A = Rich->GetSelAttributes();
      const UnicodeString Name = A->GetName();
      // A name that starts with a question mark is not shown and the box keeps its earlier text,
      // while an empty name clears it. The empty test comes first so that Name[0] is not read from
      // an empty string.
      if (Name.empty() || Name[0] != u'?') edtFont->SetText(Name);
      cbbFontSize->SetText(IntToStr(A->GetSize()));
      St = A->GetStyle();
    } else {
      // Shown without giving the cell a font of its own: a cell without
      // one shows the grid's, and a font made here would be saved.
      TFont* F = Cell->PeekFont() ? Cell->PeekFont() : VeltGrid1->GetFont();
      edtFont->SetText(F->GetName());
      cbbFontSize->SetText(IntToStr(F->GetSize()));
      St = F->GetStyle();
    }
    ShowPlain(edtFont);
    ShowPlain(cbbFontSize);
    btnBold->SetDown(St.Contains(fsBold));
    btnItalic->SetDown(St.Contains(fsItalic));
    btnUnderLine->SetDown(St.Contains(fsUnderline));
    // Pressing one button of the group releases the other two, so no button has to be raised here.
    switch (Cell->GetHorAlignment()) {
      case taCenter: btnCenter->SetDown(true); break;
      case taRightJustify: btnRightJustify->SetDown(true); break;
      default: btnLeftJustify->SetDown(true); break;
    }
  });
}

// Apply runs for the current cell first and then for the block, so it can meet the same cell
// twice: with the current cell inside a block of 2 by 2, five calls may cover four cells. It must
// therefore set a fixed value and not toggle or add. A Row1 of -1 means that no block is selected.
void TfrmDesign::ApplyToSelection(const std::function<void(TCellInfo*)>& Apply) {
  if (!FContext.HasCurrentCell()) return;
  const TCellArea A = VeltGrid1->GetSelectionArea();
  SetModifiedTrue();
  if (A.Row1 == -1) {
    if (TCellInfo* C = VeltGrid1->GetSelCell()) Apply(C);
    return;
  }
  // BeginUpdate and EndUpdate must pair, so an exception from Apply passes through EndUpdate
  // before it goes on to the caller.
  VeltGrid1->BeginUpdate();
  try {
    if (TCellInfo* C = VeltGrid1->GetSelCell()) Apply(C);
    for (int R = A.Row1; R <= A.Row2; ++R)
      for (int Col = A.Col1; Col <= A.Col2; ++Col)
        if (TCellInfo* C = VeltGrid1->Cells(R, Col)) Apply(C);
  } catch (...) {
    VeltGrid1->EndUpdate();
    throw;
  }
  VeltGrid1->EndUpdate();
}

namespace {

// Reads the whole style set, changes one bit and writes the set back. In a block of mixed cells,
// making all of them bold thus leaves the italic ones italic.
void StyleBit(TFont* F, TFontStyle Bit, bool On) {
  TFontStyles St = F->GetStyle();
  if (On) St.Include(Bit); else St.Exclude(Bit);
  F->SetStyle(St);
}

void RichStyleBit(TCustomVeltGrid* G, TFontStyle Bit, bool On) {
  if (TVeltRichEdit* Rich = G->GetRichEdit()) {
    TFontStyles St = Rich->GetSelAttributes()->GetStyle();
    if (On) St.Include(Bit); else St.Exclude(Bit);
    Rich->GetSelAttributes()->SetStyle(St);
  }
}

}  // namespace

// The button's state is read once and given to every cell, so a block with mixed styles ends up
// uniform. GetFont is used here, and not PeekFont as for display, because the cell needs a font of
// its own to hold the change.
void TfrmDesign::btnBoldClick(TObject*) {
  if (!VeltGrid1) return;
  const bool Down = btnBold->GetDown();
  RichStyleBit(VeltGrid1, fsBold, Down);
  ApplyToSelection([Down](TCellInfo* C) { StyleBit(C->GetFont(), fsBold, Down); });
}

void TfrmDesign::btnItalicClick(TObject*) {
  if (!VeltGrid1) return;
  const bool Down = btnItalic->GetDown();
  RichStyleBit(VeltGrid1, fsItalic, Down);
  ApplyToSelection([Down](TCellInfo* C) { StyleBit(C->GetFont(), fsItalic, Down); });
}

void TfrmDesign::btnUnderLineClick(TObject*) {
  if (!VeltGrid1) return;
  const bool Down = btnUnderLine->GetDown();
  RichStyleBit(VeltGrid1, fsUnderline, Down);
  ApplyToSelection([Down](TCellInfo* C) { StyleBit(C->GetFont(), fsUnderline, Down); });
}

void TfrmDesign::btnLeftJustifyClick(TObject* Sender) {
  auto* B = dynamic_cast<TControl*>(Sender);
  if (!B || !VeltGrid1) return;
  const auto Align = TAlignment(B->GetTag());
  // The editor has its own alignment type, so the value is translated; whatever is neither centre
  // nor right becomes left. The cells are aligned as well.
  if (TVeltRichEdit* Rich = VeltGrid1->GetRichEdit())
    Rich->GetParagraph()->SetAlignment(Align == taCenter         ? paCenter
                                       : Align == taRightJustify ? paRightJustify
                                                                 : paLeftJustify);
  ApplyToSelection([Align](TCellInfo* C) { C->SetHorAlignment(Align); });
}

void TfrmDesign::edtFontChange(TObject*) {
  // Updating is set while UpdateToolBarControl fills the box. Without this test, merely moving to
  // another cell could write its font name over the whole selection.
  if (!FContext.HasCurrentCell() || FContext.Updating) return;
  const UnicodeString Name = edtFont->GetText();
  if (TVeltRichEdit* Rich = VeltGrid1->GetRichEdit()) Rich->GetSelAttributes()->SetName(Name);
  ApplyToSelection([&Name](TCellInfo* C) { C->GetFont()->SetName(Name); });
}

void TfrmDesign::cbbFontSizeChange(TObject*) {
  if (!FContext.HasCurrentCell() || FContext.Updating) return;
  const UnicodeString Text = Trim(cbbFontSize->GetText());
  if (Text.empty()) return;
  TCellInfo* Current = VeltGrid1->GetSelCell();
  if (!Current) return;
  int Size = 0;
  // A text that is no number, or one outside 1 to 1638, falls back to the current cell's size, and
  // that size then goes to the whole selection. With a current size of 10, entering 0 or 2000
  // gives every selected cell size 10.
  if (!TryStrToInt(Text, Size) || Size <= 0 || Size > 1638) Size = Current->GetFont()->GetSize();
  if (TVeltRichEdit* Rich = VeltGrid1->GetRichEdit()) Rich->GetSelAttributes()->SetSize(Size);
  ApplyToSelection([Size](TCellInfo* C) { C->GetFont()->SetSize(Size); });
}

void TfrmDesign::SetBackColorChange(TObject*) {
  if (!FContext.HasCurrentCell()) return;
  const TColor Color = btnBackColor->GetSelected();
  // An open rich-text editor takes the colour as its selection's
  // background; the cells stay.
  if (TVeltRichEdit* Rich = VeltGrid1->GetRichEdit()) {
    // ApplyToSelection, which otherwise marks the design modified, is not reached on this path, so
    // it is done here. The early return also leaves the focus where it is.
    SetModifiedTrue();
    Rich->GetSelAttributes()->SetBackColor(Color);
    return;
  }
  ApplyToSelection([Color](TCellInfo* C) { C->SetBackColor(Color); });
  FocusGrid();
}

void TfrmDesign::SetFontColorChange(TObject*) {
  if (!FContext.HasCurrentCell()) return;
  const TColor Color = btnFontColor->GetSelected();
  // Unlike the fill, the font colour goes to the editor's selection and to the cells too.
  if (TVeltRichEdit* Rich = VeltGrid1->GetRichEdit()) Rich->GetSelAttributes()->SetColor(Color);
  ApplyToSelection([Color](TCellInfo* C) { C->GetFont()->SetColor(Color); });
  FocusGrid();
}

void TfrmDesign::SizeEditKeyPress(TEdit* Edit, bool Rows, WideChar& Key) {
  if (!VeltGrid1) return;
  // Enter applies the size at once and is swallowed, since a single-line edit would beep at it.
  // SizeEditChange marks the design modified itself.
  if (Key == 13) {
    Key = 0;
    SizeEditChange(Edit, Rows);
    return;
  }
  if (VeltGrid1->GetUnitType() == utPixel)
    MxFormatKeyPress(Edit->GetText(), Edit->GetSelStart(), Edit->GetSelLength(), Key, vtWord, 2, false);
  else
    MxFormatKeyPress(Edit->GetText(), Edit->GetSelStart(), Edit->GetSelLength(), Key, vtPosFloat, 3, false);
  if (Key != 0) SetModifiedTrue();
}

void TfrmDesign::edtRowHeightChange(TObject*) { SizeEditChange(edtRowHeight, true); }
void TfrmDesign::edtColWidthChange(TObject*) { SizeEditChange(edtColWidth, false); }

void TfrmDesign::SizeEditChange(TEdit* Edit, bool Rows) {
  // The text is copied before anything is resized: a size change can come back through
  // OnChangeEvent, which rewrites the edit, and the remaining rows or columns must still get what
  // the user typed.
  const UnicodeString Text = Trim(Edit->GetText());
  if (FContext.TextChanging || Text.empty() || !FContext.HasCurrentCell()) return;
  SetModifiedTrue();
  const bool Pixels = VeltGrid1->GetUnitType() == utPixel;
  // Each row or column falls back to its own present size on a text that
  // is no number.
  auto Apply = [&](int Index) {
    if (Pixels) {
      int V = 0;
      // Zero is accepted and a negative number is not: with a row of height 20, both -5 and 12a
      // leave it at 20.
      const bool Ok = TryStrToInt(Text, V) && V >= 0;
      if (Rows) VeltGrid1->SetRowHeight(Index, Ok ? V : VeltGrid1->GetRowHeight(Index));
      else VeltGrid1->SetColWidth(Index, Ok ? V : VeltGrid1->GetColWidth(Index));
    } else {
      double V = 0;
      // Infinity would pass the test against zero, so it is ruled out separately.
      const bool Ok = TryStrToFloat(Text, V) && std::isfinite(V) && V >= 0;
      if (Rows) VeltGrid1->SetPhyRowHeight(Index, Ok ? V : VeltGrid1->GetPhyRowHeight(Index));
      else VeltGrid1->SetPhyColWidth(Index, Ok ? V : VeltGrid1->GetPhyColWidth(Index));
    }
  };
  const TCellArea A = VeltGrid1->GetSelectionArea();
  const int Current = Rows ? VeltGrid1->GetRealRow() : VeltGrid1->GetRealCol();
  if (A.Row1 == -1) {
    Apply(Current);
    return;
  }
  VeltGrid1->BeginUpdate();
  try {
    Apply(Current);
    // Only one side of the block counts. For rows 2 to 4 and columns 1 to 3, a height goes to rows
    // 2, 3 and 4 and a width to columns 1, 2 and 3.
    const int From = Rows ? A.Row1 : A.Col1, To = Rows ? A.Row2 : A.Col2;
    for (int K = From; K <= To; ++K) Apply(K);
  } catch (...) {
    VeltGrid1->EndUpdate();
    throw;
  }
  VeltGrid1->EndUpdate();
}

// Brings the inspector and the size edits up to date after a change in the grid. The design is
// marked modified before the test for a current cell, so a change made without one counts too.
void TfrmDesign::OnChangeEvent(TObject*, int) {
  FContext.Modified = true;
  if (!FContext.HasCurrentCell()) return;
  const int Row = VeltGrid1->GetRealRow(), Col = VeltGrid1->GetRealCol();
  if (TInspector* I = FContext.ColumnInspector)
    WithFlag(FContext.Updating, [&] {
      I->SetPropValueByName(u"Width", Variant(VeltGrid1->GetColWidth(Col)));
      I->ItemsChanged();
    });
  // TextChanging keeps SizeEditChange from taking these texts as input. Physical sizes show two
  // decimals, so 7.5 reads 7.50; pixels are whole numbers.
  WithFlag(FContext.TextChanging, [&] {
    if (VeltGrid1->GetUnitType() != utPixel) {
      edtColWidth->SetText(Format(u"%.2f", {VeltGrid1->GetPhyColWidth(Col)}));
      edtRowHeight->SetText(Format(u"%.2f", {VeltGrid1->GetPhyRowHeight(Row)}));
    } else {
      edtColWidth->SetText(IntToStr(VeltGrid1->GetColWidth(Col)));
      edtRowHeight->SetText(IntToStr(VeltGrid1->GetRowHeight(Row)));
    }
  });
}

}  // namespace velt
