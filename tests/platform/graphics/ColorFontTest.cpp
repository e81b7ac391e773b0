// Colours, system colours and the drawing tools.

#include <gtest/gtest.h>

#include "platform/graphics/Graphics.h"

using namespace plat;

// TColor keeps red in the lowest byte and blue in the third, so clRed is 0x0000FF and clBlue
// 0xFF0000, the reverse of the usual web order.
TEST(Color, NamedColoursAreTheirRgbAndSystemColoursResolve) {
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(clBlue), 0xFF0000u);
  EXPECT_EQ(ColorToRGB(clWhite), 0xFFFFFFu);
  // A system colour has 0xFF in its top byte and the system index in its low one: 0xFF00000F is
  // index 15, COLOR_BTNFACE.
  EXPECT_EQ(clBtnFace, TColor(0xFF00000F));
  EXPECT_EQ(clHighlight, TColor(0xFF00000D));
  EXPECT_EQ(clAppWorkSpace, TColor(0xFF00000C));
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_FALSE(IsSystemColor(clNone));
  EXPECT_FALSE(IsSystemColor(clDefault));
  for (int index : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_WINDOWTEXT, COLOR_INFOBK}) {
    SCOPED_TRACE(index);
    // Compared with the live GetSysColor value rather than a fixed number, so the check holds
    // under whatever colours the system reports.
    EXPECT_EQ(ColorToRGB(clSystemColor | index), GetSysColor(index));
  }
  // Only the low three bytes of an RGB value count.
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);
}

TEST(Color, StringConversions) {
  struct Case {
    TColor color;
    const char16_t* text;
  };
  // Both directions are checked, so the text must be exactly what ColorToString writes: a name
  // where there is one, otherwise $ and eight hex digits. 0xFF000063 looks like a system colour
  // but has no name, so it falls back to hex.
  const Case cases[] = {{clRed, u"clRed"}, {clBtnFace, u"clBtnFace"}, {clNone, u"clNone"},
                        {clDefault, u"clDefault"}, {0x00123456, u"$00123456"}, {TColor(0xFF000063), u"$FF000063"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(UnicodeToUtf8(c.text));
    EXPECT_EQ(ColorToString(c.color), c.text);
    EXPECT_EQ(StringToColor(c.text), c.color);
  }
  // Reading accepts more than writing produces: names in another case, plain decimal and a 0x
  // prefix.
  EXPECT_EQ(StringToColor(u"CLRED"), clRed);
  EXPECT_EQ(StringToColor(u"255"), 255);
  EXPECT_EQ(StringToColor(u"0xFF00"), 0xFF00);
  // Refused are empty text, an unknown name, a prefix without digits, trailing letters, nine hex
  // digits (more than 32 bits hold) and non-ASCII text.
  for (const char16_t* bad : {u"", u"clNothing", u"$", u"12x", u"$123456789", u"红"}) {
    SCOPED_TRACE(UnicodeToUtf8(bad));
    EXPECT_THROW(StringToColor(bad), EConvertError);
  }
}

TEST(Font, SizeAndHeightConvertAt96Dpi) {
  TFont f;
  EXPECT_EQ(f.GetName(), u"MS Sans Serif");
  EXPECT_EQ(f.GetHeight(), -11);
  EXPECT_EQ(f.GetSize(), 8);
  struct Case {
    int size, height;
  };
  // Height is -size * 96 / 72, rounded to nearest: 8 gives 10.67, so -11, and 10 gives 13.33, so
  // -13. Going back, 11 * 72 / 96 = 8.25 rounds to 8 again.
  for (const Case c : {Case{8, -11}, Case{9, -12}, Case{10, -13}, Case{12, -16}, Case{72, -96}, Case{1, -1}}) {
    SCOPED_TRACE(c.size);
    f.SetSize(c.size);
    EXPECT_EQ(f.GetHeight(), c.height);
    EXPECT_EQ(f.GetSize(), c.size);
  }
  // A positive height is a cell height: the size comes out negative.
  f.SetHeight(20);
  // 20 * 72 / 96 = 15, with the sign turned.
  EXPECT_EQ(f.GetSize(), -15);
}

TEST(Font, ChangesRaiseOnChangeAndRebuildTheHandle) {
  TFont f;
  int changes = 0;
  f.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &f);
    ++changes;
  };
  HFONT h1 = f.GetHandle();
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(f.GetHandle(), h1);  // cached
  // Setting the value already held must not count as a change, so the handler stays silent.
  f.SetHeight(f.GetHeight());
  EXPECT_EQ(changes, 0);
  f.SetStyle(TFontStyles{fsBold, fsItalic});
  f.SetHeight(-20);
  f.SetColor(clRed);
  EXPECT_EQ(changes, 3);
  LOGFONTW lf{};
  // The handle is fetched again because the three changes above outdate h1; the LOGFONT read back
  // shows whether the new one was built from the current values.
  ASSERT_NE(GetObjectW(f.GetHandle(), sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);

  TFont g;
  g.Assign(&f);
  EXPECT_EQ(g.GetHeight(), -20);
  EXPECT_EQ(g.GetColor(), clRed);
  EXPECT_TRUE(g.GetStyle().Contains(fsItalic));
  TPen pen;
  EXPECT_THROW(g.Assign(&pen), EConvertError);
}

TEST(PenBrush, ModesStylesAndDefaults) {
  TPen pen;
  EXPECT_EQ(pen.GetColor(), clBlack);
  EXPECT_EQ(pen.GetWidth(), 1);
  EXPECT_EQ(pen.GetStyle(), psSolid);
  EXPECT_EQ(pen.GetMode(), pmCopy);
  // Modes are translated by PenModeToRop2, whereas the styles below match the GDI numbers
  // directly.
  EXPECT_EQ(PenModeToRop2(pmCopy), R2_COPYPEN);
  EXPECT_EQ(PenModeToRop2(pmXor), R2_XORPEN);
  EXPECT_EQ(PenModeToRop2(pmNot), R2_NOT);
  EXPECT_EQ(PenModeToRop2(pmNotXor), R2_NOTXORPEN);
  // The pen style numbers are the GDI's.
  EXPECT_EQ(static_cast<int>(psClear), PS_NULL);
  EXPECT_EQ(static_cast<int>(psInsideFrame), PS_INSIDEFRAME);
  EXPECT_NE(pen.GetHandle(), nullptr);

  TBrush brush;
  EXPECT_EQ(brush.GetColor(), clWhite);
  brush.SetStyle(bsClear);
  brush.SetColor(clRed);  // a colour makes a clear brush solid
  EXPECT_EQ(brush.GetStyle(), bsSolid);
  brush.SetStyle(bsDiagCross);
  EXPECT_NE(brush.GetHandle(), nullptr);
}
