// The common dialogs worked through their controls as a user would: the font
// dialog's boxes and sample, the colour dialog's swatches, spectrum and
// boxes, the file dialogs' list, folder navigation and read-only box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/dialogs/DialogFrame.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

namespace fs = std::filesystem;

// The direct child of a dialog that holds a window (a combo box for its edit).
HWND ControlOf(HWND dlg, HWND h) {
  while (h && GetParent(h) != dlg) h = GetParent(h);
  return h;
}

class DialogControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearDialogAnswers();
    ClearDialogCalls();
    dir = fs::temp_directory_path() / ("velt_dlgctl_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.txt") << "a";
    std::ofstream(dir / "b.txt") << "b";
  }
  void TearDown() override {
    ClearDialogAnswers();
    ResetWindowSystem();
    fs::remove_all(dir);
  }
  UnicodeString Path(const char* name) const { return Utf8ToUnicode((dir / name).string()); }
  fs::path dir;
};

// The client pixels a child window prints, as a function of a point.
class Printed {
 public:
  explicit Printed(HWND h) {
    TRect c;
    GetClientRect(h, &c);
    dc_ = CreateImageDC(std::max(1, c.Width()), std::max(1, c.Height()));
    SendMessage(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
  }
  ~Printed() { DeleteDC(dc_); }
  COLORREF operator()(int x, int y) const { return GetPixel(dc_, x, y); }
  int Count(COLORREF c, const TRect& r) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += (*this)(x, y) == c;
    return n;
  }

 private:
  HDC dc_;
};

std::vector<UnicodeString> ComboItems(HWND box) {
  std::vector<UnicodeString> out;
  LRESULT n = SendMessage(box, CB_GETCOUNT);
  for (LRESULT i = 0; i < n; ++i) {
    char16_t buf[256] = {0};
    SendMessage(box, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

// Picks an item as a click in the box's list does.
void PickItem(HWND dlg, int id, LRESULT index) {
  HWND box = GetDlgItem(dlg, id);
  SendMessage(box, CB_SETCURSEL, WPARAM(index));
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

// The font dialog worked through its boxes as a user would: face, style and
// size, the effects boxes; the sample follows, and OK takes the boxes.
TEST_F(DialogControlsTest, FontDialogIsDrivenThroughItsBoxes) {
  LOGFONTW lf;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  lf.lfHeight = -13;
  lf.lfWidth = 3;  // what the boxes do not show comes back as it was
  CHOOSEFONTW cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  UnicodeString chosenFace;
  DialogAnswer a;
  a.Kind = DialogKind::Font;
  a.Drive = [&](HWND dlg) {
    HWND faces = GetDlgItem(dlg, cmb1);
    ASSERT_NE(faces, nullptr);
    std::vector<UnicodeString> names = ComboItems(faces);
    // Each family once, as the font enumeration names them.
    std::set<UnicodeString> once(names.begin(), names.end());
    EXPECT_EQ(once.size(), names.size());
    std::set<UnicodeString> enumerated;
    for (const GdiFontFamily& f : GdiFontFamilies()) enumerated.insert(f.Name);
    EXPECT_EQ(once, enumerated);
    // The boxes start from the record.
    EXPECT_EQ(GetWindowTextW(faces), u"DejaVu Sans");
    EXPECT_EQ(names[size_t(SendMessage(faces, CB_GETCURSEL))], u"DejaVu Sans");
    EXPECT_EQ(ComboItems(GetDlgItem(dlg, cmb2)),
              (std::vector<UnicodeString>{U("常规"), U("倾斜"), U("加粗"), U("加粗 倾斜")}));
    EXPECT_EQ(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL), 0);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, cmb3)), u"10");
    EXPECT_EQ(ComboItems(GetDlgItem(dlg, cmb3)).size(), 16u);
    EXPECT_EQ(SendDlgItemMessage(dlg, chx1, BM_GETCHECK), LRESULT(BST_UNCHECKED));
    HWND sample = GetDlgItem(dlg, stc5);
    ASSERT_NE(sample, nullptr);
    TRect sc;
    GetClientRect(sample, &sc);
    EXPECT_GT(Printed(sample).Count(0x000000, sc), 20);  // black text
    EXPECT_EQ(Printed(sample).Count(0x0000FF, sc), 0);

    LRESULT other = names[0] == u"DejaVu Sans" ? 1 : 0;
    chosenFace = names[size_t(other)];
    PickItem(dlg, cmb1, other);
    EXPECT_EQ(GetWindowTextW(faces), chosenFace);
    PickItem(dlg, cmb2, 3);  // bold italic
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"14");
    SendDlgItemMessage(dlg, chx1, BM_CLICK);
    SendDlgItemMessage(dlg, chx2, BM_CLICK);
    HWND colours = GetDlgItem(dlg, cmb4);
    for (LRESULT i = 0; i < SendMessage(colours, CB_GETCOUNT); ++i)
      if (SendMessage(colours, CB_GETITEMDATA, WPARAM(i)) == 0x0000FF) PickItem(dlg, cmb4, i);
    EXPECT_GT(Printed(sample).Count(0x0000FF, sc), 20);  // the sample in red
    EXPECT_EQ(Printed(sample).Count(0x000000, TRect(3, 3, sc.Right - 3, sc.Bottom - 3)), 0);

    LOGFONTW now;
    SendMessage(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&now));
    EXPECT_EQ(UnicodeString(now.lfFaceName), chosenFace);
    EXPECT_EQ(now.lfWeight, FW_BOLD);
    EXPECT_EQ(now.lfItalic, 1);
    EXPECT_EQ(now.lfHeight, -19);
    EXPECT_EQ(now.lfStrikeOut, 1);
    EXPECT_EQ(now.lfUnderline, 1);

    // A size that is no number keeps the dialog open.
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"1x");
    PushMessageBoxAnswer(IDOK);
    ClearMessageBoxCalls();
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
    EXPECT_EQ(MessageBoxCalls().size(), 1u);
    EXPECT_TRUE(IsWindow(dlg));
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"10.5");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(UnicodeString(lf.lfFaceName), chosenFace);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfHeight, -14);
  EXPECT_EQ(lf.lfWidth, 3);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(cf.iPointSize, 105);
  EXPECT_EQ(cf.rgbColors, 0x0000FFu);
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
}

// With no face, style or size selected at the start, the boxes start empty
// and what is left alone comes back as the record gave it.
TEST_F(DialogControlsTest, FontDialogBoxesStartEmptyWithNoSelection) {
  LOGFONTW lf;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  lf.lfHeight = -20;
  lf.lfWeight = 600;
  CHOOSEFONTW cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_INITTOLOGFONTSTRUCT | CF_NOFACESEL | CF_NOSTYLESEL | CF_NOSIZESEL;
  DialogAnswer a;
  a.Drive = [](HWND dlg) {
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, cmb1)), u"");
    EXPECT_EQ(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, cmb3)), u"");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(lf.lfFaceName[0], 0);
  EXPECT_EQ(lf.lfWeight, 600);
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(cf.iPointSize, 150);
}

// The face and size boxes list only what the record's flags allow.
TEST_F(DialogControlsTest, FontDialogListsFacesAndSizesByItsFlags) {
  struct Case {
    DWORD flags;
    bool (*keeps)(const GdiFontFamily&);
  } cases[] = {
      {0, [](const GdiFontFamily&) { return true; }},
      {CF_FIXEDPITCHONLY, [](const GdiFontFamily& f) { return f.FixedPitch; }},
      {CF_TTONLY, [](const GdiFontFamily& f) { return f.Scalable; }},
  };
  for (const Case& c : cases) {
    LOGFONTW lf;
    CHOOSEFONTW cf;
    cf.lpLogFont = &lf;
    cf.Flags = c.flags | CF_LIMITSIZE;
    cf.nSizeMin = 9;
    cf.nSizeMax = 14;
    std::vector<UnicodeString> faces, sizes;
    DialogAnswer a;
    a.Drive = [&](HWND dlg) {
      faces = ComboItems(GetDlgItem(dlg, cmb1));
      sizes = ComboItems(GetDlgItem(dlg, cmb3));
      // No effects asked for: no effects boxes.
      EXPECT_EQ(GetDlgItem(dlg, chx1), nullptr);
      EXPECT_EQ(GetDlgItem(dlg, cmb4), nullptr);
    };
    PushDialogAnswer(a);
    EXPECT_FALSE(ChooseFontW(&cf));
    std::vector<UnicodeString> want;
    for (const GdiFontFamily& f : GdiFontFamilies())
      if (c.keeps(f)) want.push_back(f.Name);
    EXPECT_EQ(faces, want) << c.flags;
    EXPECT_EQ(sizes, (std::vector<UnicodeString>{u"9", u"10", u"11", u"12", u"14"}));
  }
}

void ClickAt(HWND h, int x, int y, UINT down = WM_LBUTTONDOWN) {
  SendMessage(h, down, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TRect ClientOf(HWND h) {
  TRect c;
  GetClientRect(h, &c);
  return c;
}

// The colour dialog worked through its swatches, spectrum, luminosity bar and
// boxes: each way of choosing keeps the others in step.
TEST_F(DialogControlsTest, ColourDialogSwatchesSpectrumAndBoxesKeepInStep) {
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) custom[i] = RGB(BYTE(i), 0, 0);
  custom[2] = RGB(0, 128, 0);
  CHOOSECOLORW cc;
  cc.rgbResult = 0x123456;
  cc.Flags = CC_RGBINIT;
  cc.lpCustColors = custom;
  auto text = [](HWND dlg, int id) { return GetWindowTextW(GetDlgItem(dlg, id)); };
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    // Closed: the swatches only.
    EXPECT_EQ(ClientOf(dlg).Width(), 222);
    for (int id : {COLOR_RED, COLOR_HUE, COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_ADD})
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
    HWND basic = GetDlgItem(dlg, COLOR_BOX1), mine = GetDlgItem(dlg, COLOR_CUSTOM1);
    ASSERT_NE(basic, nullptr);
    ASSERT_NE(mine, nullptr);
    // Swatch n of a grid sits at column n % 8, row n / 8, 26 by 22 pixels.
    EXPECT_EQ(Printed(basic)(8 % 8 * 26 + 13, 8 / 8 * 22 + 11), RGB(255, 0, 0));
    EXPECT_EQ(Printed(mine)(2 * 26 + 13, 11), RGB(0, 128, 0));
    ClickAt(basic, 13, 22 + 11);
    EXPECT_EQ(Printed(basic)(1, 23), RGB(0, 0, 0));  // the chosen one is framed
    EXPECT_EQ(text(dlg, COLOR_RED), u"255");
    EXPECT_EQ(text(dlg, COLOR_GREEN), u"0");
    EXPECT_EQ(text(dlg, COLOR_HUE), u"0");
    EXPECT_EQ(text(dlg, COLOR_SAT), u"240");
    EXPECT_EQ(text(dlg, COLOR_LUM), u"120");
    ClickAt(mine, 2 * 26 + 13, 11);
    EXPECT_EQ(text(dlg, COLOR_GREEN), u"128");
    EXPECT_EQ(text(dlg, COLOR_HUE), u"80");
    EXPECT_EQ(text(dlg, COLOR_LUM), u"60");

    // "Define custom colours" opens the rest once.
    SendDlgItemMessage(dlg, COLOR_MIX, BM_CLICK);
    EXPECT_EQ(ClientOf(dlg).Width(), 472);
    for (int id : {COLOR_RED, COLOR_HUE, COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_ADD, COLOR_CURRENT})
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, COLOR_MIX)));
    // The spectrum's top-left corner: hue 0, full saturation, the
    // luminosity kept.
    ClickAt(GetDlgItem(dlg, COLOR_RAINBOW), 0, 0);
    EXPECT_EQ(text(dlg, COLOR_RED), u"128");
    EXPECT_EQ(text(dlg, COLOR_GREEN), u"0");
    HWND current = GetDlgItem(dlg, COLOR_CURRENT);
    EXPECT_EQ(Printed(current)(30, 36), RGB(128, 0, 0));
    // The top of the luminosity bar: white.
    ClickAt(GetDlgItem(dlg, COLOR_LUMSCROLL), 3, 0);
    EXPECT_EQ(text(dlg, COLOR_LUM), u"240");
    EXPECT_EQ(text(dlg, COLOR_BLUE), u"255");
    // Typed hue, saturation and luminosity give red, green and blue.
    SetWindowTextW(GetDlgItem(dlg, COLOR_LUM), u"120");
    SetWindowTextW(GetDlgItem(dlg, COLOR_HUE), u"160");
    EXPECT_EQ(text(dlg, COLOR_RED), u"0");
    EXPECT_EQ(text(dlg, COLOR_BLUE), u"255");
    EXPECT_EQ(text(dlg, COLOR_HUE), u"160");  // the box typed into is left alone
    // Added where the custom colour was chosen, into the caller's array
    // at once.
    SendDlgItemMessage(dlg, COLOR_ADD, BM_CLICK);
    EXPECT_EQ(custom[2], RGB(0, 0, 255));
    EXPECT_EQ(Printed(mine)(2 * 26 + 13, 11), RGB(0, 0, 255));
    SendDlgItemMessage(dlg, IDCANCEL, BM_CLICK);
  };
  PushDialogAnswer(a);
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, 0x123456u);
  EXPECT_EQ(custom[2], RGB(0, 0, 255));  // kept although cancelled
  EXPECT_EQ(custom[3], RGB(3, 0, 0));

  // A double click on a swatch chooses it and closes the dialog.
  DialogAnswer twice;
  twice.Drive = [](HWND dlg) {
    ClickAt(GetDlgItem(dlg, COLOR_BOX1), 5 * 26 + 13, 11, WM_LBUTTONDBLCLK);
    HeadlessHost::RunUntilIdle();
  };
  PushDialogAnswer(twice);
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(0, 128, 255));
}

TEST_F(DialogControlsTest, ColourDialogPreventFullOpen) {
  CHOOSECOLORW cc;
  cc.Flags = CC_FULLOPEN | CC_PREVENTFULLOPEN;
  DialogAnswer a;
  a.Drive = [](HWND dlg) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, COLOR_MIX)));
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(COLOR_MIX, BN_CLICKED), 0);
    EXPECT_EQ(ClientOf(dlg).Width(), 222);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, COLOR_RED)));
  };
  PushDialogAnswer(a);
  EXPECT_FALSE(ChooseColorW(&cc));
}

TEST(ColourHlsTest, KnownColoursAndRoundTrips) {
  struct Case {
    COLORREF rgb;
    WORD h, l, s;
  } cases[] = {
      {RGB(255, 0, 0), 0, 120, 240},     {RGB(0, 255, 0), 80, 120, 240}, {RGB(0, 0, 255), 160, 120, 240},
      {RGB(255, 255, 255), 160, 240, 0}, {RGB(0, 0, 0), 160, 0, 0},      {RGB(128, 128, 128), 160, 120, 0},
      {RGB(255, 255, 0), 40, 120, 240},  {RGB(0, 128, 0), 80, 60, 240},
  };
  for (const Case& c : cases) {
    WORD h = 0, l = 0, s = 0;
    ColorRGBToHLS(c.rgb, &h, &l, &s);
    EXPECT_EQ(h, c.h) << std::hex << c.rgb;
    EXPECT_EQ(l, c.l) << std::hex << c.rgb;
    EXPECT_EQ(s, c.s) << std::hex << c.rgb;
    EXPECT_EQ(ColorHLSToRGB(c.h, c.l, c.s), c.rgb) << std::hex << c.rgb;
  }
  // Every colour comes back within a step of each channel.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        WORD h = 0, l = 0, s = 0;
        COLORREF c = RGB(BYTE(r), BYTE(g), BYTE(b));
        ColorRGBToHLS(c, &h, &l, &s);
        ASSERT_LT(h, 240);
        COLORREF back = ColorHLSToRGB(h, l, s);
        for (int shift : {0, 8, 16})
          ASSERT_LE(std::abs(int((back >> shift) & 0xFF) - int((c >> shift) & 0xFF)), 3) << std::hex << c;
      }
  // Values past the ranges are held at their ends.
  EXPECT_EQ(ColorHLSToRGB(999, 999, 999), RGB(255, 255, 255));
}

std::vector<UnicodeString> ListItems(HWND list) {
  std::vector<UnicodeString> out;
  LRESULT n = SendMessage(list, LB_GETCOUNT);
  for (LRESULT i = 0; i < n; ++i) {
    char16_t buf[512] = {0};
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

// Clicks the middle of a list item (with the keys held in `keys`).
void ClickItem(HWND list, LRESULT i, UINT msg = WM_LBUTTONDOWN, WPARAM keys = 0) {
  TRect r;
  ASSERT_NE(SendMessage(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)), LB_ERR);
  LPARAM at = MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  SendMessage(list, msg, MK_LBUTTON | keys, at);
  SendMessage(list, WM_LBUTTONUP, keys, at);
}

// A file dialog hook that notes the folder at each CDN_FOLDERCHANGE.
auto NoteFolderChanges(std::vector<UnicodeString>& folders) {
  return [&folders](HWND h, UINT msg, WPARAM, LPARAM l) -> UINT_PTR {
    if (msg == WM_NOTIFY && reinterpret_cast<OFNOTIFY*>(l)->hdr.code == CDN_FOLDERCHANGE) {
      char16_t path[1024] = {0};
      SendMessage(GetParent(h), CDM_GETFOLDERPATH, 1024, reinterpret_cast<LPARAM>(path));
      folders.push_back(path);
    }
    return 0;
  };
}

// The file list browses the real folder: folders first, files by the chosen
// type's patterns; folders open by a double click, by "up one level" and by
// a path typed into the name box.
TEST_F(DialogControlsTest, FileListBrowsesTheFolder) {
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "c.txt") << "c";
  std::ofstream(dir / "sub" / "d.csv") << "d";
  std::ofstream(dir / "z.csv") << "z";
  std::ofstream(dir / ".hidden.txt") << "h";
  char16_t buf[1024] = {0};
  const char16_t filter[] = u"Text\0*.txt\0Data\0*.csv;*.TXT\0";
  UnicodeString start = Utf8ToUnicode(dir.string());
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 1024;
  ofn.lpstrFilter = filter;
  ofn.lpstrInitialDir = start.c_str();
  std::vector<UnicodeString> folders;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ofn.lpfnHook = NoteFolderChanges(folders);
  using Items = std::vector<UnicodeString>;
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, lst1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ListItems(list), (Items{u"sub/", u"a.txt", u"b.txt"}));
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, stc1)), start);
    EXPECT_EQ(GetDlgItem(dlg, chx1), nullptr);  // read-only box hidden
    ClickItem(list, 2);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"b.txt");
    ClickItem(list, 0);  // a folder leaves the name alone
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"b.txt");
    PickItem(dlg, cmb1, 1);
    EXPECT_EQ(ListItems(list), (Items{u"sub/", u"a.txt", u"b.txt", u"z.csv"}));

    ClickItem(list, 0, WM_LBUTTONDBLCLK);
    EXPECT_EQ(ListItems(list), (Items{u"c.txt", u"d.csv"}));
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, stc1)), start + u"/sub");
    SendDlgItemMessage(dlg, psh_UpFolder, BM_CLICK);
    EXPECT_EQ(ListItems(list).front(), u"sub/");

    // Typed: a folder opens it, a pattern lists what matches.
    SetWindowTextW(GetDlgItem(dlg, edt1), u"sub");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
    EXPECT_EQ(ListItems(list), (Items{u"c.txt", u"d.csv"}));
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"");
    SetWindowTextW(GetDlgItem(dlg, edt1), u"./../*.csv");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
    EXPECT_EQ(ListItems(list), (Items{u"sub/", u"z.csv"}));
    EXPECT_TRUE(IsWindow(dlg));
    ClickItem(list, 1, WM_LBUTTONDBLCLK);  // chooses the file
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(UnicodeString(buf), start + u"/z.csv");
  EXPECT_EQ(folders, (Items{start + u"/sub", start, start + u"/sub", start}));

  // "Up one level" stops at the root.
  buf[0] = 0;
  ofn.lpstrInitialDir = u"/";
  ofn.lpfnHook = nullptr;
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  DialogAnswer root;
  root.Drive = [&](HWND dlg) {
    SendDlgItemMessage(dlg, psh_UpFolder, BM_CLICK);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, stc1)), u"/");
    Items items = ListItems(GetDlgItem(dlg, lst1));
    EXPECT_NE(std::find(items.begin(), items.end(), u"tmp/"), items.end());
  };
  PushDialogAnswer(root);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
}

// The folder box holds the folder and every folder above it; choosing one
// opens it (the hook hears the change) and the box follows every move.
TEST_F(DialogControlsTest, FolderBoxOpensTheFoldersAbove) {
  fs::create_directories(dir / "sub" / "deeper");
  std::ofstream(dir / "sub" / "c.txt") << "c";
  char16_t buf[1024] = {0};
  UnicodeString start = Utf8ToUnicode((dir / "sub" / "deeper").string());
  UnicodeString top = Utf8ToUnicode(dir.string());
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 1024;
  ofn.lpstrInitialDir = start.c_str();
  std::vector<UnicodeString> folders;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
  ofn.lpfnHook = NoteFolderChanges(folders);
  using Items = std::vector<UnicodeString>;
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    HWND box = GetDlgItem(dlg, cmb2);
    ASSERT_NE(box, nullptr);
    // The root first, each folder below it indented by its depth, this one chosen.
    Items chain = ComboItems(box);
    size_t depth = 0;
    for (char16_t c : start) depth += c == u'/';
    ASSERT_EQ(chain.size(), depth + 1);
    EXPECT_EQ(chain.front(), u"/");
    EXPECT_EQ(chain.back(), UnicodeString(2 * depth, u' ') + u"deeper");
    EXPECT_EQ(chain[depth - 1], UnicodeString(2 * (depth - 1), u' ') + u"sub");
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL), LRESULT(depth));
    EXPECT_EQ(ListItems(GetDlgItem(dlg, lst1)), Items{});
    // Two levels up at once.
    PickItem(dlg, cmb2, LRESULT(depth - 2));
    EXPECT_EQ(ListItems(GetDlgItem(dlg, lst1)), (Items{u"sub/", u"a.txt", u"b.txt"}));
    EXPECT_EQ(ComboItems(box).size(), depth - 1);
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL), LRESULT(depth - 2));
    // Down again through the list: the box follows.
    ClickItem(GetDlgItem(dlg, lst1), 0, WM_LBUTTONDBLCLK);
    EXPECT_EQ(ComboItems(box).size(), depth);
    EXPECT_EQ(ListItems(GetDlgItem(dlg, lst1)), (Items{u"deeper/", u"c.txt"}));
    // Choosing the folder shown changes nothing.
    PickItem(dlg, cmb2, LRESULT(depth - 1));
    SendDlgItemMessage(dlg, IDCANCEL, BM_CLICK);
  };
  PushDialogAnswer(a);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(folders, (Items{top, top + u"/sub"}));
}

// The font dialog's face, style and size lists show under their boxes: each
// starts at what its box holds, a click in a list chooses in the box (the
// hook hears it as the box's choice), and typing into a box moves its list.
TEST_F(DialogControlsTest, FontListsAndBoxesChooseTogether) {
  LOGFONTW lf;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  lf.lfHeight = -16;  // 12 points
  CHOOSEFONTW cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
  std::vector<int> heard;
  cf.lpfnHook = [&](HWND, UINT msg, WPARAM w, LPARAM) -> UINT_PTR {
    if (msg == WM_COMMAND && HIWORD(w) == CBN_SELCHANGE && LOWORD(w) >= cmb1 && LOWORD(w) <= cmb3)
      heard.push_back(LOWORD(w));
    return 0;
  };
  UnicodeString picked;
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    struct Pair {
      int box, list;
    };
    for (Pair p : {Pair{cmb1, lst1}, Pair{cmb2, lst2}, Pair{cmb3, lst3}}) {
      HWND list = GetDlgItem(dlg, p.list);
      ASSERT_NE(list, nullptr);
      EXPECT_TRUE(IsWindowVisible(list));
      EXPECT_EQ(ListItems(list), ComboItems(GetDlgItem(dlg, p.box)));
      EXPECT_EQ(SendMessage(list, LB_GETCURSEL), SendDlgItemMessage(dlg, p.box, CB_GETCURSEL)) << p.list;
    }
    EXPECT_NE(SendDlgItemMessage(dlg, lst1, LB_GETCURSEL), LB_ERR);
    HWND faces = GetDlgItem(dlg, lst1);
    std::vector<UnicodeString> names = ListItems(faces);
    LRESULT other = names[0] == u"DejaVu Sans" ? 1 : 0;
    picked = names[size_t(other)];
    ClickItem(faces, other);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, cmb1)), picked);
    ClickItem(GetDlgItem(dlg, lst2), 2);  // bold
    EXPECT_EQ(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL), 2);
    std::vector<UnicodeString> sizes = ListItems(GetDlgItem(dlg, lst3));
    LRESULT fourteen = std::find(sizes.begin(), sizes.end(), u"14") - sizes.begin();
    ClickItem(GetDlgItem(dlg, lst3), fourteen);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, cmb3)), u"14");
    EXPECT_EQ(heard, (std::vector<int>{cmb1, cmb2, cmb3}));
    // Typed into the size box: its list goes to the item starting so.
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"7");
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(cmb3, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, cmb3)));
    EXPECT_EQ(sizes[size_t(SendDlgItemMessage(dlg, lst3, LB_GETCURSEL))], u"72");
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"14");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(UnicodeString(lf.lfFaceName), picked);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfHeight, -19);
}

TEST_F(DialogControlsTest, FileListChoosesSeveralFilesWithMultipleSelection) {
  std::u16string whole;
  char16_t buf[16] = {0};
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 16;
  ofn.lpstrFileWhole = &whole;
  UnicodeString start = Utf8ToUnicode(dir.string());
  ofn.lpstrInitialDir = start.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, lst1);
    ASSERT_EQ(ListItems(list), (std::vector<UnicodeString>{u"a.txt", u"b.txt"}));
    ClickItem(list, 0);
    ClickItem(list, 1, WM_LBUTTONDOWN, MK_CONTROL);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"\"a.txt\" \"b.txt\"");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(whole, start + std::u16string(u"\0a.txt\0b.txt", 12));
}

// The read-only box starts from OFN_READONLY and sets or clears it.
TEST_F(DialogControlsTest, ReadOnlyBoxGivesTheFlag) {
  struct Case {
    DWORD flags;
    bool click;
    bool shown;
    bool readOnly;
  } cases[] = {
      {OFN_READONLY, false, true, true},
      {OFN_READONLY, true, true, false},
      {0, true, true, true},
      {OFN_HIDEREADONLY | OFN_READONLY, false, false, true},
      {OFN_HIDEREADONLY, false, false, false},
  };
  for (const Case& c : cases) {
    char16_t buf[1024] = {0};
    OPENFILENAMEW ofn;
    ofn.lpstrFile = buf;
    ofn.nMaxFile = 1024;
    ofn.Flags = c.flags;
    UnicodeString file = Path("a.txt");
    DialogAnswer a;
    a.Drive = [&](HWND dlg) {
      HWND box = GetDlgItem(dlg, chx1);
      ASSERT_EQ(box != nullptr, c.shown);
      if (box) {
        EXPECT_EQ(SendMessage(box, BM_GETCHECK) == LRESULT(BST_CHECKED), (c.flags & OFN_READONLY) != 0);
        if (c.click) SendMessage(box, BM_CLICK);
      }
      SetWindowTextW(GetDlgItem(dlg, edt1), file);
      SendDlgItemMessage(dlg, IDOK, BM_CLICK);
    };
    PushDialogAnswer(a);
    ASSERT_TRUE(GetOpenFileNameW(&ofn)) << c.flags;
    EXPECT_EQ((ofn.Flags & OFN_READONLY) != 0, c.readOnly) << c.flags << " " << c.click;
  }
}

// A hook that destroys the dialog from a notification the list sends (a
// click choosing a file, a double click opening a folder) ends the dialog
// cancelled; nothing runs on in the window that went.
TEST_F(DialogControlsTest, HookDestroyingTheDialogFromTheListEndsIt) {
  fs::create_directories(dir / "sub");
  UnicodeString start = Utf8ToUnicode(dir.string());
  for (UINT when : {CDN_SELCHANGE, CDN_FOLDERCHANGE}) {
    char16_t buf[1024] = {0};
    OPENFILENAMEW ofn;
    ofn.lpstrFile = buf;
    ofn.nMaxFile = 1024;
    ofn.lpstrInitialDir = start.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.lpfnHook = [&](HWND h, UINT msg, WPARAM, LPARAM l) -> UINT_PTR {
      if (msg == WM_NOTIFY && reinterpret_cast<OFNOTIFY*>(l)->hdr.code == when) DestroyWindow(GetParent(h));
      return 0;
    };
    DialogAnswer a;
    a.Drive = [&](HWND dlg) {
      HWND list = GetDlgItem(dlg, lst1);
      ASSERT_EQ(ListItems(list), (std::vector<UnicodeString>{u"sub/", u"a.txt", u"b.txt"}));
      if (when == CDN_SELCHANGE)
        ClickItem(list, 1, WM_LBUTTONDBLCLK);  // chooses a.txt, then would press OK
      else
        ClickItem(list, 0, WM_LBUTTONDBLCLK);
      EXPECT_FALSE(IsWindow(dlg));
    };
    PushDialogAnswer(a);
    EXPECT_FALSE(GetOpenFileNameW(&ofn)) << when;
    EXPECT_EQ(buf[0], 0) << when;
  }
}

// The dialog keys: the file name box has the focus at the start, Tab walks
// the controls, Enter confirms from the name box (opening a typed folder
// first) and Escape cancels.
TEST_F(DialogControlsTest, DialogKeysMoveTheFocusConfirmAndCancel) {
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "c.txt") << "c";
  char16_t buf[1024] = {0};
  UnicodeString start = Utf8ToUnicode(dir.string());
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 1024;
  ofn.lpstrInitialDir = start.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  auto key = [](HWND dlg, WPARAM vk) {
    MSG m;
    m.hwnd = GetFocus();
    m.message = WM_KEYDOWN;
    m.wParam = vk;
    return IsDialogMessage(dlg, &m);
  };
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    HWND name = GetDlgItem(dlg, edt1);
    EXPECT_EQ(GetFocus(), name);
    EXPECT_TRUE(key(dlg, VK_TAB));
    EXPECT_EQ(ControlOf(dlg, GetFocus()), GetDlgItem(dlg, cmb1));
    EXPECT_TRUE(key(dlg, VK_TAB));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
    EXPECT_TRUE(key(dlg, VK_TAB));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
    EXPECT_TRUE(key(dlg, VK_TAB));  // round to the first
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, psh_UpFolder));
    // Other keys stay with the control.
    MSG other;
    other.hwnd = GetFocus();
    other.message = WM_KEYDOWN;
    other.wParam = VK_DOWN;
    EXPECT_FALSE(IsDialogMessage(dlg, &other));

    // Enter on a folder of the list opens it.
    HWND list = GetDlgItem(dlg, lst1);
    SetFocus(list);
    SendMessage(list, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_TRUE(key(dlg, VK_RETURN));
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, stc1)), start + u"/sub");
    SendDlgItemMessage(dlg, psh_UpFolder, BM_CLICK);

    SetFocus(name);
    SetWindowTextW(name, u"sub");
    EXPECT_TRUE(key(dlg, VK_RETURN));
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, stc1)), start + u"/sub");
    SetWindowTextW(name, u"c.txt");
    EXPECT_TRUE(key(dlg, VK_RETURN));
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(UnicodeString(buf), start + u"/sub/c.txt");

  // Enter on a focused push button clicks that button; Escape cancels.
  std::vector<int> commands;
  ofn.Flags = OFN_ENABLEHOOK | OFN_HIDEREADONLY;  // old style: the hook sees the frame's commands
  ofn.lpfnHook = [&](HWND, UINT msg, WPARAM w, LPARAM) -> UINT_PTR {
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) commands.push_back(LOWORD(w));
    return 0;
  };
  for (WPARAM vk : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
    commands.clear();
    DialogAnswer b;
    b.Drive = [&](HWND dlg) {
      SetWindowTextW(GetDlgItem(dlg, edt1), u"a.txt");
      if (vk == VK_RETURN) SetFocus(GetDlgItem(dlg, IDCANCEL));
      EXPECT_TRUE(key(dlg, vk));
    };
    PushDialogAnswer(b);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(commands, std::vector<int>{IDCANCEL}) << vk;
  }
}

// A modeless dialog takes its keys from the application's loop: access keys
// ("查找下一个(&F)", "区分大小写(&C)") with Alt or where the focus takes no
// characters, arrows that move the check through a radio group, Escape.
TEST_F(DialogControlsTest, TheFindDialogTakesAccessKeysAndArrowsFromTheApplicationsLoop) {
  const UINT findMsg = RegisterWindowMessage(u"commdlg_FindReplace");
  std::vector<DWORD> finds;
  HWND owner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == findMsg) finds.push_back(reinterpret_cast<FINDREPLACEW*>(m.LParam)->Flags);
  });
  char16_t what[64] = u"abc";
  FINDREPLACEW fr;
  fr.hwndOwner = owner;
  fr.lpstrFindWhat = what;
  fr.wFindWhatLen = 64;
  fr.Flags = FR_DOWN;
  HWND dlg = FindTextW(&fr);
  ASSERT_NE(dlg, nullptr);
  HeadlessHost::RunUntilIdle();
  auto checked = [&](int id) { return SendDlgItemMessage(dlg, id, BM_GETCHECK) == LRESULT(BST_CHECKED); };
  ASSERT_TRUE(checked(rad2));
  SetFocus(GetDlgItem(dlg, rad2));
  HeadlessHost::KeyPress(VK_UP);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, rad1));
  EXPECT_TRUE(checked(rad1));
  EXPECT_FALSE(checked(rad2));
  HeadlessHost::KeyPress(VK_UP);  // round the group's end
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, rad2));
  EXPECT_TRUE(checked(rad2));
  // A plain letter on a button is its access key; Alt works from anywhere.
  HeadlessHost::KeyPress('C');
  EXPECT_TRUE(checked(chx2));
  SetFocus(GetDlgItem(dlg, edt1));
  HeadlessHost::TypeText(u"w");
  EXPECT_FALSE(checked(chx1)) << "typing into the edit is text, not an access key";
  EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)).find(u'w') != UnicodeString::npos, true);
  HeadlessHost::KeyPress('W', TShiftState{ssAlt});
  EXPECT_TRUE(checked(chx1));
  EXPECT_TRUE(finds.empty());
  HeadlessHost::KeyPress('F', TShiftState{ssAlt});
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_EQ(finds[0] & (FR_FINDNEXT | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD),
            FR_FINDNEXT | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD);
  HeadlessHost::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(dlg));
  DeallocateHWnd(owner);
}

}  // namespace
