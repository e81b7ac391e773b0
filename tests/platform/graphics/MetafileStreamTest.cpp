// Metafiles in streams and files: EMF and placeable WMF, the form-file form,
// and the bytes that are refused.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/classes/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/system/UString.h"

using namespace plat;

namespace {

// The author and description strings matter here: the EMF round trip reads them back. The canvas
// is destroyed on return, which completes the recording.
void RecordBlocks(TMetafile& mf) {
  mf.SetWidth(100);
  mf.SetHeight(50);
  TMetafileCanvas canvas(&mf, nullptr, u"velt", u"blocks");
  canvas.GetBrush()->SetColor(clRed);
  canvas.FillRect(TRect(0, 0, 50, 50));
  canvas.GetBrush()->SetColor(clBlue);
  canvas.FillRect(TRect(50, 0, 100, 50));
}

// Copies the whole stream from its memory, wherever the position stands, and leaves the position
// alone.
std::string Bytes(TMemoryStream& s) { return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize())); }

// Stretches the picture to a fixed 100 x 50 whatever its own size, so the same coordinates hit the
// same block in EMF and WMF alike. It therefore tests colours, not dimensions.
TColor At(TMetafile& mf, int X, int Y) {
  TBitmap bmp;
  bmp.SetSize(100, 50);
  bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
  bmp.GetCanvas()->FillRect(TRect(0, 0, 100, 50));
  bmp.GetCanvas()->StretchDraw(TRect(0, 0, 100, 50), &mf);
  return bmp.GetCanvas()->GetPixel(X, Y);
}

// A placeable header over Windows metafile records.
std::string Placeable(std::int16_t Right, std::int16_t Bottom, std::uint16_t Inch, const std::string& Records,
                      bool GoodSum = true) {
  // The header is 22 bytes: key at 0, box at 6 to 13, units per inch at 14, checksum at 20. Left
  // and top at 6 and 8 stay zero, so Right and Bottom are also the box's width and height.
  std::string h(22, '\0');
  const std::uint32_t key = 0x9AC6CDD7;
  std::memcpy(&h[0], &key, 4);
  std::memcpy(&h[10], &Right, 2);
  std::memcpy(&h[12], &Bottom, 2);
  std::memcpy(&h[14], &Inch, 2);
  // The checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19, so the fields must
  // be filled in first.
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) {
    std::uint16_t w;
    std::memcpy(&w, &h[size_t(2 * i)], 2);
    sum ^= w;
  }
  // Flipping one bit guarantees a mismatch whatever the sum was.
  if (!GoodSum) sum ^= 1;
  std::memcpy(&h[20], &sum, 2);
  return h + Records;
}

// With Enhanced off, SaveToStream writes a placeable WMF; cutting 22 bytes leaves the bare
// records, ready for a header made by Placeable. Enhanced is switched back on because RefusedBytes
// saves the same metafile as EMF afterwards.
std::string WmfRecordsOf(TMetafile& mf) {
  TMemoryStream s;
  mf.SetEnhanced(false);
  mf.SaveToStream(&s);
  mf.SetEnhanced(true);
  return Bytes(s).substr(22);
}

void Load(TMetafile& mf, const std::string& B) {
  TMemoryStream s;
  s.WriteBuffer(B.data(), Int64(B.size()));
  // Writing leaves the position at the end, and loading starts from the current position.
  s.SetPosition(0);
  mf.LoadFromStream(&s);
}

}  // namespace

TEST(MetafileStream, EmfStreamsReadBackEqual) {
  TMetafile mf;
  RecordBlocks(mf);
  TMemoryStream s;
  mf.SaveToStream(&s);
  TMetafile back;
  s.SetPosition(0);
  EXPECT_TRUE(TMetafile::TestEMF(&s));
  // TestEMF has to put the position back, or the load that follows would start in the middle of
  // the data.
  EXPECT_EQ(s.GetPosition(), 0);
  back.LoadFromStream(&s);
  EXPECT_TRUE(back.GetEnhanced());
  EXPECT_EQ(back.GetInch(), 0);
  EXPECT_EQ(back.GetMMWidth(), mf.GetMMWidth());
  EXPECT_EQ(back.GetCreatedBy(), u"velt");
  EXPECT_EQ(back.GetDescription(), u"blocks");
  TMemoryStream again;
  back.SaveToStream(&again);
  EXPECT_EQ(Bytes(again), Bytes(s));
  EXPECT_EQ(At(back, 25, 25), clRed);
  EXPECT_EQ(At(back, 75, 25), clBlue);
}

TEST(MetafileStream, PlaceableWindowsMetafiles) {
  TMetafile mf;
  RecordBlocks(mf);
  const std::string records = WmfRecordsOf(mf);
  TMetafile wmf;
  Load(wmf, Placeable(100, 50, 96, records));
  EXPECT_FALSE(wmf.GetEnhanced());
  EXPECT_EQ(wmf.GetInch(), 96);
  EXPECT_EQ(wmf.GetWidth(), 100);
  EXPECT_EQ(At(wmf, 25, 25), clRed);
  EXPECT_EQ(At(wmf, 75, 25), clBlue);
  // Inch 0 reads as 96, stays 0, and is written as 96.
  TMetafile zero;
  Load(zero, Placeable(100, 50, 0, records));
  EXPECT_EQ(zero.GetInch(), 0);
  // 100 units at the assumed 96 per inch are 100 * 2540 / 96 = 2645.8, rounded to 2646 hundredths
  // of a millimetre.
  EXPECT_EQ(zero.GetMMWidth(), 2646);
  TMemoryStream out;
  zero.SaveToStream(&out);
  std::uint16_t inch;
  // Offset 14 is the units-per-inch field of the placeable header.
  std::memcpy(&inch, Bytes(out).data() + 14, 2);
  EXPECT_EQ(inch, 96);
}

TEST(MetafileStream, RefusedBytes) {
  TMetafile mf;
  RecordBlocks(mf);
  const std::string records = WmfRecordsOf(mf);
  TMemoryStream emf;
  mf.SaveToStream(&emf);
  const std::string emfBytes = Bytes(emf);
  struct Case {
    const char* Name;
    std::string Bytes;
    // Tells the two failures apart: EReadError when a recognised EMF claims more bytes than the
    // stream holds, EInvalidGraphic when the data is not accepted as a metafile.
    bool ReadError;
  } cases[] = {
      {"checksum", Placeable(100, 50, 96, records, false), false},
      {"shorter than the header", Placeable(100, 50, 96, "").substr(0, 21), false},
      {"empty", "", false},
      {"no records", Placeable(100, 50, 96, ""), false},
      {"EMF size past the bytes", emfBytes.substr(0, emfBytes.size() - 8), true},
      {"EMF of 100 bytes is no EMF", emfBytes.substr(0, 100), false},
  };
  for (const Case& c : cases) {
    TMetafile x;
    // x starts with a picture, so the check after the throw can show that a failed load did not
    // discard it.
    RecordBlocks(x);
    if (c.ReadError)
      EXPECT_THROW(Load(x, c.Bytes), EReadError) << c.Name;
    else
      EXPECT_THROW(Load(x, c.Bytes), EInvalidGraphic) << c.Name;
    EXPECT_FALSE(x.GetEmpty()) << c.Name << ": the picture stays";
  }
  // A box beyond 16 bits cannot be written.
  TMetafile big;
  RecordBlocks(big);
  // Ten metres, in 0.01 mm; at 96 per inch that is about 37795 units, above the 32767 a signed
  // 16-bit box can hold.
  big.SetMMWidth(1000000);
  big.SetEnhanced(false);
  TMemoryStream s;
  EXPECT_THROW(big.SaveToStream(&s), EInvalidGraphicOperation);
}

TEST(MetafileStream, FilesAndTheFormFileForm) {
  TMetafile mf;
  RecordBlocks(mf);
  // The process id keeps parallel runs from sharing a file. The capital extension also shows that
  // the format is chosen without regard to case.
  const std::string file = (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_blocks.WMF")).string();
  mf.SaveToFile(Utf8ToUnicode(file));
  // The extension decides the format for this one save; the metafile's own setting must not
  // change.
  EXPECT_TRUE(mf.GetEnhanced());
  TMetafile fromFile;
  fromFile.LoadFromFile(Utf8ToUnicode(file));
  EXPECT_FALSE(fromFile.GetEnhanced()) << "a placeable WMF was written";
  std::remove(file.c_str());

  TMemoryStream form;
  mf.WriteData(&form);
  EXPECT_EQ(form.GetPosition(), form.GetSize());
  std::int32_t length;
  std::memcpy(&length, form.GetMemory(), 4);
  // The leading length counts its own four bytes, hence equality with the full stream size.
  EXPECT_EQ(length, form.GetSize());
  form.SetPosition(0);
  TMetafile back;
  back.ReadData(&form);
  EXPECT_EQ(At(back, 75, 25), clBlue);
  TMemoryStream four;
  // A length of 4 covers just the length field, meaning no picture, so ReadData must clear the one
  // back still holds from the previous read.
  four.WriteValue<std::int32_t>(4);
  four.SetPosition(0);
  back.ReadData(&four);
  EXPECT_TRUE(back.GetEmpty());
}
