// The blob viewer over an in-memory data set: its content tests at their
// size limits, SaveField's conversions by content and target name, the save
// command's extensions, a graphic field refusing a JPEG, hiding on close and
// the global cleared on destroy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <fstream>

#include "controls/ViewBlobForm.h"
#include "gif/GIFImage.h"
#include "platform/db/MemDataSet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;
using namespace velt;

namespace {

// Rewinds and reads the whole stream, so the caller's position is lost and ends at the end. An
// empty stream skips the read and gives an empty string.
std::string Bytes(TStream* s) {
  std::string r(static_cast<std::size_t>(s->GetSize()), '\0');
  s->SetPosition(0);
  if (!r.empty()) s->ReadBuffer(r.data(), Int64(r.size()));
  return r;
}

// A file that can't be opened gives an empty string, just like an empty file. Where that
// difference matters, the tests look at the state of an ifstream instead.
std::string ReadAll(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Pictures of each kind, made from one small bitmap.
struct Samples {
  std::string bmp, jpeg, gif;
  // Runs as part of building the fixture object, before SetUp, so it must not come to need
  // anything SetUp prepares. The three encoders get the same red 8 x 6 bitmap, and separate
  // streams keep their output apart.
  Samples() {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(8, 6);
    b.GetCanvas()->GetBrush()->SetColor(clRed);
    b.GetCanvas()->FillRect(Rect(0, 0, 8, 6));
    TMemoryStream s1, s2, s3;
    b.SaveToStream(&s1);
    bmp = Bytes(&s1);
    TJPEGImage j;
    j.Assign(&b);
    j.SaveToStream(&s2);
    jpeg = Bytes(&s2);
    TGIFImage g;
    g.Assign(&b);
    g.SaveToStream(&s3);
    gif = Bytes(&s3);
  }
};

// One posted record with a memo, a graphic and a blob field, and a viewer on a shown form. The
// form owns the data set and the viewer, so the raw pointers here are not freed one by one.
class ViewBlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearDialogAnswers();
    ClearMessageBoxCalls();
    owner = new TForm(nullptr);
    owner->SetBounds(0, 0, 300, 200);
    owner->Show();
    data = new TMemDataSet(owner);
    data->AddFieldDef(u"Memo", ftMemo);
    data->AddFieldDef(u"Pic", ftGraphic);
    data->AddFieldDef(u"Data", ftBlob);
    data->Open();
    // Posts one empty record, because Put edits the current record and needs one to exist.
    data->Append();
    data->Post();
    viewer = new TfrmViewBlob(owner);
    // The global is set by hand here; the last test relies on it to see the viewer's destructor
    // clear it.
    frmViewBlob = viewer;
    // The process id keeps test processes that run side by side from touching each other's files.
    // TearDown removes by this prefix, so a test must build its file names from it.
    dir = "/tmp/velt_blob_" + std::to_string(getpid()) + "_";
  }
  void TearDown() override {
    // Frees the data set and the viewer through ownership. A test that deletes the viewer itself
    // relies on the form having dropped it from its list by now.
    delete owner;
    ClearDialogAnswers();
    // With -f, a pattern that matches no file still ends with 0, so tests that write nothing pass.
    // Another result means files were left behind.
    if (std::system(("rm -f " + dir + "*").c_str()) != 0) ADD_FAILURE() << "cleanup";
  }
  // The cast is unchecked, so the field must be a blob field. The bytes go over as a range, which
  // keeps embedded zeros, and the Post brings the data set back to browsing.
  void Put(const UnicodeString& field, const std::string& bytes) {
    data->Edit();
    static_cast<TBlobField*>(data->FieldByName(field))->SetBytes(std::vector<BYTE>(bytes.begin(), bytes.end()));
    data->Post();
  }
  TForm* owner = nullptr;
  TMemDataSet* data = nullptr;
  TfrmViewBlob* viewer = nullptr;
  std::string dir;
  Samples pics;
};

// The size limits are tested in pairs: the largest length refused and the next one accepted, such
// as 14 and 15 bytes for a bitmap or 100 and 101 for an EMF.
TEST(ViewBlobContent, TestsHoldAtTheirSizeLimits) {
  struct Case {
    const char* what;
    std::string bytes;
    bool (*test)(TStream*);
    bool expected;
  };
  std::string wmf(22, '\0');
  const unsigned char key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
  std::memcpy(wmf.data(), key, 4);
  wmf[6] = 7;  // a box value, so the checksum is not trivially 0
  std::uint16_t sum = 0;
  // XORs the first ten little-endian words. Here they are 0xCDD7, 0x9AC6, 0, 7 and zeros, which
  // gives 0x5716, stored as 0x16 in byte 20 and 0x57 in byte 21. The uint8_t casts stop a negative
  // char from filling the high byte.
  for (int i = 0; i < 10; ++i) sum ^= std::uint16_t(std::uint8_t(wmf[2 * i]) | std::uint8_t(wmf[2 * i + 1]) << 8);
  wmf[20] = char(sum & 0xFF);
  wmf[21] = char(sum >> 8);
  std::string emf(100, '\0');
  emf[0] = 1;
  std::memcpy(emf.data() + 40, " EMF", 4);
  std::vector<Case> cases = {
      {"bitmap of 14 bytes", "BM" + std::string(12, '\0'), IsBitmap, false},
      {"bitmap of 15 bytes", "BM" + std::string(13, '\0'), IsBitmap, true},
      {"not a bitmap", "MB" + std::string(13, '\0'), IsBitmap, false},
      {"jpeg of 2 bytes", "\xFF\xD8", IsJpegImage, false},
      {"jpeg of 3 bytes", "\xFF\xD8\xFF", IsJpegImage, true},
      {"gif of 12 bytes", "GIF" + std::string(9, '\0'), IsGifImage, false},
      {"gif of 13 bytes, lower case", "gif" + std::string(10, '\0'), IsGifImage, true},
      {"emf of 100 bytes", emf, IsEmfImage, false},
      {"emf of 101 bytes", emf + '\0', IsEmfImage, true},
      {"wmf of 22 bytes", wmf, IsWmfImage, false},
      {"wmf of 23 bytes", wmf + '\0', IsWmfImage, true},
      {"wmf with a wrong checksum", wmf.substr(0, 20) + "\x01\x01\x00", IsWmfImage, false},
      {"empty", "", IsBitmap, false},
  };
  for (auto& c : cases) {
    TMemoryStream s;
    if (!c.bytes.empty()) s.WriteBuffer(c.bytes.data(), Int64(c.bytes.size()));
    // Starting at byte 1 shows that the bitmap, JPEG and GIF tests look from the start of the
    // stream and leave it rewound: the check below expects position 0.
    s.SetPosition(c.bytes.empty() ? 0 : 1);
    bool emfOrWmf = c.test == IsEmfImage || c.test == IsWmfImage;
    // The metafile tests read from where the stream stands, so they have to start at the header.
    if (emfOrWmf) s.SetPosition(0);
    EXPECT_EQ(c.test(&s), c.expected) << c.what;
    EXPECT_EQ(s.GetPosition(), 0) << c.what;
  }
  // EMF and WMF look from the current position and leave it there.
  TMemoryStream s;
  // Two foreign bytes, then 101 bytes of EMF. From position 2 the content is just long enough, so
  // the test has to measure what is left from there.
  s.WriteBuffer("xx", 2);
  s.WriteBuffer(emf.data(), 100);
  s.WriteBuffer("\0", 1);
  s.SetPosition(2);
  EXPECT_TRUE(IsEmfImage(&s));
  EXPECT_EQ(s.GetPosition(), 2);
}

TEST_F(ViewBlobTest, ParadoxGraphicHeaderMustCountItsContent) {
  auto* f = data->FieldByName(u"Data");
  std::string body = pics.bmp;
  // The explicit length 4 is needed because the literal holds zero bytes. The size of the content
  // follows as four more bytes, which makes a header of 8.
  std::string head = std::string("\x01\x00\x00\x01", 4);
  std::uint32_t n = std::uint32_t(body.size());
  head.append(reinterpret_cast<const char*>(&n), 4);
  Put(u"Data", head + body);
  EXPECT_TRUE(IsParadoxGraphic(f));
  // One byte more than the header counts is enough to be refused.
  Put(u"Data", head + body + "x");
  EXPECT_FALSE(IsParadoxGraphic(f)) << "size field disagrees";
  // Seven bytes, one short of the header, so there is no complete size field to read.
  Put(u"Data", head.substr(0, 7));
  EXPECT_FALSE(IsParadoxGraphic(f));
  EXPECT_FALSE(IsParadoxGraphic(data->FieldByName(u"Memo"))) << "a memo is a blob, but holds no header here";
}

TEST_F(ViewBlobTest, SaveFieldConvertsByContentAndTargetName) {
  struct Case {
    const char* what;
    std::string content;
    const char* name;
    std::string expectStart;  // empty: the raw bytes
  };
  // Both sides must be known for a conversion: unknown content under .jpg and a bitmap under .txt
  // are both written as they are.
  std::vector<Case> cases = {
      {"gif as gif", pics.gif, "a.gif", "GIF"},
      {"gif as bmp", pics.gif, "b.bmp", "BM"},
      {"jpeg as bmp", pics.jpeg, "c.bmp", "BM"},
      {"jpeg as jpg", pics.jpeg, "d.JPG", "\xFF\xD8"},
      {"bitmap as gif", pics.bmp, "e.gif", "GIF"},
      {"bitmap as jpeg", pics.bmp, "f.jpeg", "\xFF\xD8"},
      {"unknown as jpg", "hello, not a picture", "g.jpg", ""},
      {"bitmap as txt", pics.bmp, "h.txt", ""},
  };
  auto* field = data->FieldByName(u"Data");
  for (auto& c : cases) {
    Put(u"Data", c.content);
    std::string file = dir + c.name;
    viewer->SaveField(field, Utf8ToUnicode(file));
    std::string out = ReadAll(file);
    if (c.expectStart.empty())
      EXPECT_EQ(out, c.content) << c.what;
    else
      EXPECT_EQ(out.substr(0, c.expectStart.size()), c.expectStart) << c.what;
  }
  // A metafile saved to a file of its own kind keeps its bytes.
  std::string emf(300, '\x05');
  emf[0] = 1;
  emf[1] = emf[2] = emf[3] = 0;
  std::memcpy(emf.data() + 40, " EMF", 4);
  std::string wmf(64, '\x07');
  const unsigned char key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
  std::memcpy(wmf.data(), key, 4);
  std::uint16_t sum = 0;
  // The checksum covers the filler too: the eight words of 0x0707 cancel out in pairs, which
  // leaves 0xCDD7 ^ 0x9AC6 = 0x5711.
  for (int i = 0; i < 10; ++i) sum ^= std::uint16_t(std::uint8_t(wmf[2 * i]) | std::uint8_t(wmf[2 * i + 1]) << 8);
  wmf[20] = char(sum & 0xFF);
  wmf[21] = char(sum >> 8);
  for (const auto& [content, name] : {std::pair{emf, "m.emf"}, std::pair{wmf, "m.WMF"}}) {
    Put(u"Data", content);
    viewer->SaveField(field, Utf8ToUnicode(dir + name));
    EXPECT_EQ(ReadAll(dir + name), content) << name;
  }
  // An empty blob saved as .gif is the raw (empty) save.
  Put(u"Data", "");
  viewer->SaveField(field, Utf8ToUnicode(dir + "empty.gif"));
  // Opening at the end makes tellg the file size, and good() tells a file of 0 bytes from one that
  // was not written.
  std::ifstream f(dir + "empty.gif", std::ios::binary | std::ios::ate);
  ASSERT_TRUE(f.good());
  EXPECT_EQ(f.tellg(), 0);
  // Not a blob: nothing happens.
  viewer->SaveField(nullptr, Utf8ToUnicode(dir + "none.bmp"));
  EXPECT_FALSE(std::ifstream(dir + "none.bmp").good());
}

TEST_F(ViewBlobTest, PicturesBecomeMetafilesAndMetafilesPictures) {
  auto* field = data->FieldByName(u"Data");
  // A red bitmap saved as either metafile form is drawn into one: it reads
  // back as a metafile that draws the bitmap's pixels.
  Put(u"Data", pics.bmp);
  for (const char* name : {"red.emf", "red.wmf"}) {
    viewer->SaveField(field, Utf8ToUnicode(dir + name));
    TMetafile mf;
    mf.LoadFromFile(Utf8ToUnicode(dir + name));
    // The extension picks the form: .emf gives an enhanced metafile, .wmf an old-style one.
    EXPECT_EQ(mf.GetEnhanced(), std::string(name) == "red.emf") << name;
    TBitmap back;
    back.SetSize(8, 6);
    // Stretching to the full 8 x 6 makes the checked pixel independent of the size the metafile
    // reports.
    back.GetCanvas()->StretchDraw(Rect(0, 0, 8, 6), &mf);
    EXPECT_EQ(back.GetCanvas()->GetPixel(4, 3), clRed) << name;
  }
  // A metafile (recorded shapes, no bitmap in it) saved as a picture is
  // drawn at its own size.
  TMetafile shapes;
  shapes.SetWidth(20);
  shapes.SetHeight(10);
  {
    // The recording reaches the metafile when its canvas is destroyed, so this scope must close
    // before shapes is saved.
    TMetafileCanvas canvas(&shapes, nullptr);
    canvas.GetBrush()->SetColor(clBlue);
    // Fills the left half; the right half stays unpainted and has to come out white below.
    canvas.FillRect(Rect(0, 0, 10, 10));
  }
  TMemoryStream emf;
  shapes.SaveToStream(&emf);
  Put(u"Data", Bytes(&emf));
  viewer->SaveField(field, Utf8ToUnicode(dir + "shapes.bmp"));
  viewer->SaveField(field, Utf8ToUnicode(dir + "shapes.gif"));
  TBitmap bmp;
  bmp.LoadFromFile(Utf8ToUnicode(dir + "shapes.bmp"));
  TGIFImage gif;
  gif.LoadFromFile(Utf8ToUnicode(dir + "shapes.gif"));
  for (TGraphic* g : {static_cast<TGraphic*>(&bmp), static_cast<TGraphic*>(&gif)}) {
    EXPECT_EQ(g->GetWidth(), 20);
    EXPECT_EQ(g->GetHeight(), 10);
    TBitmap b;
    b.SetSize(20, 10);
    // Drawing both kinds onto a plain bitmap lets one pair of pixel checks serve the BMP and the
    // GIF.
    b.GetCanvas()->Draw(0, 0, g);
    EXPECT_EQ(b.GetCanvas()->GetPixel(5, 5), clBlue);
    EXPECT_EQ(b.GetCanvas()->GetPixel(15, 5), clWhite);
  }
}

TEST_F(ViewBlobTest, SaveCommandAppendsTheFilterExtensionOnlyToOtherNames) {
  Put(u"Data", pics.bmp);
  viewer->SetField(data->FieldByName(u"Data"));
  // The answer has to be queued before the click, because the dialog takes it from the queue while
  // the click is being handled.
  auto save = [&](const std::string& name, int filter) {
    DialogAnswer a;
    a.Kind = DialogKind::Save;
    a.Files = {Utf8ToUnicode(dir + name)};
    a.FilterIndex = filter;
    PushDialogAnswer(a);
    viewer->menSImgClick(viewer);
  };
  save("pic", 3);
  EXPECT_EQ(ReadAll(dir + "pic.bmp").substr(0, 2), "BM");
  // The same filter as before, yet the name's own extension decides the format, in upper case too.
  save("pic.JPG", 3);
  EXPECT_EQ(ReadAll(dir + "pic.JPG").substr(0, 2), "\xFF\xD8") << "nothing appended";
  ClearMessageBoxCalls();
  save("pic.emf", 5);
  EXPECT_FALSE(std::ifstream(dir + "pic.emf.emf").good()) << "no second extension";
  // A picture saved as a metafile is drawn into one.
  EXPECT_TRUE(MessageBoxCalls().empty());
  const std::string emf = ReadAll(dir + "pic.emf");
  // Guards the reads below: substr throws when its start lies beyond the end.
  ASSERT_GT(emf.size(), 44u);
  EXPECT_EQ(emf[0], '\x01');
  EXPECT_EQ(emf.substr(40, 4), " EMF");
}

TEST_F(ViewBlobTest, GraphicFieldRefusesAJpegFileAndTakesABitmap) {
  // The caption becomes the field's name in the error message checked below.
  viewer->SetCaption(u"Photo");
  viewer->SetField(data->FieldByName(u"Pic"));
  std::string jpg = dir + "in.jpg", bmp = dir + "in.bmp";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // viewer opens it.
  std::ofstream(jpg, std::ios::binary) << pics.jpeg;
  std::ofstream(bmp, std::ios::binary) << pics.bmp;
  DialogAnswer a;
  a.Kind = DialogKind::Open;
  a.Files = {Utf8ToUnicode(jpg)};
  PushDialogAnswer(a);
  viewer->menLoadImageClick(viewer);
  ASSERT_EQ(MessageBoxCalls().size(), 1u);
  EXPECT_EQ(MessageBoxCalls()[0].text, u"Invalid format type for Photo");
  EXPECT_EQ(MessageBoxCalls()[0].caption, u"提示");
  EXPECT_EQ(MessageBoxCalls()[0].flags, 0x40u);
  // A refused file leaves the field empty.
  EXPECT_EQ(static_cast<TBlobField*>(data->FieldByName(u"Pic"))->GetBlobSize(), 0);
  a.Files = {Utf8ToUnicode(bmp)};
  PushDialogAnswer(a);
  viewer->menLoadImageClick(viewer);
  auto got = static_cast<TBlobField*>(data->FieldByName(u"Pic"))->GetBytes();
  EXPECT_EQ(std::string(got.begin(), got.end()), pics.bmp);
  // Loading must post the edit it starts; otherwise the data set would stay in edit state.
  EXPECT_EQ(data->GetState(), dsBrowse);
}

TEST_F(ViewBlobTest, ClosingHidesAndDestroyingClearsTheGlobal) {
  EXPECT_FALSE(viewer->Image1->GetVisible());
  EXPECT_EQ(viewer->menLImg->GetCaption(), u"从文件装载(&L)...");
  EXPECT_EQ(viewer->menSaveImage->GetCaption(), u"保存到文件(&S)...");
  EXPECT_EQ(viewer->GetWidth(), 285);
  viewer->Show();
  viewer->Close();
  EXPECT_FALSE(viewer->GetVisible());
  EXPECT_EQ(frmViewBlob, viewer) << "hidden, not freed";
  // The memo surface shows the bound memo field's text.
  data->Edit();
  data->FieldByName(u"Memo")->SetAsString(u"memo text");
  data->Post();
  auto* src = new TDataSource(owner);
  src->SetDataSet(data);
  viewer->DBMemo1->SetDataSource(src);
  viewer->DBMemo1->SetDataField(u"Memo");
  EXPECT_EQ(viewer->DBMemo1->GetText(), u"memo text");
  // Deleted ahead of its owner, so that the cleared global can be checked before TearDown.
  delete viewer;
  EXPECT_EQ(frmViewBlob, nullptr);
  // A viewer needs a windowed owner.
  EXPECT_THROW(TfrmViewBlob v(data), EInvalidOperation);
}

}  // namespace
