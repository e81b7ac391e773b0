/*
 * Builds a small borderless window of colour swatches and reports what happens in it to the
 * component that owns it. A button holds its colour only as pixels of its glyph: the constructor
 * paints them and the click handler reads the centre pixel back, so repainting a glyph changes the
 * colour its button sends. Focus loss, Escape and a choice each go out through SendMessage, so the
 * owner's handlers run to their end inside the palette's own message. The form does not hide
 * itself; that is left to the owner.
 */
#include "controls/ColorForm.h"

namespace velt {

using namespace plat;

const std::array<TColor, 40> PaletteColors = {
    RGB(0, 0, 0),       RGB(153, 51, 0),    RGB(51, 51, 0),     RGB(0, 51, 0),      RGB(0, 51, 102),
    RGB(0, 0, 128),     RGB(51, 51, 153),   RGB(51, 51, 51),    RGB(128, 0, 0),     RGB(255, 102, 0),
    RGB(128, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(0, 0, 255),     RGB(102, 102, 153),
    RGB(128, 128, 128), RGB(255, 0, 0),     RGB(255, 153, 0),   RGB(153, 204, 0),   RGB(51, 153, 102),
    RGB(51, 204, 204),  RGB(51, 102, 255),  RGB(128, 0, 128),   RGB(150, 150, 150), RGB(255, 0, 255),
    RGB(255, 204, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(0, 204, 255),
    RGB(153, 51, 102),  RGB(192, 192, 192), RGB(255, 153, 204), RGB(255, 204, 153), RGB(255, 255, 153),
    RGB(204, 255, 204), RGB(204, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 255, 255)};

namespace {

// The glyphs' frame colour, which is also their transparent colour (their
// bottom-left pixel); no palette colour has it.
constexpr TColor kGlyphFrame = RGB(64, 64, 64);

// Fills the whole bitmap with the frame colour and then all but a one-pixel rim with the fill, so
// a 14 x 14 glyph keeps 12 x 12 pixels of its colour.
void BoxGlyph(TBitmap* b, int w, int h, TColor frame, TColor fill) {
  b->SetSize(w, h);
  TCanvas* c = b->GetCanvas();
  c->GetBrush()->SetStyle(bsSolid);
  c->GetBrush()->SetColor(frame);
  c->FillRect(TRect(0, 0, w, h));
  c->GetBrush()->SetColor(fill);
  c->FillRect(TRect(1, 1, w - 1, h - 1));
}

}  // namespace

TfrmColor::TfrmColor(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetKeyPreview(true);
  SetColor(clBtnFace);
  SetClientWidth(160);
  SetClientHeight(135);
  SetVisible(false);
  OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Shape1 = new TShape(this);
  Shape1->SetParent(Panel1);
  Shape1->SetBounds(3, 3, 155, 6);
  Shape1->GetBrush()->SetColor(clBtnShadow);
  Shape1->GetPen()->SetColor(clBtnShadow);
  auto click = [this](TObject* s) { btnDefaultClick(s); };
  btnDefault = new TSpeedButton(this);
  btnDefault->SetParent(Panel1);
  btnDefault->SetBounds(8, 11, 145, 22);
  btnDefault->SetFlat(true);
  BoxGlyph(btnDefault->GetGlyph(), 139, 18, clGray, clWhite);
  btnDefault->OnClick = click;
  for (int n = 1; n <= 40; ++n) {
    auto* b = new TSpeedButton(this);
    b->SetName(u"SpeedButton" + Utf8ToUnicode(std::to_string(n)));
    b->SetParent(Panel1);
    // Eight buttons to a row, 18 pixels apart: button 10 is in column 1 of row 1, at left 26 and
    // top 54.
    b->SetBounds(8 + 18 * ((n - 1) % 8), 36 + 18 * ((n - 1) / 8), 18, 18);
    b->SetFlat(true);
    BoxGlyph(b->GetGlyph(), 14, 14, kGlyphFrame, PaletteColors[static_cast<size_t>(n - 1)]);
    b->OnClick = click;
    SpeedButtons[static_cast<size_t>(n - 1)] = b;
  }
}

TfrmColor::~TfrmColor() = default;

void TfrmColor::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // A palette on top of the other windows.
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
}

// Null when the owner is not a windowed control or has no window yet; the callers then send
// nothing.
HWND TfrmColor::OwnerHandle() const {
  auto* w = dynamic_cast<TWinControl*>(GetOwner());
  return w && w->HandleAllocated() ? const_cast<TWinControl*>(w)->GetHandle() : nullptr;
}

void TfrmColor::Dispatch(TMessage& Message) {
  TForm::Dispatch(Message);
  if (Message.Msg == WM_KILLFOCUS) {
    if (HWND owner = OwnerHandle())
      SendMessage(owner, WM_COLORDEACTIVE, reinterpret_cast<WPARAM>(GetHandle()), static_cast<LPARAM>(Message.WParam));
  }
}

void TfrmColor::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_ESCAPE)
    if (HWND owner = OwnerHandle()) SendMessage(owner, WM_COLORCANCEL, reinterpret_cast<WPARAM>(GetHandle()), 0);
}

void TfrmColor::btnDefaultClick(TObject* Sender) {
  auto* b = dynamic_cast<TSpeedButton*>(Sender);
  if (!b || b->GetGlyph()->GetEmpty()) return;
  TBitmap* g = b->GetGlyph();
  // The centre lies well inside the frame: (7, 7) in a 14 x 14 swatch, (69, 9) in the 139 x 18
  // default glyph. A glyph set from outside must keep its colour there.
  COLORREF color = g->PixelColor(g->GetWidth() / 2, g->GetHeight() / 2);
  if (HWND owner = OwnerHandle())
    SendMessage(owner, WM_COLORCHOSEN, reinterpret_cast<WPARAM>(GetHandle()), static_cast<LPARAM>(color));
}

}  // namespace velt
