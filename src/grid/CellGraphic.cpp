// Pictures, check boxes and radio items in cells, and the tinted copy of the
// grid's background picture.

#include <algorithm>
#include <cmath>

#include "foundation/GridDrawing.h"
#include "grid/CellPaintGuard.h"
#include "grid/CellPaintInternal.h"
#include "grid/GridPainter.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageList.h"

namespace velt {

namespace {

// One channel blended 40 % itself, 60 % the focus colour; halves round to even.
plat::BYTE BlendChannel(plat::BYTE Channel, std::uint8_t Focus) {
  // The weights add up to 1, so the blend stays between the two inputs: a channel of 200 with a
  // focus of 100 gives 80 + 60 = 140. nearbyint follows the current rounding mode, and half to
  // even is the default one.
  double Value = std::nearbyint(Channel * 0.4 + Focus * 0.6);
  return static_cast<plat::BYTE>(Value < 0 ? 0 : Value > 255 ? 255 : Value);
}

}  // namespace

// Blends a 24-bit bitmap in place with the focus colour (each channel 40 %
// its own, 60 % the focus colour's); other formats are left alone.
void TCustomVeltGrid::AlphaBlendColor(plat::TBitmap* Bitmap) {
  // The loop below steps three bytes per pixel, so in another pixel format it would mix up
  // channels or run past the row.
  if (Bitmap == nullptr || Bitmap->GetEmpty() || Bitmap->GetPixelFormat() != plat::pf24bit) return;
  const int Width = Bitmap->GetWidth();
  for (int Y = 0; Y < Bitmap->GetHeight(); ++Y) {
    // The row address is fetched anew for each line because bitmap rows can be padded and need not
    // follow one another at Width * 3 bytes.
    plat::BYTE* Line = Bitmap->ScanLine(Y);
    for (int X = 0; X < Width; ++X) {
      plat::BYTE* Pixel = Line + X * 3;  // blue, green, red
      // The result overwrites its own source, so a second call tints further: with a focus of 100,
      // 200 becomes 140 and then 116.
      Pixel[0] = BlendChannel(Pixel[0], FPainter->TintB());
      Pixel[1] = BlendChannel(Pixel[1], FPainter->TintG());
      Pixel[2] = BlendChannel(Pixel[2], FPainter->TintR());
    }
  }
}

using plat::TRect;
using paint::Ov;

namespace {

// A Width x Height box placed in R by the alignments (halves truncated).
TRect PlaceBox(const TRect& R, int W, int H, TAlignment HA, TVerAlignment VA) {
  // An alignment other than left or right centres the box. A box wider than R gets a negative
  // offset, so it sticks out on both sides: 20 in a width of 11 starts at (11 - 20) / 2 = -4.
  int X = HA == plat::taLeftJustify ? R.Left : HA == plat::taRightJustify ? R.Right - W : R.Left + (R.Width() - W) / 2;
  int Y = VA == vtaTop ? R.Top : VA == vtaBottom ? R.Bottom - H : R.Top + (R.Height() - H) / 2;
  return TRect(X, Y, X + W, Y + H);
}

}  // namespace

// Draws a system check box in the largest centred square of R. State 1 is checked, 2 is the
// three-state look, and other values are unchecked. The flat form cuts off the control's own edge
// and puts a one-pixel frame in its place, whose colour FaceFrame chooses.
void paint::DrawCheckFrame(plat::HDC DC, TRect R, int State, bool Enabled, bool Flat, bool Pressed, bool FaceFrame) {
  if (R.Width() > R.Height()) {
    // Right is derived from the moved Left, which keeps the box exactly square when the difference
    // is odd: 20 x 11 at 0 gives Left 4 and Right 15.
    R.Left += (R.Width() - R.Height()) / 2;
    R.Right = R.Left + R.Height();
  } else if (R.Height() > R.Width()) {
    R.Top += (R.Height() - R.Width()) / 2;
    R.Bottom = R.Top + R.Width();
  }
  plat::UINT S = plat::DFCS_BUTTONCHECK;
  if (State == 1) S |= plat::DFCS_CHECKED;
  if (State == 2) S |= plat::DFCS_CHECKED | plat::DFCS_BUTTON3STATE;
  if (!Enabled) S |= plat::DFCS_INACTIVE;
  if (Pressed) S |= plat::DFCS_PUSHED;
  if (!Flat) {
    plat::DrawFrameControl(DC, &R, plat::DFC_BUTTON, S);
    return;
  }
  {
    // The clip leaves out the outer pixel ring of R, which is just where FrameRect paints, so this
    // scope has to end before that call.
    plat::DCSaver Keep(DC);
    plat::IntersectClipRect(DC, R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    // Growing the control by one pixel while clipping one pixel inside R removes its two outermost
    // pixel rings on each side.
    TRect Grown(R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1);
    plat::DrawFrameControl(DC, &Grown, plat::DFC_BUTTON, S);
  }
  plat::FrameRect(DC, &R, plat::GetSysColorBrush(FaceFrame ? plat::COLOR_BTNFACE : plat::COLOR_BTNSHADOW));
}

namespace {

void TileGraphicInRect(plat::TCanvas* Canvas, plat::TGraphic* Graphic, const TRect& R, int W, int H) {
  // W and H are divisors and loop steps below, so a zero would divide by zero and a negative step
  // would not advance to the right or down.
  if (!Graphic || Graphic->GetWidth() <= 0 || Graphic->GetHeight() <= 0 || W <= 0 || H <= 0 || R.Width() <= 0 ||
      R.Height() <= 0)
    return;
  // Only the part of R that the canvas shows is tiled: a cell may be far
  // taller or wider than any bitmap. A canvas that shows nothing (a window
  // wholly covered or out of its parent) tiles nothing.
  const TRect Clip = Canvas->GetClipRect();
  const TRect Vis(std::max(R.Left, Clip.Left), std::max(R.Top, Clip.Top), std::min(R.Right, Clip.Right),
                  std::min(R.Bottom, Clip.Bottom));
  if (Vis.Left >= Vis.Right || Vis.Top >= Vis.Bottom) return;
  // Tiles are put together off screen and copied once. The edge of this bitmap cuts partial tiles,
  // so the canvas needs no clip of its own.
  plat::TBitmap Tile;
  Tile.SetWidth(Vis.Width());
  Tile.SetHeight(Vis.Height());
  // Starts at the tile that covers the visible corner, while the pattern stays anchored to R and
  // does not shift as the visible part changes. With R.Left 10, Vis.Left 75 and W 20, X0 is 65 /
  // 20 * 20 = 60, so the first tile begins at 70, which is -5 in the bitmap.
  const int X0 = (Vis.Left - R.Left) / W * W, Y0 = (Vis.Top - R.Top) / H * H;
  for (int Y = Y0; R.Top + Y < Vis.Bottom; Y += H)
    for (int X = X0; R.Left + X < Vis.Right; X += W) {
      const int TX = R.Left + X - Vis.Left, TY = R.Top + Y - Vis.Top;
      Tile.GetCanvas()->StretchDraw(TRect(TX, TY, TX + W, TY + H), Graphic);
    }
  Canvas->CopyRect(Vis, Tile.GetCanvas(), TRect(0, 0, Vis.Width(), Vis.Height()));
}

// The hit rectangles of radio items laid out in R (one row when they fit,
// else columns), and the width they take.
int LayoutRadio(plat::TCanvas* Canvas, const TRect& R, TVeltStrings* Items, std::vector<TRect>* Hits,
                std::vector<plat::TPoint>* Circles) {
  const int TH = Canvas->TextHeight(u"Wg");
  const int N = Items->GetCount();
  // Each item counts its text plus 18: 12 for the circle, 3 before the text and 3 after it. Texts
  // of 40 and 30 need 58 + 48 - 6 = 100, though the second item ends at 103, and the cap below
  // then holds Width at 100.
  int Needed = -6;
  for (int I = 0; I < N; ++I) Needed += Canvas->TextWidth(Items->Get(I)) + 18;
  int Width = 0;
  if (R.Width() >= Needed) {
    int X = R.Left;
    for (int I = 0; I < N; ++I) {
      int TW = Canvas->TextWidth(Items->Get(I));
      // Hits and Circles are both optional and get one entry per item in item order, so an index
      // into either is the item's index. Painting asks for Circles and hit testing for Hits;
      // sharing this layout keeps the two in step.
      if (Circles) Circles->push_back(plat::TPoint(X, R.Top));
      // The rectangle covers circle and text and is at least as high as the 12-pixel circle. The
      // 3-pixel gap before the next item belongs to no item.
      if (Hits) Hits->push_back(TRect(X, R.Top, X + 15 + TW, R.Top + std::max(12, TH)));
      Width = std::min(X + 15 + TW - R.Left, R.Width());
      X += 15 + TW + 3;
    }
    return Width;
  }
  int X = R.Left, Y = R.Top, Widest = 0;
  for (int I = 0; I < N; ++I) {
    int TW = Canvas->TextWidth(Items->Get(I));
    if (Circles) Circles->push_back(plat::TPoint(X, Y));
    if (Hits) Hits->push_back(TRect(X, Y, X + 15 + TW, Y + std::max(12, TH)));
    Widest = std::max(Widest, TW);
    // Overwriting is enough here: a new column starts to the right of everything in the last one,
    // so Width cannot shrink.
    Width = std::min(X + 15 + Widest - R.Left, R.Width());
    Y += TH + 3;
    // A new column starts when the next item's text, raised by (TH - 11) / 2 as DrawRadioButton
    // does, would end below R. With TH 13, top 0 and bottom 40, the third item would be at 32 and
    // end at 32 + 13 - 1 = 44, so each column holds two. No column is opened after the last item.
    if (Y + TH + 3 - (TH - 11) / 2 + TH >= R.Bottom && I + 1 < N && Y - R.Top > 0 &&
        Y + TH - (TH - 11) / 2 > R.Bottom) {
      X += 18 + Widest;
      Y = R.Top;
      Widest = 0;
    }
  }
  return Width;
}

}  // namespace

// Paints the items where LayoutRadio puts them and returns the width they take, or 0 without
// items. An ItemIndex that matches no item, such as -1, leaves every circle unchecked.
int TCustomVeltGrid::DrawRadioButton(plat::TCanvas* Canvas, const TRect& R, TVeltStrings* Items, int ItemIndex) {
  if (!Canvas || !Items || Items->GetCount() == 0) return 0;
  std::vector<plat::TPoint> Circles;
  int Width = LayoutRadio(Canvas, R, Items, nullptr, &Circles);
  const int TH = Canvas->TextHeight(u"Wg");
  plat::HDC DC = Canvas->GetHandle();
  for (int I = 0; I < static_cast<int>(Circles.size()); ++I) {
    plat::TPoint P = Circles[static_cast<size_t>(I)];
    TRect Box(P.X, P.Y, P.X + 12, P.Y + 12);
    plat::DrawFrameControl(DC, &Box, plat::DFC_BUTTON,
                           plat::DFCS_BUTTONRADIO | (I == ItemIndex ? plat::UINT(plat::DFCS_CHECKED) : 0u));
    // A clear brush keeps the text from painting a background box over the cell. The style is not
    // put back here.
    Canvas->GetBrush()->SetStyle(plat::bsClear);
    // Centres the text on its circle: a height of 17 raises it by 3 pixels.
    CanvasTextOut(Canvas, P.X + 15, P.Y - (TH - 11) / 2, Items->Get(I));
  }
  return Width;
}

// Returns the index of the radio item under P, or -1. It repeats the layout of the painting with
// the same margins, items and font, so a change to how radio items are drawn must be made here
// too. P must be in the coordinates of CellRect.
int TCustomVeltGrid::GetRadioButton(int ARow, int ACol, const plat::TPoint& P) {
  GetRealRowCol(ARow, ACol);
  TCellInfo* Cell = PeekCell(ARow, ACol);
  TVeltColumn* Column = Columns(ACol);
  if (!Column) return -1;
  // An existing cell decides alone: if its list is empty the answer is -1, even when the column
  // has items.
  TVeltStrings* Items = Cell ? Cell->GetItems() : Column->GetItems();
  if (!Items || Items->GetCount() == 0) return -1;
  // Uses the temporary record, not the FCellData that the drawing methods read. Init clears what
  // an earlier call left before OnGetCellData fills it, so that handler runs for hit tests as well
  // as for painting.
  TCellData* D = FTempCellData.get();
  D->Init();
  RaiseInCellPaint(*this, OnGetCellData, this, ARow, ACol, D);
  TRect R = CellRect(ARow, ACol);
  // Takes the event's margin when its flag is set, else the cell's, else the column's. The 0
  // passed as CV when there is no cell is never picked.
  auto M = [&](std::uint8_t F, std::uint16_t V, std::uint16_t CV, std::uint16_t ColV) {
    return static_cast<int>(Ov(D, F, V, Cell ? CV : ColV));
  };
  TRect GR(R.Left + M(CellDataFlag::GraphicLMargin, D->GetGraphicLMargin(), Cell ? Cell->GetGraphicLMargin() : 0, Column->GetGraphicLMargin()),
           R.Top + M(CellDataFlag::GraphicTMargin, D->GetGraphicTMargin(), Cell ? Cell->GetGraphicTMargin() : 0, Column->GetGraphicTMargin()),
           R.Right - M(CellDataFlag::GraphicRMargin, D->GetGraphicRMargin(), Cell ? Cell->GetGraphicRMargin() : 0, Column->GetGraphicRMargin()),
           R.Bottom - M(CellDataFlag::GraphicBMargin, D->GetGraphicBMargin(), Cell ? Cell->GetGraphicBMargin() : 0, Column->GetGraphicBMargin()));
  // A one-pixel bitmap is enough, since its canvas only measures text and nothing is painted on
  // it.
  plat::TBitmap Work;
  Work.SetWidth(1);
  Work.SetHeight(1);
  // Item positions depend on text widths, so a font other than the painted one would shift the hit
  // rectangles away from what the user sees.
  Work.GetCanvas()->GetFont()->Assign(Cell ? Cell->GetFont() : GetFont());
  paint::ApplyFontOverride(Work.GetCanvas()->GetFont(), *D);
  std::vector<TRect> Hits;
  LayoutRadio(Work.GetCanvas(), GR, Items, &Hits, nullptr);
  for (size_t I = 0; I < Hits.size(); ++I)
    if (P.X >= Hits[I].Left && P.X < Hits[I].Right && P.Y >= Hits[I].Top && P.Y < Hits[I].Bottom)
      return static_cast<int>(I);
  return -1;
}

namespace {

// What a picture source gives: a graphic to draw (owned when made here).
struct TPictureJob {
  // Points into a picture owned elsewhere, or at Made or Owned below, so the job has to live until
  // the drawing is done.
  plat::TGraphic* Graphic = nullptr;
  std::unique_ptr<plat::TBitmap> Made;
  std::unique_ptr<plat::TGraphic> Owned;  // a bound blob's picture
  int W = 0, H = 0;
};

// The fields have no defaults. GR, HA and VA serve check boxes and radio items too; the remaining
// ones must be filled in before DrawPicture is called.
struct TGraphicAttrs {
  TRect GR;
  TAlignment HA;
  TVerAlignment VA;
  bool Stretch, StretchFine, Tile, Transparent;
  TColor TransparentColor;
};

// Draws the picture of Job into R by the attributes; Out as DrawGraphic's.
void DrawPicture(TCustomVeltGrid& G, plat::TCanvas* Canvas, const TRect& R, TPictureJob& Job, const TGraphicAttrs& A,
                 TRect& Out) {
  const TRect& GR = A.GR;
  int DW = Job.W, DH = Job.H;
  if (A.Stretch) {
    DW = GR.Width();
    DH = GR.Height();
    // Keeps the proportions by fitting the tighter side: 100 x 50 in 60 x 60 has SX 1.67 and SY
    // 0.83, so the width stays 60 and the height becomes 50 * 60 / 100 = 30. The size test avoids
    // dividing by zero when margins use up the cell.
    if (A.StretchFine && GR.Width() > 0 && GR.Height() > 0) {
      double SX = double(Job.W) / GR.Width(), SY = double(Job.H) / GR.Height();
      if (SY >= SX)
        DW = Job.W * GR.Height() / Job.H;
      else
        DH = Job.H * GR.Width() / Job.W;
    }
  }
  if (A.Transparent)
    if (auto* Bmp = dynamic_cast<plat::TBitmap*>(Job.Graphic)) {
      // The bitmap may be the cell's or column's own picture, so these settings outlast the paint.
      // The grid's assigning flag is raised meanwhile, and its former value is put back so that an
      // outer assignment keeps its state.
      bool Was = G.GetAssigning();
      G.SetAssigning(true);
      Bmp->SetTransparentColor(A.TransparentColor);
      Bmp->SetTransparent(true);
      G.SetAssigning(Was);
    }
  if (A.Tile) {
    TileGraphicInRect(Canvas, Job.Graphic, GR, DW, DH);
    // Out holds an offset and a size, not four edges: Right is the width and Bottom the height.
    // With R.Left 100 and GR from 104 to 154, Left is 4 and Right is 50.
    Out = TRect(GR.Left - R.Left, GR.Top - R.Top, GR.Width(), GR.Height());
    return;
  }
  // This box equals GR, so neither alignment nor a clip is needed.
  if (A.Stretch && !A.StretchFine) {
    TRect Box(GR.Left, GR.Top, GR.Left + DW, GR.Top + DH);
    Canvas->StretchDraw(Box, Job.Graphic);
    Out = TRect(Box.Left - R.Left, Box.Top - R.Top, DW, DH);
    return;
  }
  TRect Box = PlaceBox(GR, DW, DH, A.HA, A.VA);
  {
    // An unstretched picture can be larger than GR and would spill over neighbouring cells without
    // the clip. Out still reports the full box, so its offsets can be negative.
    paint::TClipScope Clip(Canvas, GR);
    Canvas->StretchDraw(Box, Job.Graphic);
  }
  Out = TRect(Box.Left - R.Left, Box.Top - R.Top, DW, DH);
}

// Borrows the picture without taking ownership. On failure Job stays untouched, which lets callers
// try the next source with the same job.
bool PictureFrom(plat::TPicture* Pic, TPictureJob& Job) {
  if (!Pic || !Pic->GetGraphic() || Pic->GetWidth() <= 0 || Pic->GetHeight() <= 0) return false;
  Job.Graphic = Pic->GetGraphic();
  Job.W = Pic->GetWidth();
  Job.H = Pic->GetHeight();
  return true;
}

// The picture of a bound blob field (AutoShowBlobField on), read for this
// paint only.
bool BlobPictureFrom(TCustomVeltGrid& G, int Row, int Col, TPictureJob& Job) {
  if (!G.GetAutoShowBlobField()) return false;
  // The job takes ownership, so the graphic is freed with it at the end of the paint.
  Job.Owned.reset(G.GetDBCellGraphic(Row, Col));
  if (!Job.Owned || Job.Owned->GetWidth() <= 0 || Job.Owned->GetHeight() <= 0) return false;
  Job.Graphic = Job.Owned.get();
  Job.W = Job.Owned->GetWidth();
  Job.H = Job.Owned->GetHeight();
  return true;
}

bool ImageFrom(plat::TImageList* Images, int Index, TPictureJob& Job) {
  // An index outside the list, such as -1, means no image and lets the caller go on to its next
  // source.
  if (!Images || Index < 0 || Index >= Images->GetCount() || Images->GetWidth() <= 0 || Images->GetHeight() <= 0)
    return false;
  Job.W = Images->GetWidth();
  Job.H = Images->GetHeight();
  Job.Made = std::make_unique<plat::TBitmap>();
  Job.Made->SetWidth(Job.W);
  Job.Made->SetHeight(Job.H);
  // Lays down the canvas's brush colour first, so that parts the image leaves uncovered have a
  // defined ground.
  Job.Made->GetCanvas()->FillRect(TRect(0, 0, Job.W, Job.H));
  Images->GetBitmap(Index, Job.Made.get());
  Job.Graphic = Job.Made.get();
  return true;
}

}  // namespace

// Draws the check box, radio items or picture of Cell in R; Out receives
// what was drawn relative to R. True when the picture came from a bound
// data field.
bool TCustomVeltGrid::DrawGraphic(plat::TCanvas* Canvas, TCellInfo* Cell, const TRect& R, TRect& Out, int, int) {
  Out = TRect();
  if (!Canvas || !Cell || R.Left >= R.Right || R.Top >= R.Bottom) return false;
  // The record is read here but not filled, so it must already hold this cell's overrides. Ov
  // chooses between them and the cell's own values by flag.
  TCellData* D = FCellData.get();
  TGraphicAttrs A;
  A.GR = TRect(R.Left + Ov(D, CellDataFlag::GraphicLMargin, D->GetGraphicLMargin(), Cell->GetGraphicLMargin()),
               R.Top + Ov(D, CellDataFlag::GraphicTMargin, D->GetGraphicTMargin(), Cell->GetGraphicTMargin()),
               R.Right - Ov(D, CellDataFlag::GraphicRMargin, D->GetGraphicRMargin(), Cell->GetGraphicRMargin()),
               R.Bottom - Ov(D, CellDataFlag::GraphicBMargin, D->GetGraphicBMargin(), Cell->GetGraphicBMargin()));
  A.HA = Ov(D, CellDataFlag::GraphicHorAlign, D->GetGraphicHorAlign(), Cell->GetGraphicHorAlign());
  A.VA = Ov(D, CellDataFlag::GraphicVerAlign, D->GetGraphicVerAlign(), Cell->GetGraphicVerAlign());
  const TCellType Type = Cell->GetCellType();
  if (Type == ctCheckBox) {
    TRect Box = PlaceBox(A.GR, 11, 11, A.HA, A.VA);
    Out = TRect(Box.Left - R.Left, Box.Top - R.Top, 11, 11);
    paint::DrawCheckFrame(Canvas->GetHandle(), Box, Cell->GetChecked() ? 1 : 0, true, true, false, false);
    return false;
  }
  // A radio cell without items falls through to the picture code below.
  if (Type == ctRadioButton && Cell->GetItems()->GetCount() > 0) {
    paint::TClipScope Clip(Canvas, A.GR);
    plat::TFont Saved;
    Saved.Assign(Canvas->GetFont());
    Canvas->GetFont()->Assign(Cell->GetFont());
    paint::ApplyFontOverride(Canvas->GetFont(), *D);
    int Row = Cell->GetRow(), Col = Cell->GetCol();
    // The current position may be anywhere in a merged cell: one at row 2 with 3 rows covers rows
    // 2 to 4. White text is used only when SelBegin has row -1 and the selection is active.
    if (FView.Row() >= Row && FView.Row() < Row + Cell->GetRows() && FView.Col() >= Col && FView.Col() < Col + Cell->GetCols() &&
        FView.SelBegin().Row == -1 && IsSelectionActive())
      Canvas->GetFont()->SetColor(0xFFFFFF);
    int W = DrawRadioButton(Canvas, A.GR, Cell->GetItems(), Cell->GetItemIndex());
    Out = TRect(A.GR.Left - R.Left, A.GR.Top - R.Top, W, A.GR.Height());
    return false;
  }
  TPictureJob Job;
  TVeltColumn* Column = Columns(Cell->GetCol());
  // The first source that succeeds wins: the cell's picture, the column's, the image list, then
  // the blob. The blob comes last, so the field is read only when nothing else is there to draw.
  if (!PictureFrom(Cell->PeekGraphic(), Job) && !(Column && PictureFrom(Column->GetGraphic(), Job)) &&
      !ImageFrom(FImages, Cell->GetImageIndex(), Job) && !BlobPictureFrom(*this, Cell->GetRow(), Cell->GetCol(), Job))
    return false;
  if (Job.W <= 0 || Job.H <= 0) return false;
  A.Stretch = Ov(D, CellDataFlag::Stretch, D->GetStretch(), Cell->GetStretch());
  A.StretchFine = Ov(D, CellDataFlag::StretchFine, D->GetStretchFine(), Cell->GetStretchFine());
  A.Tile = Ov(D, CellDataFlag::TileGraphic, D->GetTileGraphic(), Cell->GetTileGraphic());
  A.Transparent = Ov(D, CellDataFlag::Transparent, D->GetTransparent(), Cell->GetTransparent());
  A.TransparentColor = Ov(D, CellDataFlag::TransparentColor, D->GetTransparentColor(), Cell->GetTransparentColor());
  DrawPicture(*this, Canvas, R, Job, A, Out);
  return false;
}

// Counterpart of DrawGraphic for a position drawn from its column's settings alone. It returns the
// cell type to treat the position as, even when nothing is drawn, and sets FromData only when a
// blob's picture is used.
TCellType TCustomVeltGrid::DrawEmptyCellGraphic(plat::TCanvas* Canvas, int ARow, int ACol, const TRect& R,
                                                bool& FromData, TRect& Out) {
  FromData = false;
  Out = TRect();
  TVeltColumn* Column = Columns(ACol);
  if (!Column) return ctEdit;
  TCellType Kind = Column->GetCellType();
  // In a body data cell, a boolean field or differing checked and unchecked values override the
  // column's own type.
  if (IsBodyDBCell(ARow, ACol) && ((Column->GetField() && Column->GetField()->GetDataType() == plat::ftBoolean) ||
                                   Column->GetValueChecked() != Column->GetValueUnChecked()))
    Kind = ctCheckBox;
  // Tested only after Kind is settled, so a call with a null canvas or empty rectangle still
  // learns the type.
  if (!Canvas || R.Left >= R.Right || R.Top >= R.Bottom) return Kind;
  TCellData* D = FCellData.get();
  TGraphicAttrs A;
  A.GR = TRect(R.Left + Ov(D, CellDataFlag::GraphicLMargin, D->GetGraphicLMargin(), Column->GetGraphicLMargin()),
               R.Top + Ov(D, CellDataFlag::GraphicTMargin, D->GetGraphicTMargin(), Column->GetGraphicTMargin()),
               R.Right - Ov(D, CellDataFlag::GraphicRMargin, D->GetGraphicRMargin(), Column->GetGraphicRMargin()),
               R.Bottom - Ov(D, CellDataFlag::GraphicBMargin, D->GetGraphicBMargin(), Column->GetGraphicBMargin()));
  A.HA = Ov(D, CellDataFlag::GraphicHorAlign, D->GetGraphicHorAlign(), Column->GetGraphicHorAlign());
  A.VA = Ov(D, CellDataFlag::GraphicVerAlign, D->GetGraphicVerAlign(), Column->GetGraphicVerAlign());
  if (Kind == ctCheckBox) {
    // A body data cell shows its record's state.
    TRect Box = PlaceBox(A.GR, 11, 11, A.HA, A.VA);
    Out = TRect(Box.Left - R.Left, Box.Top - R.Top, 11, 11);
    paint::DrawCheckFrame(Canvas->GetHandle(), Box, GetCellChecked(ARow, ACol) ? 1 : 0, true, true, false, false);
    return Kind;
  }
  if (Kind == ctRadioButton) {
    if (Column->GetItems() && Column->GetItems()->GetCount() > 0) {
      paint::TClipScope Clip(Canvas, A.GR);
      // There is no cell to hold a choice, so -1 draws all items unchecked.
      int W = DrawRadioButton(Canvas, A.GR, Column->GetItems(), -1);
      Out = TRect(A.GR.Left - R.Left, A.GR.Top - R.Top, W, A.GR.Height());
    }
    // Returns even when the column has no items, so unlike in DrawGraphic no picture is tried for
    // a radio column.
    return Kind;
  }
  TPictureJob Job;
  if (!PictureFrom(Column->GetGraphic(), Job) && !ImageFrom(FImages, Column->GetImageIndex(), Job)) {
    // A bound blob's picture stands for the field's text.
    if (!BlobPictureFrom(*this, ARow, ACol, Job)) return Kind;
    FromData = true;
  }
  A.Stretch = Ov(D, CellDataFlag::Stretch, D->GetStretch(), Column->GetStretch());
  A.StretchFine = Ov(D, CellDataFlag::StretchFine, D->GetStretchFine(), Column->GetStretchFine());
  A.Tile = Ov(D, CellDataFlag::TileGraphic, D->GetTileGraphic(), Column->GetTileGraphic());
  A.Transparent = Ov(D, CellDataFlag::Transparent, D->GetTransparent(), Column->GetTransparent());
  A.TransparentColor = Ov(D, CellDataFlag::TransparentColor, D->GetTransparentColor(), Column->GetTransparentColor());
  DrawPicture(*this, Canvas, R, Job, A, Out);
  return Kind;
}

}  // namespace velt
