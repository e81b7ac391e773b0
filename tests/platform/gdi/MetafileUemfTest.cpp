// Enhanced metafiles another library writes (libuemf, at test time) load and
// draw here: its header, objects, shapes, text, clip and palette.

#include <gtest/gtest.h>

#ifdef VELT_HAVE_UEMF

#include <unistd.h>
#include <uemf.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace {

// The writer and the test both call this, so the final comparison uses the same entries that went
// into the file.
std::array<U_LOGPLTNTRY, 2> UemfPalette() { return {logpltntry_set(0, 1, 2, 3), logpltntry_set(0, 250, 128, 7)}; }

// Writes a 200 x 100 pixel picture (96 dpi) with libuemf and returns its bytes.
std::vector<BYTE> UemfPicture() {
  // The process id keeps test runs going on at the same time from overwriting each other's file.
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_uemf.emf")).string();
  EMFTRACK* et = nullptr;
  EMFHANDLES* eht = nullptr;
  EXPECT_EQ(emf_start(path.c_str(), 100000, 25000, &et), 0);
  EXPECT_EQ(emf_htable_create(128, 128, &eht), 0);
  // The last argument of 1 makes emf_append free the record once it is stored, so records passed
  // here must not be freed again.
  auto add = [&](char* rec) { EXPECT_EQ(emf_append(reinterpret_cast<U_ENHMETARECORD*>(rec), et, 1), 0); };
  // libuemf takes inclusive edges, so 200 x 100 pixels end at 199, 99. The device is 960 pixels
  // over 254 mm, which is 96 dpi; the frame is in 0.01 mm, and 200 * 2540 / 96 = 5291.67 is cut to
  // 5291.
  add(U_EMRHEADER_set(rectl_set(point32_set(0, 0), point32_set(199, 99)),
                      rectl_set(point32_set(0, 0), point32_set(5291, 2645)), nullptr, 0, nullptr, sizel_set(960, 960),
                      sizel_set(254, 254), 0));
  uint32_t brush = 0, green = 0, font = 0;
  add(createbrushindirect_set(&brush, eht, logbrush_set(U_BS_SOLID, colorref3_set(255, 0, 0), 0)));
  add(selectobject_set(brush, eht));
  add(U_EMRSELECTOBJECT_set(U_NULL_PEN));
  add(U_EMRRECTANGLE_set(rectl_set(point32_set(10, 10), point32_set(59, 39))));
  add(createbrushindirect_set(&green, eht, logbrush_set(U_BS_SOLID, colorref3_set(0, 160, 0), 0)));
  add(selectobject_set(green, eht));
  // The saved state confines the clip to the ellipse. Left in force, 70..110 x 10..40 would cut
  // away the text, which starts at (10, 60).
  add(U_EMRSAVEDC_set());
  add(U_EMRINTERSECTCLIPRECT_set(rectl_set(point32_set(70, 10), point32_set(110, 40))));
  add(U_EMRELLIPSE_set(rectl_set(point32_set(70, 10), point32_set(149, 39))));  // cut at x = 110
  add(U_EMRRESTOREDC_set(-1));
  uint16_t* face = U_Utf8ToUtf16le("Arial", 0, nullptr);
  U_LOGFONT lf = logfont_set(-20, 0, 0, 0, 400, 0, 0, 0, U_DEFAULT_CHARSET, 0, 0, 0, 0, face);
  free(face);
  add(extcreatefontindirectw_set(&font, eht, reinterpret_cast<char*>(&lf), nullptr));
  add(selectobject_set(font, eht));
  add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  add(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 255)));
  size_t chars = 0;
  uint16_t* text = U_Utf8ToUtf16le("Ledger", 0, &chars);
  // Fixed advances make the text's width independent of the font: six letters of 12 units run from
  // x = 10 to 82.
  std::vector<uint32_t> dx(chars, 12);
  char* emrtext = emrtext_set(point32_set(10, 60), U_NUM_STR(chars), 2, text, U_ETO_NONE, rectl_set(point32_set(0, 0), point32_set(-1, -1)), dx.data());
  add(U_EMREXTTEXTOUTW_set(rectl_set(point32_set(10, 60), point32_set(90, 85)), U_GM_COMPATIBLE, 1.0f, 1.0f,
                           reinterpret_cast<PU_EMRTEXT>(emrtext)));
  free(emrtext);
  free(text);
  add(U_EMREOF_set(2, UemfPalette().data(), et));
  // The records stay in memory until emf_finish writes them out, so it has to come before the file
  // is read and before the track is freed.
  EXPECT_EQ(emf_finish(et, eht), 0);
  emf_free(&et);
  emf_htable_free(&eht);
  std::ifstream in(path, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

TEST(MetafileUemf, AnotherLibrarysPictureLoadsAndDraws) {
  const auto bytes = UemfPicture();
  ASSERT_GT(bytes.size(), 100u);
  HENHMETAFILE m = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(m, nullptr);
  // The call with a null buffer only returns the size, which the second call then fills.
  std::vector<BYTE> back(GetEnhMetaFileBits(m, 0, nullptr));
  GetEnhMetaFileBits(m, UINT(back.size()), back.data());
  EXPECT_EQ(back, bytes);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  // The inclusive 5291 and 2645 come back as exclusive edges, one higher.
  EXPECT_EQ(h.rclFrame, RECT(0, 0, 5292, 2646));
  ImageDC dc(200, 100);
  RECT all(0, 0, 200, 100);
  ASSERT_TRUE(PlayEnhMetaFile(dc, m, &all));
  EXPECT_EQ(dc.At(30, 20), kRed);
  EXPECT_EQ(dc.At(58, 38), kRed);
  EXPECT_EQ(dc.At(61, 20), kWhite);
  EXPECT_EQ(dc.At(100, 25), RGB(0, 160, 0));
  // x = 120 lies inside the ellipse's 70..149 but past the clip's edge.
  EXPECT_EQ(dc.At(120, 25), kWhite) << "the ellipse was clipped";
  EXPECT_GT(dc.CountNot(kWhite, {10, 60, 90, 90}), 30) << "the text";
  // The advances end at 82, so ink from x = 95 on would mean they were ignored.
  EXPECT_EQ(dc.CountNot(kWhite, {95, 55, 200, 100}), 0) << "placed by its advances";
  // Its palette.
  ASSERT_EQ(GetEnhMetaFilePaletteEntries(m, 0, nullptr), 2u);
  PALETTEENTRY entries[2];
  ASSERT_EQ(GetEnhMetaFilePaletteEntries(m, 2, entries), 2u);
  EXPECT_EQ(std::memcmp(&entries[1], &UemfPalette()[1], 4), 0) << "the entries as written";
  DeleteEnhMetaFile(m);
}

#endif
