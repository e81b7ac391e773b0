/*
 * Gives tests a cell with its attributes changed from their defaults and a way to read a cell back
 * as one line of text. DressCell sets the values, taking its picture from SmallBitmapBytes; a test
 * then saves and loads the cell, or copies it in some other way, and compares the Describe texts
 * of the two. The entries have the form of a space, a key and an equals sign, and
 * CellBlockSeedsTest cuts some out by key, so renaming a key affects it as well.
 */
#pragma once
// Every attribute a cell record carries: a cell dressed with each one away
// from its default, and all of them read back through the public API as one
// text, so that two cells compare attribute by attribute with a readable
// difference.

#include <sstream>
#include <string>

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Variant.h"

namespace velt::testing {

// Every value a record carries, as one text, so that two cells compare
// field by field with a readable difference.
inline std::string Describe(TCellInfo* C) {
  std::ostringstream O;
  // Texts are turned into narrow strings so that they can share one std::string with the numbers.
  auto U = [](const plat::UnicodeString& S) { return plat::UnicodeToAnsi(S, 65001); };
  // The Peek calls can give null, which prints as "-" for the items and -1x-1 for the picture. A
  // missing object therefore reads differently from an empty one.
  O << "Text=" << U(C->GetText()) << " Left=" << U(C->GetLeftText()) << " Right=" << U(C->GetRightText())
    << " Name=" << U(C->GetName()) << " Tag=" << U(C->GetTag()) << " Mask=" << U(C->GetMask())
    << " Items=" << (C->PeekItems() ? U(C->PeekItems()->GetText()) : "-")
    << " Pic=" << (C->PeekGraphic() ? C->PeekGraphic()->GetWidth() : -1) << "x"
    << (C->PeekGraphic() ? C->PeekGraphic()->GetHeight() : -1);
  // Without a font the whole entry is left out. The four style flags follow in the order bold,
  // italic, underline, strikeout, so bold with strikeout ends in 1001.
  if (plat::TFont* F = C->PeekFont())
    O << " Font=" << U(F->GetName()) << "/" << F->GetSize() << "/" << int(F->GetCharset()) << "/" << F->GetColor()
      << "/" << F->GetStyle().Contains(plat::fsBold) << F->GetStyle().Contains(plat::fsItalic)
      << F->GetStyle().Contains(plat::fsUnderline) << F->GetStyle().Contains(plat::fsStrikeOut);
  // Flags print as 0 or 1 and several share one entry: Frames=1001 means left and bottom on.
  // Frames, FW and FS run left, top, right, bottom, but FC runs left, right, top, bottom. The int
  // casts make a character print as its number, so '#' gives Pw=35. Rich shows a size, or -1
  // without a stream, and Rec only whether there is a data record.
  O << " RO=" << C->GetReadOnly() << " HA=" << C->GetHorAlignment() << " VA=" << int(C->GetVerAlignment())
    << " Back=" << C->GetBackColor() << " Span=" << C->GetRows() << "x" << C->GetCols() << " Fix=" << C->GetFixCell()
    << " Wrap=" << C->GetWordWrap() << " AutoH=" << C->GetAutoHeight() << " Type=" << int(C->GetCellType())
    << " GHA=" << C->GetGraphicHorAlign() << " Bias=" << C->GetBiasColor() << " Chk=" << C->GetChecked()
    << " Lines=" << C->InternalTopLine() << C->GetLeftLine() << C->GetRightLine() << C->InternalBottomLine()
    << " VT=" << int(C->GetValueType()) << " Dig=" << C->GetDigits() << " Th=" << C->GetThousandSeparators()
    << " Pw=" << int(C->GetPasswordChar()) << " Max=" << C->GetMaxLength() << " DI=" << C->GetDirectInput()
    << " Frames=" << C->GetLeftFrame() << C->GetTopFrame() << C->GetRightFrame() << C->GetBottomFrame()
    << " Tile=" << C->GetTileGraphic() << " Str=" << C->GetStretch() << C->GetStretchFine()
    << " Vert=" << C->GetVerticalText() << " FW=" << C->GetLeftFrameWidth() << C->GetTopFrameWidth()
    << C->GetRightFrameWidth() << C->GetBottomFrameWidth() << " FC=" << C->GetLeftFrameColor() << ","
    << C->GetRightFrameColor() << "," << C->GetTopFrameColor() << "," << C->GetBottomFrameColor()
    << " FS=" << C->GetLeftFrameStyle() << C->GetTopFrameStyle() << C->GetRightFrameStyle() << C->GetBottomFrameStyle()
    << " BD=" << int(C->GetBiasDirection()) << " BW=" << C->GetBiasWidth() << " BS=" << C->GetBiasStyle()
    << " TC=" << C->GetTransparentColor() << " Tr=" << C->GetTransparent() << " CIH=" << C->GetComboItemHeight()
    << " GVA=" << int(C->GetGraphicVerAlign()) << " GM=" << C->GetGraphicLMargin() << "," << C->GetGraphicTMargin()
    << "," << C->GetGraphicRMargin() << "," << C->GetGraphicBMargin() << " TM=" << C->GetTextLMargin() << ","
    << C->GetTextTMargin() << "," << C->GetTextRMargin() << "," << C->GetTextBMargin()
    << " Img=" << C->GetImageIndex() << " 3D=" << C->GetCtl3D() << " Cur=" << C->GetCursor()
    << " Hint=" << U(C->GetHint()) << " Idx=" << C->GetItemIndex() << " Inc=" << C->GetIncrement()
    << " Rich=" << (C->GetRichStream() ? C->GetRichStream()->GetSize() : -1)
    << " FV=" << U(plat::VarToStr(C->GetFormulaValue())) << " Brush=" << C->GetBrushStyle()
    << " Num=" << C->GetIsNumber() << " VC=" << U(C->GetValueChecked()) << " VU=" << U(C->GetValueUnChecked())
    << " Field=" << U(C->GetFieldName()) << " TZ=" << C->GetTrimZero() << " Ang=" << C->GetFontAngle()
    << " Shr=" << C->GetShrinkToFit() << " Pr=" << C->GetPrintable() << C->GetPrintCurrencyLine()
    << " VTS=" << C->GetVerticalTextSpace() << " Tab=" << C->GetTabNextRow() << "," << C->GetTabNextCol()
    << " SCL=" << C->GetShowCurrencyLine() << " DDC=" << C->GetDropDownCount() << " CC=" << int(C->GetCharCase())
    << " Rec=" << (C->GetData() != nullptr);
  return O.str();
}

// A small picture file image.
inline void SmallBitmapBytes(plat::TMemoryStream& S, int W, int H) {
  // Nothing is drawn on the bitmap, since Describe reports only the picture's width and height.
  plat::TBitmap B;
  B.SetWidth(W);
  B.SetHeight(H);
  B.SaveToStream(&S);
}

// A cell with every record field away from its default.
inline void DressCell(TCustomVeltGrid* G, TCellInfo* C) {
  // The column is set to the opposite side from the cell's own right alignment below, so a cell
  // that lost its setting and fell back on the column would show. Other cells of this column are
  // affected too.
  G->Columns(C->GetCol())->SetHorAlignment(plat::taLeftJustify);
  C->SetName(u"Total");
  C->SetTag(u"tag");
  C->SetMask(u"000;1;_");
  C->GetItems()->SetText(u"one\r\ntwo\r\n");
  plat::TMemoryStream Pic;
  SmallBitmapBytes(Pic, 3, 2);
  // Writing left the stream at its end; it goes back to the start so that the load finds the
  // picture.
  Pic.SetPosition(0);
  C->GetGraphic()->LoadFromStream(&Pic);
  C->GetFont()->SetName(u"Courier New");
  C->GetFont()->SetSize(13);
  C->GetFont()->SetCharset(134);
  C->GetFont()->SetColor(plat::clNavy);
  C->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold, plat::fsStrikeOut});
  C->SetReadOnly(true);
  C->SetHorAlignment(plat::taRightJustify);
  C->SetVerAlignment(vtaTop);
  C->SetBackColor(plat::clYellow);
  // The span is written straight into the cell, without MergeCells; the neighbours it would cover
  // are not touched here.
  C->SetRows(2);
  C->SetCols(2);
  C->SetFixCell(true);
  C->SetWordWrap(true);
  C->SetAutoHeight(true);
  C->SetCellType(ctCombo);
  C->SetGraphicHorAlign(plat::taLeftJustify);
  C->SetBiasColor(plat::clRed);
  C->SetChecked(true);
  C->SetTopLine(false);
  C->SetLeftLine(false);
  C->SetValueType(vtFloat);
  C->SetDigits(4);
  C->SetThousandSeparators(false);
  // Set after the value type and digits, whose setters rewrite the text:
  // the record must give it back as it stands.
  C->SetText(u"正文 text");
  C->SetPasswordChar('#');
  C->SetMaxLength(12);
  C->SetDirectInput(false);
  // Left and bottom get different widths, colours and styles, so sides that were swapped on the
  // way show up in the text.
  C->SetLeftFrame(true);
  C->SetBottomFrame(true);
  C->SetTileGraphic(true);
  C->SetStretch(true);
  C->SetStretchFine(true);
  C->SetVerticalText(true);
  C->SetLeftFrameWidth(2);
  C->SetBottomFrameWidth(3);
  C->SetLeftFrameColor(plat::clGreen);
  C->SetBottomFrameColor(plat::clBlue);
  C->SetLeftFrameStyle(plat::psDash);
  C->SetBottomFrameStyle(plat::psDot);
  C->SetBiasDirection(bdUp);
  C->SetBiasWidth(2);
  C->SetBiasStyle(plat::psDashDot);
  C->SetTransparentColor(plat::clFuchsia);
  C->SetTransparent(true);
  C->SetComboItemHeight(21);
  C->SetGraphicVerAlign(vtaBottom);
  // The margins all differ from one another, so an exchanged pair cannot pass unnoticed.
  C->SetGraphicLMargin(5), C->SetGraphicTMargin(6), C->SetGraphicRMargin(7), C->SetGraphicBMargin(8);
  // 60000 fits an unsigned 16-bit field; read back as signed it would become 60000 - 65536 =
  // -5536.
  C->SetTextLMargin(9), C->SetTextTMargin(10), C->SetTextRMargin(11), C->SetTextBMargin(60000);
  C->SetImageIndex(3);
  // A negative value, so a field that drops the sign on the way is noticed.
  C->SetCursor(-21);
  C->SetHint(u"提示 hint");
  // Index 1 is the second of the two lines given to the item list above.
  C->SetItemIndex(1);
  // 0.25 is exact in binary, so no rounding gets into the compared text.
  C->SetIncrement(0.25);
  plat::TMemoryStream Rich;
  // The count is the 9 characters of the text, without the closing zero of the literal.
  Rich.WriteBuffer("{\\rtf1 x}", 9);
  C->LoadRichTextFromStream(&Rich);
  C->SetBrushStyle(plat::bsCross);
  C->SetNumber(true);
  C->SetValueChecked(u"Y");
  C->SetValueUnChecked(u"N");
  // With a field name set, CellBlockSeedsTest leaves the item index out of its comparison.
  C->SetFieldName(u"AMOUNT");
  C->SetTrimZero(true);
  C->SetFontAngle(90);
  C->SetShrinkToFit(true);
  C->SetPrintable(false);
  C->SetPrintCurrencyLine(false);
  C->SetVerticalTextSpace(7);
  C->SetTabNextRow(3);
  C->SetTabNextCol(1);
  C->SetShowCurrencyLine(false);
  C->SetDropDownCount(11);
  // A new attribute needs a setter call here and an entry in Describe; with either one absent, its
  // loss could go unseen.
  C->SetCharCase(ecUpperCase);
}

}  // namespace velt::testing
