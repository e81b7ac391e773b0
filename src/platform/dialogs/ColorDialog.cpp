// The colour dialog.

#include <algorithm>

#include "platform/gdi/GdiCairo.h"
#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/SysUtils.h"

namespace plat {

// ---- Hue, saturation and luminosity ---------------------------------------------------
// Hue runs 0 .. 239 around the colour circle (0 red, 80 green, 160 blue);
// saturation and luminosity run 0 .. 240. A grey has no hue: it answers 160.
namespace {
// These two scales are the integer ranges that every conversion below multiplies and divides by.
// The sixth of the circle (40) and the third (80) divide 240 evenly, so the hue boundaries are
// exact.
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kNoHue = kHlsMax * 2 / 3;

// Gives one channel's level between n1 (low) and n2 (high) for a hue: it rises over 0 .. 39, stays
// at n2 up to 119, falls until 159 and is n1 for the rest. Callers shift the hue by a third of the
// circle either way, so one wrap in each direction is enough.
int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3) return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return n1;
}
}  // namespace

// Integer conversion with rounding; a null result pointer is skipped. RGB(255, 128, 128) has mx +
// mn = 383 and d = 127, which gives luminosity 180, saturation 240 and hue 0.
void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* lum, WORD* sat) {
  int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  int l = ((mx + mn) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  int h = kNoHue, s = 0;
  if (mx != mn) {
    int d = mx - mn;
    // The divisor is the widest spread possible at this lightness, so a fully saturated colour
    // reaches 240 in the dark half and in the light half alike. It cannot be zero here, because mx
    // and mn differ.
    if (l <= kHlsMax / 2)
      s = (d * kHlsMax + (mx + mn) / 2) / (mx + mn);
    else
      s = (d * kHlsMax + (2 * kRgbMax - mx - mn) / 2) / (2 * kRgbMax - mx - mn);
    // Each value is a channel's distance below the maximum, scaled to 0 .. 40. The largest channel
    // picks the third of the circle, and the difference of the other two moves the hue up to 40
    // steps to either side.
    int rd = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
    int gd = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
    int bd = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
    if (r == mx)
      h = bd - gd;
    else if (g == mx)
      h = kHlsMax / 3 + rd - bd;
    else
      h = kHlsMax * 2 / 3 + gd - rd;
    // The red case can come out negative, and % keeps the sign in C++. RGB(255, 0, 128) gives 20 -
    // 40 = -20, which becomes 220.
    h = ((h % kHlsMax) + kHlsMax) % kHlsMax;
  }
  if (hue) *hue = static_cast<WORD>(h);
  if (lum) *lum = static_cast<WORD>(l);
  if (sat) *sat = static_cast<WORD>(s);
}

// Inputs past the ranges are cut to 239 and 240 first. Hue 0, luminosity 120, saturation 240 gives
// m2 = 240 and m1 = 0; red is looked up at hue 80 (240), green at 0 and blue at 160 (both 0), so
// the result is RGB(255, 0, 0).
COLORREF ColorHLSToRGB(WORD hue, WORD lum, WORD sat) {
  int h = std::min<int>(hue, kHlsMax - 1), l = std::min<int>(lum, kHlsMax), s = std::min<int>(sat, kHlsMax);
  int r, g, b;
  if (s == 0) {
    r = g = b = (l * kRgbMax + kHlsMax / 2) / kHlsMax;
  } else {
    // m2 is the strongest channel's level and m1 mirrors it around the luminosity, so their mean
    // stays l. The two formulas meet at half luminosity and keep m2 from passing 240 in the light
    // half.
    int m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    int m1 = 2 * l - m2;
    auto scale = [](int v) { return std::clamp((v * kRgbMax + kHlsMax / 2) / kHlsMax, 0, kRgbMax); };
    r = scale(HueToRgb(m1, m2, h + kHlsMax / 3));
    g = scale(HueToRgb(m1, m2, h));
    b = scale(HueToRgb(m1, m2, h - kHlsMax / 3));
  }
  return RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

namespace dialogs {

// The basic colours, row by row (eight to a row), as RGB.
const COLORREF kBasicColors[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 64, 64), RGB(255, 255, 255),
};

namespace {
// Geometry of the two swatch grids: eight to a row.
constexpr int kCellW = 26, kCellH = 22, kColumns = 8;
// The full dialog's controls start at x = 230, beyond the basic width, and the rightmost end at
// 464, which leaves a margin of 8 in the full width.
constexpr int kBasicWidth = 222, kFullWidth = 472, kHeight = 300;
// The spectrum and the luminosity bar.
constexpr int kSpectrumW = 180, kSpectrumH = 160, kLumBarW = 14, kLumMarkW = 8;

// The index of the swatch under p, or -1. Negative points are refused before dividing, since -5 /
// 26 is 0 and would hit the first column; the column test stops a point right of the grid from
// counting as a cell of the next row. (60, 30) is column 2, row 1, index 10.
int CellAt(TPoint p, int count) {
  if (p.X < 0 || p.Y < 0) return -1;
  int col = p.X / kCellW, row = p.Y / kCellH;
  int i = row * kColumns + col;
  return col < kColumns && i < count ? i : -1;
}

// Filling the background first also wipes the frame of a swatch no longer selected. The frame lies
// one pixel inside the cell and the sunken edge three, so they do not overlap; a selected value of
// -1 matches no cell.
void PaintSwatches(HDC dc, const TRect& c, const COLORREF* colors, int count, int selected) {
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  for (int i = 0; i < count; ++i) {
    TRect cell((i % kColumns) * kCellW, (i / kColumns) * kCellH, 0, 0);
    cell.Right = cell.Left + kCellW;
    cell.Bottom = cell.Top + kCellH;
    TRect box(cell.Left + 3, cell.Top + 3, cell.Right - 3, cell.Bottom - 3);
    DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    TRect inner(box.Left + 2, box.Top + 2, box.Right - 2, box.Bottom - 2);
    HBRUSH b = CreateSolidBrush(colors[i] & 0xFFFFFF);
    FillRect(dc, &inner, b);
    DeleteObject(b);
    if (i == selected) {
      TRect mark(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1);
      FrameRect(dc, &mark, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
}
}  // namespace

// The dialog for both character types. The colour is held twice, as RGB in color_ and as hue,
// luminosity and saturation; each input changes one form, derives the other, and then calls
// ShowColor to bring the boxes and panels into line. The caller's record gets the colour only in
// TryOk.
template <class C>
class ColorDialog : public DialogFrame {
 public:
  // All the state that BuildControls reads is set before the frame is made. CC_PREVENTFULLOPEN
  // wins over CC_FULLOPEN when both are given.
  explicit ColorDialog(CHOOSECOLORT<C>* cc)
      : DialogFrame(DialogKind::Color, cc->lpfnHook, (cc->Flags & CC_ENABLEHOOK) != 0, cc), cc_(cc) {
    color_ = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : 0;
    ColorRGBToHLS(color_, &hue_, &lum_, &sat_);
    // Sixteen whites stand in when the caller passes no array; an array that is passed must hold
    // 16 colours.
    custom_.assign(16, 0xFFFFFF);
    if (cc->lpCustColors) std::copy_n(cc->lpCustColors, 16, custom_.begin());
    prevent_ = (cc->Flags & CC_PREVENTFULLOPEN) != 0;
    full_ = (cc->Flags & CC_FULLOPEN) && !prevent_;
    // An exact match among the basic colours starts out marked. The search answers 48 when there
    // is none, which becomes -1.
    basicSel_ = static_cast<int>(std::find(kBasicColors, kBasicColors + 48, color_) - kBasicColors);
    if (basicSel_ == 48) basicSel_ = -1;
    CreateFrame(cc->hwndOwner, u"颜色", full_ ? kFullWidth : kBasicWidth, kHeight, false);
  }

  ~ColorDialog() override {
    if (spectrum_) DeleteDC(spectrum_);
  }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = cc_->Flags; }

  // The basic and custom swatches, "define custom colours", OK and Cancel;
  // the full dialog adds the spectrum, the luminosity bar, the current
  // colour, the hue, saturation, luminosity, red, green and blue boxes and
  // "add to custom colours".
  void BuildControls() override {
    AddLabel(u"基本颜色(&B):", 8, 4, 208, 18);
    AddPanel(8, 22, kCellW * kColumns, kCellH * 6, COLOR_BOX1,
             [this](HDC dc, const TRect& c) { PaintSwatches(dc, c, kBasicColors, 48, basicSel_); },
             [this](UINT msg, TPoint p) { SwatchMouse(msg, p, false); });
    AddLabel(u"自定义颜色(&C):", 8, 160, 208, 18);
    AddPanel(8, 178, kCellW * kColumns, kCellH * 2, COLOR_CUSTOM1,
             [this](HDC dc, const TRect& c) { PaintSwatches(dc, c, custom_.data(), 16, customSel_); },
             [this](UINT msg, TPoint p) { SwatchMouse(msg, p, true); });
    HWND mix = AddControl(u"BUTTON", u"规定自定义颜色(&D) >>", BS_PUSHBUTTON | WS_TABSTOP, 8, 230, 208, 24, COLOR_MIX);
    // The button can only widen the dialog, so it is disabled when that is forbidden or already
    // done.
    if (mix && (prevent_ || full_)) EnableWindow(mix, FALSE_);
    AddControl(u"BUTTON", u"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 266, 66, 24, IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 80, 266, 66, 24, IDCANCEL);

    // The full dialog's part, hidden until it opens.
    constexpr int x0 = 230;
    // The handler uses the point of whatever mouse message the panel passes on, unlike the
    // swatches, which react only to a left press or double click.
    right_.push_back(AddPanel(x0, 8, kSpectrumW, kSpectrumH, COLOR_RAINBOW,
                              [this](HDC dc, const TRect& c) { PaintSpectrum(dc, c); },
                              [this](UINT, TPoint p) { SpectrumAt(p); }));
    right_.push_back(AddPanel(x0 + kSpectrumW + 6, 8, kLumBarW + kLumMarkW, kSpectrumH, COLOR_LUMSCROLL,
                              [this](HDC dc, const TRect& c) { PaintLumBar(dc, c); },
                              [this](UINT, TPoint p) { LumBarAt(p); }));
    right_.push_back(AddPanel(x0, 176, 60, 72, COLOR_CURRENT, [this](HDC dc, const TRect& c) {
      TRect r = c;
      DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
      TRect inner(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
      HBRUSH b = CreateSolidBrush(color_);
      FillRect(dc, &inner, b);
      DeleteObject(b);
    }));
    struct Box {
      const char16_t* label;
      int id, x, y;
    };
    const Box boxes[6] = {{u"色调(&E):", COLOR_HUE, x0 + 64, 176},  {u"饱和度(&S):", COLOR_SAT, x0 + 64, 202},
                          {u"亮度(&L):", COLOR_LUM, x0 + 64, 228},  {u"红(&R):", COLOR_RED, x0 + 158, 176},
                          {u"绿(&G):", COLOR_GREEN, x0 + 158, 202}, {u"蓝(&U):", COLOR_BLUE, x0 + 158, 228}};
    for (const Box& b : boxes) {
      // The first column's label (62) and box (32) add up to 94, exactly the distance to the
      // second column.
      int labelWidth = b.x == x0 + 64 ? 62 : 44;
      right_.push_back(AddLabel(b.label, b.x, b.y, labelWidth, 22));
      HWND e = AddControl(u"EDIT", u"", WS_BORDER | WS_TABSTOP | ES_NUMBER, b.x + labelWidth, b.y, 32, 22, b.id);
      if (e) SendMessage(e, EM_LIMITTEXT, 3);
      right_.push_back(e);
    }
    right_.push_back(
        AddControl(u"BUTTON", u"添加到自定义颜色(&A)", BS_PUSHBUTTON | WS_TABSTOP, x0, 262, 234, 24, COLOR_ADD));
    for (HWND h : right_)
      if (h && !full_) ShowWindow(h, SW_HIDE);
    // No box has the identifier 0, so this fills all six.
    ShowColor(0);
  }

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM, bool& handled) override {
    handled = false;
    if (msg != WM_COMMAND) return 0;
    int id = LOWORD(w);
    WORD code = HIWORD(w);
    // ShowColor's own writes also raise EN_CHANGE, and updating_ keeps them out. Otherwise filling
    // the other boxes would convert the colour again: hue 80 at luminosity 0 is black, and reading
    // black back would turn the hue into 160.
    if (code == EN_CHANGE && !updating_) {
      if (id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) {
        color_ = ReadRgb();
        ColorRGBToHLS(color_, &hue_, &lum_, &sat_);
        // A typed colour no longer comes from a swatch, so both marks go.
        Picked(-1, -1);
        // The box being typed into keeps its text. Typing 300 for red uses 255, but the box still
        // shows 300.
        ShowColor(id);
      } else if (id == COLOR_HUE || id == COLOR_SAT || id == COLOR_LUM) {
        // The typed values are kept as they are, not derived back from the RGB result, so a hue
        // survives while the colour is grey, black or white.
        hue_ = static_cast<WORD>(std::min(kHlsMax - 1, Number(COLOR_HUE)));
        sat_ = static_cast<WORD>(std::min(kHlsMax, Number(COLOR_SAT)));
        lum_ = static_cast<WORD>(std::min(kHlsMax, Number(COLOR_LUM)));
        color_ = ColorHLSToRGB(hue_, lum_, sat_);
        Picked(-1, -1);
        ShowColor(id);
      }
      return 0;
    }
    if (code != BN_CLICKED) return 0;
    if (id == COLOR_ADD) {
      handled = true;
      AddCustom();
    } else if (id == COLOR_MIX) {
      handled = true;
      OpenFull();
    }
    return 0;
  }

  // The values are stored before IDOK is sent, because TryOk copies them from the members. A list
  // shorter than 16 leaves the remaining custom colours alone, and entries past 16 are ignored.
  void ApplyAnswer(const DialogAnswer& a) override {
    if (!a.Ok) {
      SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return;
    }
    if (a.Color) SetColor(*a.Color & 0xFFFFFF);
    if (a.CustomColors)
      for (size_t i = 0; i < 16 && i < a.CustomColors->size(); ++i) custom_[i] = (*a.CustomColors)[i];
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  // Nothing can be refused here, so the answer is always true. After a cancel rgbResult keeps the
  // caller's value.
  bool TryOk() override {
    cc_->rgbResult = color_;
    if (cc_->lpCustColors) std::copy(custom_.begin(), custom_.end(), cc_->lpCustColors);
    return true;
  }

 private:
  // A number typed into a box; an empty box counts as 0, a value past 999
  // as 999.
  int Number(int id) const {
    // A missing box also counts as 0. Characters that are not digits are skipped, so "1a2" reads
    // as 12, and capping after each digit keeps the product from overflowing on long text.
    HWND e = Frame() ? GetDlgItem(Frame(), id) : nullptr;
    int v = 0;
    if (e)
      for (char16_t ch : GetWindowTextW(e))
        if (ch >= u'0' && ch <= u'9') v = std::min(999, v * 10 + (ch - u'0'));
    return v;
  }

  // The colour of the red, green and blue boxes; past 255 counts as 255.
  COLORREF ReadRgb() const {
    return RGB(static_cast<BYTE>(std::min(255, Number(COLOR_RED))), static_cast<BYTE>(std::min(255, Number(COLOR_GREEN))),
               static_cast<BYTE>(std::min(255, Number(COLOR_BLUE))));
  }

  // A colour chosen elsewhere than in the boxes: every box follows.
  void SetColor(COLORREF c) {
    color_ = c & 0xFFFFFF;
    ColorRGBToHLS(color_, &hue_, &lum_, &sat_);
    ShowColor(0);
  }

  // Puts the colour into every box but the one being typed into, and
  // repaints what shows it.
  void ShowColor(int typing) {
    HWND frame = Frame();
    if (!frame) return;
    updating_ = true;
    const std::pair<int, int> values[6] = {{COLOR_RED, color_ & 0xFF},  {COLOR_GREEN, (color_ >> 8) & 0xFF},
                                           {COLOR_BLUE, (color_ >> 16) & 0xFF}, {COLOR_HUE, hue_},
                                           {COLOR_SAT, sat_},                 {COLOR_LUM, lum_}};
    for (const auto& [id, v] : values)
      if (id != typing)
        if (HWND e = GetDlgItem(frame, id)) SetWindowTextW(e, IntToStr(v));
    updating_ = false;
    // No background erase is asked for, since these panels paint their whole area. The spectrum is
    // included because its cross moves, the bar because its shades depend on hue and saturation.
    for (int id : {COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_CURRENT})
      if (HWND p = GetDlgItem(frame, id)) InvalidateRect(p, nullptr, FALSE_);
  }

  // Marks the chosen swatch (-1: none) in each grid.
  void Picked(int basic, int custom) {
    // At most one of the two is 0 or more, as the grids share a single choice. Nothing is
    // repainted when the choice stays the same.
    if (basic != basicSel_ || custom != customSel_) {
      basicSel_ = basic;
      customSel_ = custom;
      for (int id : {COLOR_BOX1, COLOR_CUSTOM1})
        if (HWND p = GetDlgItem(Frame(), id)) InvalidateRect(p, nullptr, FALSE_);
    }
  }

  void SwatchMouse(UINT msg, TPoint p, bool custom) {
    if (msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK) return;
    int i = CellAt(p, custom ? 16 : 48);
    if (i < 0) return;
    if (custom) {
      // The custom colour clicked is also where the next one is added.
      nextCustom_ = i;
      // SetColor leaves the marks alone, so the order of these two calls does not matter.
      Picked(-1, i);
      SetColor(custom_[static_cast<size_t>(i)]);
    } else {
      Picked(i, -1);
      SetColor(kBasicColors[i]);
    }
    // A double click chooses and closes, as OK does.
    if (msg == WM_LBUTTONDBLCLK) PostMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  // Across is hue, up is saturation, and the luminosity stays. Points outside are pulled to the
  // border. (90, 40) gives hue 120 and saturation 180. At luminosity 0 or 240 the colour remains
  // black or white while the cross still moves.
  void SpectrumAt(TPoint p) {
    int x = std::clamp(p.X, 0, kSpectrumW - 1), y = std::clamp(p.Y, 0, kSpectrumH - 1);
    hue_ = static_cast<WORD>(x * (kHlsMax - 1) / (kSpectrumW - 1));
    sat_ = static_cast<WORD>(kHlsMax - y * kHlsMax / (kSpectrumH - 1));
    color_ = ColorHLSToRGB(hue_, lum_, sat_);
    Picked(-1, -1);
    ShowColor(0);
  }

  // Top is 240 and bottom 0. Because the colour is computed from the kept hue and saturation,
  // going down to black and up again brings the same tint back.
  void LumBarAt(TPoint p) {
    int y = std::clamp(p.Y, 0, kSpectrumH - 1);
    lum_ = static_cast<WORD>(kHlsMax - y * kHlsMax / (kSpectrumH - 1));
    color_ = ColorHLSToRGB(hue_, lum_, sat_);
    Picked(-1, -1);
    ShowColor(0);
  }

  void PaintSpectrum(HDC dc, const TRect&) {
    // The colours are drawn once per dialog and copied from then on.
    if (!spectrum_) {
      // The picture is drawn at half luminosity whatever the current one is, so it depends on
      // nothing that changes and can be reused.
      spectrum_ = CreateImageDC(kSpectrumW, kSpectrumH);
      for (int y = 0; y < kSpectrumH; ++y) {
        WORD s = static_cast<WORD>(kHlsMax - y * kHlsMax / (kSpectrumH - 1));
        for (int x = 0; x < kSpectrumW; ++x)
          SetPixelV(spectrum_, x, y, ColorHLSToRGB(static_cast<WORD>(x * (kHlsMax - 1) / (kSpectrumW - 1)), kHlsMax / 2, s));
      }
    }
    BitBlt(dc, 0, 0, kSpectrumW, kSpectrumH, spectrum_, 0, 0, SRCCOPY);
    // A cross where the colour lies.
    int mx = hue_ * (kSpectrumW - 1) / (kHlsMax - 1), my = (kHlsMax - sat_) * (kSpectrumH - 1) / kHlsMax;
    TRect h(mx - 6, my - 1, mx + 7, my + 2), v(mx - 1, my - 6, mx + 2, my + 7);
    FillRect(dc, &h, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &v, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }

  void PaintLumBar(HDC dc, const TRect& c) {
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    // One brush per pixel row, deleted at once so that repainting does not pile up GDI objects.
    // Rows below the spectrum's height repeat the lowest shade.
    for (int y = 0; y < c.Height(); ++y) {
      WORD l = static_cast<WORD>(kHlsMax - std::min(kSpectrumH - 1, y) * kHlsMax / (kSpectrumH - 1));
      HBRUSH b = CreateSolidBrush(ColorHLSToRGB(hue_, l, sat_));
      TRect row(0, y, kLumBarW, y + 1);
      FillRect(dc, &row, b);
      DeleteObject(b);
    }
    // An arrow beside the bar at the luminosity.
    int my = (kHlsMax - lum_) * (kSpectrumH - 1) / kHlsMax;
    // Six one-pixel columns centred on my, with heights 7, 5, 5, 3, 3 and 1 from left to right.
    for (int i = 0; i < kLumMarkW - 2; ++i) {
      TRect line(kLumBarW + 2 + i, my - (kLumMarkW - 2 - i) / 2, kLumBarW + 3 + i, my + (kLumMarkW - 2 - i) / 2 + 1);
      FillRect(dc, &line, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }

  // "Add to custom colours": the colour goes into the chosen custom box (or
  // the next in turn) and into the caller's array at once.
  void AddCustom() {
    custom_[static_cast<size_t>(nextCustom_)] = color_;
    // Writing here means that an added colour stays with the caller even if the dialog is then
    // cancelled.
    if (cc_->lpCustColors) cc_->lpCustColors[nextCustom_] = color_;
    Picked(-1, nextCustom_);
    // After box 15 the turn goes back to box 0, which overwrites what it held.
    nextCustom_ = (nextCustom_ + 1) % 16;
    // Picked repaints only when the mark moves; adding to the box already marked changes just its
    // colour, so the grid is repainted here as well.
    if (HWND p = GetDlgItem(Frame(), COLOR_CUSTOM1)) InvalidateRect(p, nullptr, FALSE_);
  }

  // "Define custom colours": the dialog widens to its full size.
  void OpenFull() {
    // Widening is one way: full_ is never cleared again, and a second call does nothing.
    if (full_ || prevent_) return;
    full_ = true;
    SetClientSize(kFullWidth, kHeight);
    for (HWND h : right_)
      if (h) ShowWindow(h, SW_SHOW);
    if (HWND mix = GetDlgItem(Frame(), COLOR_MIX)) EnableWindow(mix, FALSE_);
    ShowColor(0);
  }

  // The caller's record, not owned; it must outlive the dialog.
  CHOOSECOLORT<C>* cc_;
  // Made at the first paint of the spectrum, so it stays null if that panel is never painted.
  HDC spectrum_ = nullptr;
  COLORREF color_ = 0;
  // Not always what color_ converts to: they keep a hue or saturation that a grey, black or white
  // RGB value cannot express.
  WORD hue_ = 0, lum_ = 0, sat_ = 0;
  std::vector<COLORREF> custom_;
  // The controls that only the full dialog shows. An entry may be null when a control could not be
  // made, so loops test each one.
  std::vector<HWND> right_;
  bool full_ = false;
  bool prevent_ = false;
  bool updating_ = false;
  // Stays within 0 .. 15: set by a click on a custom swatch, advanced by AddCustom.
  int nextCustom_ = 0;
  int basicSel_ = -1;
  int customSel_ = -1;
};

// The error is cleared first, so a cancelled dialog can be told from a refused record, though both
// answer FALSE.
template <class C>
BOOL RunColorDialog(CHOOSECOLORT<C>* cc) {
  SetLastDialogError(0);
  // The size is compared with the fixed 36 that the record starts with, not with sizeof. A null
  // record reports the same error.
  if (!cc || cc->lStructSize != 36) {
    SetLastDialogError(CDERR_STRUCTSIZE);
    return FALSE_;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
    SetLastDialogError(CDERR_NOHOOK);
    return FALSE_;
  }
  ColorDialog<C> dlg(cc);
  return dlg.RunModal() ? TRUE_ : FALSE_;
}

}  // namespace dialogs

// Both entry points run the same code, since the dialog reads no text from the record.
BOOL ChooseColorA(CHOOSECOLORA* cc) { return dialogs::RunColorDialog(cc); }
BOOL ChooseColorW(CHOOSECOLORW* cc) { return dialogs::RunColorDialog(cc); }

}  // namespace plat
