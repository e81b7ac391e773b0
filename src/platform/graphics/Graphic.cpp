/*
 * Keeps a process-wide registry that maps file extensions, clipboard formats and content tests to
 * graphic classes, and implements the picture container that uses it. The loaders of the picture
 * share one path: choose a class from the registry or from the leading bytes, create an empty
 * graphic, let it read the data, then hand it over through SetGraphicOwned. Because the handover
 * comes last, a load that throws leaves the old graphic in place. The picture hooks the OnChange
 * of the graphic it holds, so an edit of that graphic reaches the picture's own listener.
 */
#include "platform/graphics/Graphic.h"

#include <algorithm>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/StreamIO.h"

namespace plat {

// ---------------------------------------------------------------------------
// TGraphic

void TGraphic::SetTransparent(bool Value) {
  if (Value != FTransparent) {
    FTransparent = Value;
    Changed(this);
  }
}

// Setting the flag runs the full change notification, even when the graphic was already modified;
// clearing it is silent.
void TGraphic::SetModified(bool Value) {
  if (Value) Changed(this);
  else FModified = false;
}

void TGraphic::Changed(TObject*) {
  // Set before the handler runs, so a listener already sees GetModified() as true.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* Sender, TProgressStage Stage, BYTE PercentDone, bool RedrawNow, const TRect& R,
                        const UnicodeString& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TGraphic::LoadFromFile(const UnicodeString& FileName) {
  std::unique_ptr<TStream> s = graphics_io::OpenRead(FileName);
  LoadFromStream(s.get());
}

void TGraphic::SaveToFile(const UnicodeString& FileName) {
  std::unique_ptr<TStream> s = graphics_io::Create(FileName);
  SaveToStream(s.get());
}

void TGraphic::LoadFromClipboardFormat(UINT, std::span<const BYTE>) {
  throw EInvalidGraphic(u"Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(UINT&, std::vector<BYTE>&) {
  throw EInvalidGraphic(u"Unsupported clipboard format");
}

// ---------------------------------------------------------------------------
// The registry

namespace {

struct FileFormat {
  UnicodeString Extension;  // lower case, without the dot
  UnicodeString Description;
  TGraphicClass Class;
};

struct ClipFormat {
  UINT Format;
  TGraphicClass Class;
};

// Brings an extension to the form the registry stores: ".JPG" becomes "jpg". One leading dot goes,
// and only A to Z are lowered, so the result does not depend on a locale.
UnicodeString LowerExt(UnicodeString e) {
  if (!e.empty() && e[0] == u'.') e.erase(0, 1);
  for (auto& c : e)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return e;
}

struct ContentTest {
  TPicture::TContentTest Test;
  TGraphicClass Class;
};

// Order matters in these vectors: lookups stop at the first match, and later registrations go in
// at the front. Contents starts empty; LoadFromStream recognises BMP, JPEG and icon data without
// it.
struct Registry {
  std::vector<FileFormat> Files;
  std::vector<ClipFormat> Clips;
  std::vector<ContentTest> Contents;  // newest first
  Registry() {
    Files.push_back({u"jpeg", u"JPEG Image File", TGraphicClass::Of<TJPEGImage>()});
    Files.push_back({u"jpg", u"JPEG Image File", TGraphicClass::Of<TJPEGImage>()});
    Files.push_back({u"ico", u"Icons", TGraphicClass::Of<TIcon>()});
    Files.push_back({u"bmp", u"Bitmaps", TGraphicClass::Of<TBitmap>()});
    Files.push_back({u"emf", u"Enhanced Metafiles", TGraphicClass::Of<TMetafile>()});
    Files.push_back({u"wmf", u"Metafiles", TGraphicClass::Of<TMetafile>()});
    Clips.push_back({CF_BITMAP, TGraphicClass::Of<TBitmap>()});
    Clips.push_back({CF_DIB, TGraphicClass::Of<TBitmap>()});
  }
};

// Built on the first call, so a static initialiser in another unit can already register a class.
Registry& Formats() {
  static Registry r;
  return r;
}

}  // namespace

void TPicture::RegisterFileFormat(const UnicodeString& Extension, const UnicodeString& Description,
                                  const TGraphicClass& GraphicClass) {
  auto& files = Formats().Files;
  UnicodeString ext = LowerExt(Extension);
  // A later registration of the same extension wins.
  std::erase_if(files, [&](const FileFormat& f) { return f.Extension == ext; });
  // The front position also puts the new format ahead of the older ones in GraphicFilter and
  // GraphicExtension.
  files.insert(files.begin(), FileFormat{ext, Description, GraphicClass});
}

void TPicture::RegisterClipboardFormat(UINT Format, const TGraphicClass& GraphicClass) {
  auto& clips = Formats().Clips;
  std::erase_if(clips, [&](const ClipFormat& f) { return f.Format == Format; });
  clips.insert(clips.begin(), ClipFormat{Format, GraphicClass});
}

// Unlike the two registrations above, this removes no earlier entry: the same test registered
// twice is held twice.
void TPicture::RegisterContentTest(const TContentTest& Test, const TGraphicClass& GraphicClass) {
  auto& tests = Formats().Contents;
  tests.insert(tests.begin(), ContentTest{Test, GraphicClass});
}

// Compares the exact type, so entries of derived classes stay registered.
void TPicture::UnregisterGraphicClass(std::type_index GraphicClass) {
  std::erase_if(Formats().Contents, [&](const ContentTest& f) { return f.Class.Type == GraphicClass; });
  std::erase_if(Formats().Files, [&](const FileFormat& f) { return f.Class.Type == GraphicClass; });
  std::erase_if(Formats().Clips, [&](const ClipFormat& f) { return f.Class.Type == GraphicClass; });
}

bool TPicture::SupportsClipboardFormat(UINT Format) {
  for (const auto& c : Formats().Clips)
    if (c.Format == Format) return true;
  return false;
}

// The result points into the registry's vector. Use it at once, since a later registration or
// removal can invalidate it.
const TGraphicClass* TPicture::FindFileFormat(const UnicodeString& Extension) {
  UnicodeString ext = LowerExt(Extension);
  for (const auto& f : Formats().Files)
    if (f.Extension == ext) return &f.Class;
  return nullptr;
}

// One format yields just its own pair, e.g. "Icons (*.ico)|*.ico"; two or more get a combined
// entry in front. With the built-in formats, TJPEGImage gives "All
// (*.jpeg;*.jpg)|*.jpeg;*.jpg|JPEG Image File (*.jpeg)|*.jpeg|JPEG Image File (*.jpg)|*.jpg".
// TGraphic as the argument stands for every class.
UnicodeString TPicture::GraphicFilter(std::type_index GraphicClass) {
  UnicodeString all, parts;
  int n = 0;
  for (const auto& f : Formats().Files) {
    if (GraphicClass != typeid(TGraphic) && f.Class.Type != GraphicClass) continue;
    UnicodeString mask = u"*." + f.Extension;
    if (n++) all += u";";
    all += mask;
    parts += u"|" + f.Description + u" (" + mask + u")|" + mask;
  }
  if (n > 1) return u"All (" + all + u")|" + all + parts;
  // Each part begins with a bar, so the first one is cut off.
  return parts.empty() ? UnicodeString() : parts.substr(1);
}

// Takes the entry nearest the front: with the built-in formats alone, TJPEGImage gives "jpeg", not
// "jpg".
UnicodeString TPicture::GraphicExtension(std::type_index GraphicClass) {
  for (const auto& f : Formats().Files)
    if (GraphicClass == typeid(TGraphic) || f.Class.Type == GraphicClass) return f.Extension;
  return UnicodeString();
}

// ---------------------------------------------------------------------------
// TPicture

namespace {

UnicodeString ExtensionOf(const UnicodeString& fileName) {
  auto dot = fileName.find_last_of(u'.');
  auto sep = fileName.find_last_of(u"/\\");
  // A dot before the last separator belongs to a directory: "a.b/file" has no extension, while
  // "a.b/file.ico" gives "ico".
  if (dot == UnicodeString::npos || (sep != UnicodeString::npos && dot < sep)) return {};
  return fileName.substr(dot + 1);
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Has to follow each replacement of FGraphic, or edits of the new graphic go unnoticed. It
// overwrites a handler the graphic already had.
void TPicture::Hook() {
  if (FGraphic) FGraphic->OnChange = [this](TObject* Sender) { Changed(Sender); };
}

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

// The copy is complete before the old graphic is released, so passing the picture's own graphic
// works too.
void TPicture::SetGraphic(TGraphic* Value) {
  std::unique_ptr<TGraphic> copy;
  if (Value) {
    copy = Value->NewInstance();
    copy->Assign(Value);
  }
  SetGraphicOwned(std::move(copy));
}

// Destroys the former graphic, so pointers obtained from GetGraphic, GetBitmap or GetIcon before
// this call dangle afterwards.
void TPicture::SetGraphicOwned(std::unique_ptr<TGraphic> Value) {
  FGraphic = std::move(Value);
  Hook();
  Changed(this);
}

TBitmap* TPicture::GetBitmap() {
  // The cast also fails on an empty picture, which therefore gets a new bitmap as well.
  if (!dynamic_cast<TBitmap*>(FGraphic.get())) {
    FGraphic = std::make_unique<TBitmap>();
    Hook();
    Changed(this);
  }
  return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::SetBitmap(TBitmap* Value) { SetGraphic(Value); }

TIcon* TPicture::GetIcon() {
  if (!dynamic_cast<TIcon*>(FGraphic.get())) {
    FGraphic = std::make_unique<TIcon>();
    Hook();
    Changed(this);
  }
  return static_cast<TIcon*>(FGraphic.get());
}

int TPicture::GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
int TPicture::GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

void TPicture::LoadFromFile(const UnicodeString& FileName) {
  UnicodeString ext = ExtensionOf(FileName);
  const TGraphicClass* cls = FindFileFormat(ext);
  if (!cls) throw EInvalidGraphic(u"Unknown picture file extension (." + ext + u")");
  std::unique_ptr<TGraphic> g = cls->Create();
  g->LoadFromFile(FileName);
  SetGraphicOwned(std::move(g));
}

void TPicture::SaveToFile(const UnicodeString& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromStream(TStream* Stream) {
  std::int64_t start = graphics_io::Position(Stream);
  std::vector<BYTE> head = graphics_io::ReadSome(Stream, kContentHeadSize);
  // The chosen graphic reads its data from the beginning, so the probed bytes are given back. The
  // saved position need not be 0.
  graphics_io::Seek(Stream, start);
  std::unique_ptr<TGraphic> g;
  // The size checks come first because a short stream yields fewer bytes than asked for. The icon
  // branch accepts a zero word followed by type 1 (icon) or 2 (cursor), both little-endian.
  if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') g = std::make_unique<TBitmap>();
  else if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) g = std::make_unique<TJPEGImage>();
  else if (head.size() >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) && head[3] == 0)
    g = std::make_unique<TIcon>();
  else {
    for (const auto& t : Formats().Contents)
      if (t.Test(head)) {
        g = t.Class.Create();
        break;
      }
    if (!g) throw EInvalidGraphic(u"Unknown picture format");
  }
  // The graphic is not hooked yet, so changes it reports while loading do not reach the picture's
  // OnChange; the handover notifies once.
  g->LoadFromStream(Stream);
  SetGraphicOwned(std::move(g));
}

void TPicture::SaveToStream(TStream* Stream) {
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

void TPicture::LoadFromClipboardFormat(UINT Format, std::span<const BYTE> Data) {
  for (const auto& c : Formats().Clips) {
    if (c.Format != Format) continue;
    std::unique_ptr<TGraphic> g = c.Class.Create();
    g->LoadFromClipboardFormat(Format, Data);
    SetGraphicOwned(std::move(g));
    return;
  }
  throw EInvalidGraphic(u"Unsupported clipboard format");
}

// With no graphic held, Format and Data stay as the caller passed them.
void TPicture::SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data) {
  if (FGraphic) FGraphic->SaveToClipboardFormat(Format, Data);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphicOwned(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(p->GetGraphic());
  } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}

// Lets a graphic take its content from a picture; an empty picture falls through to the base
// class.
void TPicture::AssignTo(TPersistent* Dest) {
  if (auto* g = dynamic_cast<TGraphic*>(Dest); g && FGraphic) {
    g->Assign(FGraphic.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace plat
