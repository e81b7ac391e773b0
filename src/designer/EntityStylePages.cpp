// The cell-format dialog's construction: the form, its seven pages and
// their controls, the preview line control.
#include <memory>

#include "controls/VeltDialogs.h"
#include "designer/DialogFont.h"
#include "designer/EntityStyleForm.h"
#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/printers/Printers.h"

using namespace plat;

namespace velt {

namespace {

// 0x401 lies just above WM_USER, in the range for a window's private messages. FormShow() posts it
// to the form and Dispatch() acts on it.
constexpr UINT WM_SHOWED = 0x401;

// The preset colours of the pattern page, row by row.
constexpr unsigned char kPresetColors[40][3] = {
    {0, 0, 0},       {153, 51, 0},    {51, 51, 0},     {0, 51, 0},      {0, 51, 102},    {0, 0, 128},
    {51, 51, 153},   {51, 51, 51},    {128, 0, 0},     {255, 102, 0},   {128, 128, 0},   {0, 128, 0},
    {0, 128, 128},   {0, 0, 255},     {102, 102, 153}, {128, 128, 128}, {255, 0, 0},     {255, 153, 0},
    {153, 204, 0},   {51, 153, 102},  {51, 204, 204},  {51, 102, 255},  {128, 0, 128},   {150, 150, 150},
    {255, 0, 255},   {255, 204, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 204, 255},
    {153, 51, 102},  {192, 192, 192}, {255, 153, 204}, {255, 204, 153}, {255, 255, 153}, {204, 255, 204},
    {204, 255, 255}, {153, 204, 255}, {204, 153, 255}, {255, 255, 255}};

// The owner frees the control, so callers keep plain pointers. The parent is set before the bounds
// because the coordinates are relative to it.
template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H) {
  auto* C = new T(Owner);
  C->SetParent(Parent);
  C->SetBounds(L, T0, W, H);
  return C;
}

TLabel* Caption(TComponent* Owner, TWinControl* Parent, const UnicodeString& Text, int L, int T0) {
  auto* Lb = Make<TLabel>(Owner, Parent, L, T0, 60, 13);
  Lb->SetCaption(Text);
  return Lb;
}

TCheckBox* Check(TComponent* Owner, TWinControl* Parent, const UnicodeString& Text, int L, int T0, int W = 180) {
  auto* C = Make<TCheckBox>(Owner, Parent, L, T0, W, 17);
  C->SetCaption(Text);
  return C;
}

// The drop-down-list style allows no typed text. An empty list is given where the entries are
// filled in later, and owner-drawn lists change the style after this call.
TComboBox* DropList(TComponent* Owner, TWinControl* Parent, int L, int T0, int W,
                    std::initializer_list<UnicodeString> Items) {
  auto* C = Make<TComboBox>(Owner, Parent, L, T0, W, 21);
  C->SetStyle(csDropDownList);
  for (const auto& I : Items) C->GetItems()->Add(I);
  return C;
}

// The edit must already have a parent, as the spinner is placed beside it. The range is set before
// the start position so that the position falls inside it, and attaching the edit ties its text to
// the position.
TUpDown* Spinner(TComponent* Owner, TEdit* Edit, int Min, int Max, int Start) {
  auto* U = new TUpDown(Owner);
  U->SetParent(Edit->GetParent());
  U->SetMin(Min);
  U->SetMax(Max);
  U->SetAssociate(Edit);
  U->SetPosition(Start);
  return U;
}

}  // namespace

// A colour swatch: the colour from (2, 2) inward, in a grey frame, ringed by
// a colour that differs from the swatch's. The button draws the glyph's
// bottom-left colour transparent: that is the ring, never the swatch.
void PaintSwatch(TSpeedButton* B, int W, int H, TColor Color) {
  const COLORREF Rgb = ColorToRGB(Color);
  // Flipping the lowest bit of each channel gives a close colour that cannot equal the swatch:
  // white 0xFFFFFF gets the ring 0xFEFEFE.
  const TColor Ring = TColor(Rgb ^ 0x010101);
  // The frame must differ from the ring or it would be drawn transparent too. A swatch of 0x818181
  // has the ring 0x808080, so its frame is 0x404040.
  const TColor Frame = TColor(Ring == TColor(0x808080) ? 0x404040 : 0x808080);
  auto G = std::make_unique<TBitmap>();
  G->SetSize(W, H);
  TCanvas* C = G->GetCanvas();
  // Painted from the outside in, with each rectangle one pixel smaller on every side than the one
  // before. A 14 by 14 glyph keeps a 10 by 10 area of colour from (2, 2), where ButtonColor()
  // reads it.
  C->GetBrush()->SetColor(Ring);
  C->FillRect(TRect(0, 0, W, H));
  C->GetBrush()->SetColor(Frame);
  C->FillRect(TRect(1, 1, W - 1, H - 1));
  C->GetBrush()->SetColor(Color);
  C->FillRect(TRect(2, 2, W - 2, H - 2));
  B->SetGlyph(G.get());
}

// ---------------------------------------------------------------------------
// TLine

TLine::TLine(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 3;
  FHeight = 50;
}

// The setters for the line's look store the value and ask for a repaint. Drawing happens later in
// Paint(), so several changes in a row need no particular order.
void TLine::SetColor(TColor Value) {
  FColor = Value;
  Invalidate();
}
void TLine::SetStyle(TPenStyle Value) {
  FStyle = Value;
  Invalidate();
}
void TLine::SetLineShape(TLineShape Value) {
  FLineShape = Value;
  Invalidate();
}
void TLine::SetBrushColor(TColor Value) {
  FBrushColor = Value;
  Invalidate();
}

void TLine::SetMixed(bool Value) {
  if (FMixed == Value) return;
  FMixed = Value;
  Invalidate();
}

void TLine::Paint() {
  TCanvas* C = GetCanvas();
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(FBrushColor);
  C->FillRect(GetClientRect());
  if (FMixed) {
    const int W = GetWidth(), H = GetHeight();
    // Every second pixel, shifted by one on odd rows: row 0 takes X = 0, 2, 4 and row 1 takes 1,
    // 3, 5. The return after the loop leaves the line's own colour and pen style out of it.
    for (int Y = 0; Y < H; ++Y)
      for (int X = (Y & 1); X < W; X += 2) C->SetPixel(X, Y, clGray);
    return;
  }
  // Pen patterns such as dashes need a width of 1, so a thicker line is built from parallel
  // one-pixel strokes.
  C->GetPen()->SetWidth(1);
  C->GetPen()->SetColor(FColor);
  C->GetPen()->SetStyle(FStyle);
  const int W = GetWidth(), H = GetHeight();
  for (int K = 0; K < 3; ++K) {
    if (FLineShape == lsTopLine) {
      if (K > 0 && H <= K) break;
      C->MoveTo(0, K);
      C->LineTo(W, K);
    } else {
      if (K > 0 && W <= K) break;
      C->MoveTo(K, 0);
      C->LineTo(K, H);
    }
  }
}

// ---------------------------------------------------------------------------
// The form

TfrmEntityStyle::TfrmEntityStyle(TComponent* AOwner) : TForm(AOwner), FFont(std::make_unique<TFont>()) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(474);
  SetClientHeight(352);
  const UnicodeString FontName = SEntityStyleFormFontName();
  // The form's font is set before the pages are built because the font page copies it into its
  // sample, and FFont takes it at the end.
  ApplyDialogFont(GetFont(), FontName, SEntityStyleFormFontSize(), true);
  // Charset 0 is the ANSI set; it is used unless the font name contains the Chinese face named
  // here.
  if (FontName.find(u"宋体") == UnicodeString::npos) GetFont()->SetCharset(0);

  PageControl1 = Make<TPageControl>(this, this, 4, 4, 466, 310);
  // The tabs stand in the order of creation. The sheets must exist before the Build methods run,
  // as those place controls on them.
  auto Sheet = [this](const UnicodeString& Text) {
    auto* S = new TTabSheet(this);
    S->SetPageControl(PageControl1);
    S->SetCaption(Text);
    return S;
  };
  tsNumber = Sheet(SNumberTabSheet());
  tsAlign = Sheet(SAlignTabSheet());
  tsFont = Sheet(SFontTabSheet());
  tsFrame = Sheet(SFrameTabSheet());
  tsPattern = Sheet(SPatternTabSheet());
  tsCellType = Sheet(SCellTypeTabSheet());
  tsProtect = Sheet(SProtectTabSheet());

  btnOK = Make<TButton>(this, this, 308, 322, 75, 25);
  btnOK->SetCaption(SOK());
  btnOK->SetDefault(true);
  btnOK->OnClick = [this](TObject* S) { btnOKClick(S); };
  btnCancel = Make<TButton>(this, this, 392, 322, 75, 25);
  btnCancel->SetCaption(SCancel());
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  BuildNumberPage();
  BuildAlignPage();
  BuildFontPage();
  BuildFramePage();
  BuildPatternPage();
  BuildCellTypePage();
  BuildProtectPage();

  PageControl1->SetActivePageIndex(0);
  ColorDialog = new TVeltColorDialog(this);
  FFont->Assign(GetFont());
  OnShow = [this](TObject* S) { FormShow(S); };
  AfterConstruction();
}

TfrmEntityStyle::~TfrmEntityStyle() {
  // The grid may outlive the dialog, and dropping the notification keeps it from calling a form
  // that is gone. The pointer is null when no grid is attached.
  if (FVeltGrid) FVeltGrid->RemoveFreeNotification(this);
}

void TfrmEntityStyle::BuildNumberPage() {
  TTabSheet* P = tsNumber;
  Caption(this, P, SClassTypeLabel(), 8, 8);
  lstClass = Make<TListBox>(this, P, 8, 24, 120, 250);
  // The row numbers are used directly by lstClassClick() and GetClassExample(): 0 normal, 1
  // currency, 2 to 4 the integers, 5 to 7 the floats. Moving or inserting an entry means changing
  // both.
  for (const auto& S : {SClass_Normal(), SClass_Currency(), SClass_Integer(), SClass_PosInteger(),
                        SClass_NegInteger(), SClass_Float(), SClass_PosFloat(), SClass_NegFloat()})
    lstClass->GetItems()->Add(S);
  lstClass->OnClick = [this](TObject* S) { lstClassClick(S); };
  auto* Example = Make<TGroupBox>(this, P, 140, 18, 310, 50);
  Example->SetCaption(SClassExampleLabel());
  lblExample = Make<TLabel>(this, Example, 12, 22, 280, 13);
  lblExample->SetCaption(UnicodeString());
  imgCurrency = Make<TImage>(this, Example, 12, 18, 60, 24);
  imgCurrency->SetVisible(false);

  Notebook1 = Make<TNotebook>(this, P, 140, 76, 310, 120);
  // The integer page gets index 0 and the decimal page index 1, the numbers lstClassClick()
  // selects.
  TPage* IntPage = Notebook1->AddPage(u"Integer");
  TPage* DecPage = Notebook1->AddPage(u"Decimal");
  chkIntThousandSept = Check(this, IntPage, SUseThousandSept(), 4, 8);
  Caption(this, DecPage, SDigitsLabel(), 4, 10);
  edtDigits = Make<TEdit>(this, DecPage, 80, 6, 50, 21);
  edtDigits->SetText(u"0");
  udDigits = Spinner(this, edtDigits, 0, 100, 0);
  chkThousandSept = Check(this, DecPage, SUseThousandSept(), 4, 36);
  chkTrimZero = Check(this, DecPage, STrimZero(), 4, 60, 250);
  // Every option control recomputes the example.
  auto Refresh = [this](TObject* S) { lstClassClick(S); };
  // The handlers are attached after the starting text and spinner position are set, so filling the
  // page does not recompute the example. They go through lstClassClick(), which also keeps the
  // notebook page in step.
  chkIntThousandSept->OnClick = Refresh;
  chkThousandSept->OnClick = Refresh;
  chkTrimZero->OnClick = Refresh;
  edtDigits->OnChange = Refresh;
  Notebook1->SetVisible(false);
  lstClass->SetItemIndex(0);
}

void TfrmEntityStyle::BuildAlignPage() {
  TTabSheet* P = tsAlign;
  auto Group = [this, P](const UnicodeString& Text, int L, int T0, int W, int H) {
    auto* G = Make<TGroupBox>(this, P, L, T0, W, H);
    G->SetCaption(Text);
    return G;
  };
  const auto Hor = {SLeftAlign(), SRightAlign(), SCenterAlign()};
  const auto Ver = {STopAlign(), SBottomAlign(), SCenterAlign()};
  TGroupBox* TextAlign = Group(STextAlignLabel(), 8, 4, 220, 80);
  Caption(this, TextAlign, SHorzAlign(), 8, 22);
  cbbHorAlign = DropList(this, TextAlign, 80, 18, 120, Hor);
  Caption(this, TextAlign, SVertAlign(), 8, 50);
  cbbVerAlign = DropList(this, TextAlign, 80, 46, 120, Ver);
  TGroupBox* GraphAlign = Group(SGraphAlignLabel(), 234, 4, 220, 80);
  Caption(this, GraphAlign, SHorzAlign(), 8, 22);
  cbbGraphHorAlign = DropList(this, GraphAlign, 80, 18, 120, Hor);
  Caption(this, GraphAlign, SVertAlign(), 8, 50);
  cbbGraphVerAlign = DropList(this, GraphAlign, 80, 46, 120, Ver);
  TGroupBox* TextControl = Group(STextControlLabel(), 8, 88, 220, 190);
  TGroupBox* GraphControl = Group(SGraphControlLabel(), 234, 88, 220, 190);
  const UnicodeString Labels[4] = {SLeftMargin(), SRightMargin(), STopMargin(), SBottomMargin()};
  // K from 0 to 3 gives the text margins and 4 to 7 the graph margins, in the order left, right,
  // top, bottom. K = 6 is the graph's top margin, with its edit at 18 + 26 * 2 = 70.
  for (int K = 0; K < 8; ++K) {
    TGroupBox* G = K < 4 ? TextControl : GraphControl;
    Caption(this, G, Labels[K % 4], 8, 22 + 26 * (K % 4));
    edtMargin[K] = Make<TEdit>(this, G, 80, 18 + 26 * (K % 4), 60, 21);
    udMargin[K] = Spinner(this, edtMargin[K], -10000, 10000, 0);
  }
  chkWordWrap = Check(this, TextControl, SWordWrap(), 8, 124);
  chkVerticalText = Check(this, TextControl, SVerticalText(), 8, 144);
  chkScaleFont = Check(this, TextControl, SScaleFont(), 8, 164);
  for (TCheckBox* B : {chkWordWrap, chkVerticalText, chkScaleFont})
    B->OnClick = [this, B](TObject*) { TextControlClick(B); };
  for (TComboBox* C : {cbbHorAlign, cbbVerAlign, cbbGraphHorAlign, cbbGraphVerAlign}) C->SetItemIndex(0);
}

void TfrmEntityStyle::BuildFontPage() {
  TTabSheet* P = tsFont;
  Caption(this, P, SFontName(), 8, 4);
  edtFontName = Make<TEdit>(this, P, 8, 20, 170, 21);
  lstFontName = Make<TListBox>(this, P, 8, 42, 170, 110);
  lstFontName->SetStyle(lbOwnerDrawFixed);
  lstFontName->OnDrawItem = [this](TWinControl* C, int I, TRect R, TOwnerDrawState S) {
    lstFontNameDrawItem(C, I, R, S);
  };
  Caption(this, P, SFontStyle(), 186, 4);
  edtFontStyle = Make<TEdit>(this, P, 186, 20, 120, 21);
  lstFontStyle = Make<TListBox>(this, P, 186, 42, 120, 110);
  // lstFontStyleClick() reads these rows by number, with italic before bold, so the order must
  // stay.
  for (const auto& S : {SFontNormalStyle(), SFontItalicStyle(), SFontBoldStyle(), SFontBoldItalicStyle()})
    lstFontStyle->GetItems()->Add(S);
  Caption(this, P, SFontSize(), 314, 4);
  edtFontSize = Make<TEdit>(this, P, 314, 20, 60, 21);
  lstFontSize = Make<TListBox>(this, P, 314, 42, 60, 110);
  Caption(this, P, SFontCharset(), 314, 160);
  cbbFontCharset = DropList(this, P, 314, 176, 140, {});
  auto* Effects = Make<TGroupBox>(this, P, 8, 158, 298, 60);
  Effects->SetCaption(SFontEffect());
  chkStrikeOut = Check(this, Effects, SFontStrikeOut(), 8, 18, 80);
  chkUnderline = Check(this, Effects, SFontUnderLine(), 8, 38, 80);
  Caption(this, Effects, SFontColor(), 100, 22);
  cbbFontColor = DropList(this, Effects, 140, 18, 150, {});
  cbbFontColor->SetStyle(csOwnerDrawFixed);
  cbbFontColor->SetItemHeight(18);
  cbbFontColor->OnDrawItem = [this](TWinControl* C, int I, TRect R, TOwnerDrawState S) {
    cbbFontColorDrawItem(C, I, R, S);
  };
  auto* Example = Make<TGroupBox>(this, P, 8, 222, 446, 56);
  Example->SetCaption(SFontExample());
  pnlFontExample = Make<TPanel>(this, Example, 8, 16, 430, 34);
  pnlFontExample->SetCaption(u"AaBbYyZz");
  // Without this the sample's font would follow the form's. The copy on the next line gives it a
  // starting point, and the handlers below then change it freely.
  pnlFontExample->SetParentFont(false);
  pnlFontExample->GetFont()->Assign(GetFont());

  lstFontName->OnClick = [this](TObject* S) { lstFontNameClick(S); };
  lstFontStyle->OnClick = [this](TObject* S) { lstFontStyleClick(S); };
  lstFontSize->OnClick = [this](TObject* S) { lstFontSizeClick(S); };
  cbbFontCharset->OnChange = [this](TObject* S) { cbbFontCharsetChange(S); };
  cbbFontColor->OnChange = [this](TObject* S) { cbbFontColorChange(S); };
  auto StyleBit = [this](TCheckBox* Box, TFontStyle Bit) {
    Box->OnClick = [this, Box, Bit](TObject*) {
      // Reads the present style, changes one bit and writes it back, so bold and italic from the
      // style list are kept.
      TFontStyles St = pnlFontExample->GetFont()->GetStyle();
      if (Box->GetChecked()) St.Include(Bit); else St.Exclude(Bit);
      pnlFontExample->GetFont()->SetStyle(St);
    };
  };
  StyleBit(chkStrikeOut, fsStrikeOut);
  StyleBit(chkUnderline, fsUnderline);
  // Typing selects the entry of equal text below; it changes no example.
  auto Follow = [](TEdit* Edit, TListBox* List) {
    Edit->OnChange = [Edit, List](TObject*) {
      // IndexOf gives -1 for text with no match, which clears the selection; the list then stays
      // where it is scrolled.
      List->SetItemIndex(List->GetItems()->IndexOf(Edit->GetText()));
      if (List->GetItemIndex() >= 0) List->SetTopIndex(List->GetItemIndex());
    };
  };
  Follow(edtFontName, lstFontName);
  Follow(edtFontStyle, lstFontStyle);
  Follow(edtFontSize, lstFontSize);

  FillFontNames();
  for (const auto& N : ColorListNames()) cbbFontColor->GetItems()->Add(N);
  cbbFontColor->SetItemIndex(1);
}

// The face names of the screen, then of the printer when one is installed;
// each once, carrying its font type bits (+256 unless it is a symbol font).
void TfrmEntityStyle::FillFontNames() {
  TStrings* Items = lstFontName->GetItems();
  Items->BeginUpdate();
  auto Enum = [Items](HDC DC) {
    LOGFONTW Lf{};
    Lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        DC, &Lf,
        [Items](const LOGFONTW* F, const TEXTMETRICW*, DWORD Type, LPARAM) -> int {
          const UnicodeString Name(F->lfFaceName);
          // A face can be reported once per charset, and the first report decides the bits that
          // are kept. Names already found on the screen are skipped for the printer in the same
          // way.
          if (Name.empty() || Items->IndexOf(Name) >= 0) return 1;
          // The TrueType flag is 4, so an ordinary TrueType face carries 4 | 256 = 260 and a
          // symbol one 4. The slot holds these bits and no object, so it must not be dereferenced.
          std::uintptr_t Bits = Type;
          if (F->lfCharSet != SYMBOL_CHARSET) Bits |= 256;
          Items->AddObject(Name, reinterpret_cast<TObject*>(Bits));
          return 1;
        },
        0, 0);
  };
  HDC Screen = GetDC(nullptr);
  Enum(Screen);
  ReleaseDC(nullptr, Screen);
  // The printer's handle is asked for when a printer exists, because without one there is no
  // device context to enumerate.
  if (Printer()->GetPrinters()->GetCount() > 0) Enum(Printer()->GetHandle());
  if (auto* List = dynamic_cast<TStringList*>(Items)) List->Sort();
  else {
    // Sort() belongs to TStringList, so another kind of list is sorted through a copy; the type
    // bits travel with the names.
    TStringList Sorted;
    Sorted.Assign(Items);
    Sorted.Sort();
    Items->Assign(&Sorted);
  }
  Items->EndUpdate();
}

void TfrmEntityStyle::BuildFramePage() {
  TTabSheet* P = tsFrame;
  auto Area = [this, P](const UnicodeString& Text, int L) {
    auto* G = Make<TGroupBox>(this, P, L, 4, 220, 200);
    G->SetCaption(Text);
    return G;
  };
  TGroupBox* LineArea = Area(SLineLabel(), 8);
  TGroupBox* FrameArea = Area(SFrameLabel(), 234);
  imgLine = Make<TImage>(this, LineArea, 10, 20, 120, 120);
  imgFrame = Make<TImage>(this, FrameArea, 10, 20, 120, 120);
  PaintBorderSample(imgLine);
  PaintBorderSample(imgFrame);
  // The preview lines stand on the picture: top and bottom 120 wide, left
  // and right 120 high, 3 pixels thick, at the picture's edges.
  auto NewLine = [this](TGroupBox* Area, TLineShape Shape, int L, int T0, int W, int H) {
    // The lines are made after the pictures and on the same parent, so they lie above them and
    // receive the clicks that hit them. HitLine() relies on the shared parent as well.
    auto* Ln = Make<TLine>(this, Area, L, T0, W, H);
    Ln->SetLineShape(Shape);
    Ln->SetBrushColor(clWhite);
    Ln->OnMouseDown = [this, Ln](TObject*, TMouseButton, TShiftState, int, int) { LineMouseDown(Ln); };
    return Ln;
  };
  // The frame lines are 3 thick and stay inside the picture: the bottom one starts at 20 + 120 - 3
  // = 137 and the right one at 10 + 120 - 3 = 127.
  TopFrame = NewLine(FrameArea, lsTopLine, 10, 20, 120, 3);
  BottomFrame = NewLine(FrameArea, lsTopLine, 10, 137, 120, 3);
  LeftFrame = NewLine(FrameArea, lsLeftLine, 10, 20, 3, 120);
  RightFrame = NewLine(FrameArea, lsLeftLine, 127, 20, 3, 120);
  // These lines are 1 pixel thick, so the bottom one starts at 20 + 120 - 1 = 139 and the right
  // one at 10 + 120 - 1 = 129.
  TopLine = NewLine(LineArea, lsTopLine, 10, 20, 120, 1);
  BottomLine = NewLine(LineArea, lsTopLine, 10, 139, 120, 1);
  LeftLine = NewLine(LineArea, lsLeftLine, 10, 20, 1, 120);
  RightLine = NewLine(LineArea, lsLeftLine, 129, 20, 1, 120);
  imgLine->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int X, int Y) { imgLineMouseDown(X, Y); };
  imgFrame->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int X, int Y) { imgFrameMouseDown(X, Y); };
  // The captions are all, top, bottom, left, right and none. Their position is the number passed
  // to SetLineButtons() and SetFrameButtons(), so both depend on this order.
  const UnicodeString Names[6] = {u"全部", u"上", u"下", u"左", u"右", u"无"};
  for (int K = 0; K < 6; ++K) {
    btnLines[K] = Make<TButton>(this, LineArea, 140, 20 + 28 * K, 70, 24);
    btnLines[K]->SetCaption(Names[K]);
    btnLines[K]->OnClick = [this, K](TObject*) { SetLineButtons(K); };
    btnFrames[K] = Make<TButton>(this, FrameArea, 140, 20 + 28 * K, 70, 24);
    btnFrames[K]->SetCaption(Names[K]);
    btnFrames[K]->OnClick = [this, K](TObject*) { SetFrameButtons(K); };
  }
  Caption(this, P, SFrameStyle(), 8, 216);
  // TakeFrameSettings() casts the row to TPenStyle, so the entries must keep the order of that
  // type.
  cbbFrameStyle = DropList(this, P, 60, 212, 150,
                           {u"psSolid", u"psDash", u"psDot", u"psDashDot", u"psDashDotDot", u"psClear",
                            u"psInsideFrame"});
  cbbFrameStyle->SetStyle(csOwnerDrawFixed);
  cbbFrameStyle->SetItemHeight(20);
  cbbFrameStyle->SetItemIndex(0);
  cbbFrameStyle->OnDrawItem = [this](TWinControl* C, int I, TRect R, TOwnerDrawState S) {
    cbbFrameStyleDrawItem(C, I, R, S);
  };
  Caption(this, P, SFrameWidth(), 8, 248);
  edtFrameWidth = Make<TEdit>(this, P, 60, 244, 50, 21);
  udFrameWidth = Spinner(this, edtFrameWidth, 1, 3, 1);
  Caption(this, P, SFrameColor(), 234, 216);
  cbbFrameColor = DropList(this, P, 280, 212, 150, {});
  cbbFrameColor->SetStyle(csOwnerDrawFixed);
  cbbFrameColor->SetItemHeight(18);
  cbbFrameColor->OnDrawItem = [this](TWinControl* C, int I, TRect R, TOwnerDrawState S) {
    cbbFontColorDrawItem(C, I, R, S);
  };
  for (const auto& N : ColorListNames()) cbbFrameColor->GetItems()->Add(N);
  cbbFrameColor->SetItemIndex(1);
}

void TfrmEntityStyle::SetLineButtons(int Which) {
  TLine* Lines[4] = {TopLine, BottomLine, LeftLine, RightLine};
  if (Which == 0 || Which == 5)
    for (TLine* L : Lines) {
      L->SetVisible(Which == 0);
      GiveSide(L);
    }
  else {
    // A side button shows its line and does not toggle it, so pressing it twice leaves the line
    // shown.
    Lines[Which - 1]->SetVisible(true);
    GiveSide(Lines[Which - 1]);
  }
}

void TfrmEntityStyle::SetFrameButtons(int Which) {
  TLine* Lines[4] = {TopFrame, BottomFrame, LeftFrame, RightFrame};
  if (Which == 5)
    for (TLine* L : Lines) L->SetVisible(false);
  else if (Which == 0)
    for (TLine* L : {LeftFrame, RightFrame, TopFrame, BottomFrame}) SetFrameVisible(L);
  else
    SetFrameVisible(Lines[Which - 1]);
  // GiveSide() runs after the visibilities are set. Testing for 0 and 5 first keeps Which - 1 from
  // being used as index -1 or 4, outside the array.
  for (TLine* L : Lines)
    if (Which == 0 || Which == 5 || L == Lines[Which - 1]) GiveSide(L);
}

void TfrmEntityStyle::BuildPatternPage() {
  TTabSheet* P = tsPattern;
  auto* G = Make<TGroupBox>(this, P, 8, 4, 200, 160);
  G->SetCaption(SCellBackColorLabel());
  for (int K = 0; K < 40; ++K) {
    // Eight to a row: K = 13 is column 5 of row 1, at (10 + 90, 18 + 18) = (100, 36).
    auto* B = Make<TSpeedButton>(this, G, 10 + 18 * (K % 8), 18 + 18 * (K / 8), 18, 18);
    B->SetFlat(true);
    // The presets and the custom button share group 1, so pressing one releases the others.
    // Allowing all up makes "no colour button pressed" a possible state, for which
    // PressedColorButton() returns null.
    B->SetGroupIndex(1);
    B->SetAllowAllUp(true);
    PaintSwatch(B, 14, 14, RGB(kPresetColors[K][0], kPresetColors[K][1], kPresetColors[K][2]));
    btnColors[K] = B;
  }
  btnCustom = Make<TSpeedButton>(this, G, 10, 114, 36, 18);
  btnCustom->SetFlat(true);
  btnCustom->SetGroupIndex(1);
  btnCustom->SetAllowAllUp(true);
  btnCustom->SetHint(SCustomColorHint());
  PaintSwatch(btnCustom, 32, 14, clWhite);
  // Mouse-down comes before the button changes its state, so the tags record what was pressed
  // before the click. SetLastColorBtnDown() goes back to that if the colour dialog is cancelled.
  btnCustom->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    for (TSpeedButton* B : btnColors) B->SetTag(B->GetDown() ? 1 : 0);
    btnCustom->SetTag(btnCustom->GetDown() ? 1 : 0);
  };
  btnCustom->OnClick = [this](TObject* S) { btnCustomClick(S); };
  Caption(this, P, SCellBackStyle(), 220, 20);
  cbbBrushStyle = DropList(this, P, 260, 16, 150,
                           {u"bsSolid", u"bsClear", u"bsHorizontal", u"bsVertical", u"bsFDiagonal", u"bsBDiagonal",
                            u"bsCross", u"bsDiagCross"});
  cbbBrushStyle->SetStyle(csOwnerDrawFixed);
  cbbBrushStyle->SetItemHeight(20);
  cbbBrushStyle->SetItemIndex(0);
  cbbBrushStyle->OnDrawItem = [this](TWinControl* C, int I, TRect R, TOwnerDrawState S) {
    cbbBrushStyleDrawItem(C, I, R, S);
  };
}

void TfrmEntityStyle::BuildCellTypePage() {
  TTabSheet* P = tsCellType;
  Caption(this, P, SCellTypeLabel(), 8, 8);
  lstCellType = Make<TListBox>(this, P, 8, 24, 150, 200);
  // Rows 0 to 8 match the tags given to the example controls below, so a new entry needs a control
  // with its row as tag. Row 7 is also tested by number in lstCellTypeClick().
  for (const auto& S : {SCellType_Normal(), SCellType_Combo(), SCellType_Botton(), SCellType_CheckBox(),
                        SCellType_Date(), SCellType_RichEdit(), SCellType_RadioButton(), SCellType_SpinButton(),
                        SCellType_HyperLink()})
    lstCellType->GetItems()->Add(S);
  lstCellType->OnClick = [this](TObject* S) { lstCellTypeClick(S); };
  grpTypeExample = Make<TGroupBox>(this, P, 170, 18, 280, 80);
  grpTypeExample->SetCaption(SCellType_Example());
  // One example control per entry, shown one at a time.
  auto* Edit = Make<TEdit>(this, grpTypeExample, 12, 24, 150, 21);
  Edit->SetTag(0);
  auto* Combo = Make<TComboBox>(this, grpTypeExample, 12, 24, 150, 21);
  Combo->SetTag(1);
  auto* Button = Make<TButton>(this, grpTypeExample, 12, 24, 150, 21);
  Button->SetCaption(u"...");
  Button->SetTag(2);
  auto* Box = Make<TCheckBox>(this, grpTypeExample, 12, 24, 150, 17);
  Box->SetCaption(u"Check Box");
  Box->SetTag(3);
  auto* Date = Make<TEdit>(this, grpTypeExample, 12, 24, 150, 21);
  Date->SetText(u"2000-01-01");
  Date->SetTag(4);
  auto* Rich = Make<TPanel>(this, grpTypeExample, 12, 24, 150, 40);
  Rich->SetCaption(u"RTF");
  Rich->SetTag(5);
  auto* Radio = Make<TRadioButton>(this, grpTypeExample, 12, 24, 150, 17);
  Radio->SetCaption(u"Radio Button");
  Radio->SetTag(6);
  auto* Spin = Make<TEdit>(this, grpTypeExample, 12, 24, 130, 21);
  Spin->SetTag(7);
  // The spinner is a separate control in the group and needs the tag as well. With the default tag
  // 0 it would appear beside the plain edit of row 0 instead.
  Spinner(this, Spin, 0, 100, 0)->SetTag(7);
  auto* Link = Make<TLabel>(this, grpTypeExample, 12, 24, 150, 13);
  Link->SetCaption(u"http://");
  Link->SetTag(8);
  // The increment label and edit stand on the page, not in the example group, so the loop over
  // tags does not reach them; lstCellTypeClick() shows them by row number.
  lblIncrement = Caption(this, P, SSpinButton_Increment(), 170, 112);
  edtIncrement = Make<TEdit>(this, P, 220, 108, 80, 21);
  lstCellType->SetItemIndex(0);
  // Called by hand so that the examples of the other rows and the increment controls start hidden.
  lstCellTypeClick(lstCellType);
}

void TfrmEntityStyle::BuildProtectPage() {
  TTabSheet* P = tsProtect;
  chkFixCell = Check(this, P, SLockCell(), 16, 16, 300);
  chkReadOnly = Check(this, P, SReadOnlyCell(), 16, 44, 300);
  chkDirectInput = Check(this, P, SDirectInput(), 16, 72, 300);
  chkPrintable = Check(this, P, SPrintable(), 16, 100, 300);
  chkPrintable->SetChecked(true);
}

// Posted rather than sent, so that it is handled from the message queue after the present handler
// has returned.
void TfrmEntityStyle::FormShow(TObject*) { PostMessage(GetHandle(), WM_SHOWED, 0, 0); }

void TfrmEntityStyle::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_SHOWED) {
    // Once shown, the frame lines stand at the left and top of their places.
    LeftFrame->SetLeft(imgFrame->GetLeft());
    TopFrame->SetTop(imgFrame->GetTop());
    return;
  }
  TForm::Dispatch(Message);
}

}  // namespace velt
