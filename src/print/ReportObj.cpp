/*
 * Copies, checks and streams the page margins and band texts of a report. Each section class calls
 * its base's Assign, SaveToStream or LoadFromStream first and then handles its own fields, so a
 * record is the base's bytes followed by the subclass's. The records carry no field tags, so
 * loading must read in exactly the order in which saving writes. Adapters stay with their object:
 * neither copying nor streaming touches them, and they are detached on replacement and
 * destruction.
 */
#include "print/ReportObj.h"

#include "foundation/StreamItems.h"

namespace velt {

using plat::TStream;

TPageMargins::~TPageMargins() {
  if (FMarginsAdapter) FMarginsAdapter->Detach();
}

// The values are copied without Checked, since the source's own margins could only be set through
// it. The adapter is not copied.
void TPageMargins::Assign(plat::TPersistent* Source) {
  auto* m = dynamic_cast<TPageMargins*>(Source);
  if (!m) return plat::TPersistent::Assign(Source);
  FLeft = m->FLeft;
  FTop = m->FTop;
  FRight = m->FRight;
  FBottom = m->FBottom;
}

// Zero is accepted. The setters assign only after this returns, so a rejected value leaves the old
// margin in place.
int TPageMargins::Checked(int Value) {
  if (Value < 0) throw plat::ERangeError(u"A page margin cannot be negative (" + plat::IntToStr(Value) + u" mm)");
  return Value;
}

void TPageMargins::SetMarginsAdapter(std::shared_ptr<IMarginsAdapter> Adapter) {
  // The old adapter is detached while it is still held; a null Adapter therefore just disconnects.
  // Passing the current adapter again detaches and reattaches it.
  if (FMarginsAdapter) FMarginsAdapter->Detach();
  FMarginsAdapter = std::move(Adapter);
  if (FMarginsAdapter) FMarginsAdapter->Attach(this);
}

TSectionParams::TSectionParams() : FFont(std::make_unique<plat::TFont>()) {
  FFont->SetName(u"Arial");
  FFont->SetSize(8);
}

TSectionParams::~TSectionParams() {
  if (FParamsAdapter) FParamsAdapter->Detach();
}

void TSectionParams::Assign(plat::TPersistent* Source) {
  auto* s = dynamic_cast<TSectionParams*>(Source);
  // The exact class must match, also when a subclass calls this. A title assigned to a footer
  // passes the dynamic_cast, as both are sections, but fails here; the static_casts in the
  // subclasses depend on it.
  if (!s || typeid(*s) != typeid(*this)) return plat::TPersistent::Assign(Source);
  FFont->Assign(s->FFont.get());
  FColor = s->FColor;
}

void TSectionParams::SetParamsAdapter(std::shared_ptr<ISectionParams> Adapter) {
  if (FParamsAdapter) FParamsAdapter->Detach();
  FParamsAdapter = std::move(Adapter);
  if (FParamsAdapter) FParamsAdapter->Attach(this);
}

void TSectionParams::SaveToStream(TStream* Stream) {
  Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(FColor));
  SaveFontToStream(FFont.get(), Stream);
}

// The version is ignored because colour and font have one form; it matters only for the texts that
// subclasses read.
void TSectionParams::LoadFromStream(TStream* Stream, int) {
  FColor = static_cast<plat::TColor>(Stream->ReadValue<std::int32_t>());
  LoadBandFont(FFont.get(), Stream);
}

void TSectionParams::LoadBandFont(plat::TFont* Font, TStream* Stream) {
  LoadFontFromStream(Font, Stream);
  // Only the name is replaced, after the whole font item has been read.
  if (Font->GetName() == u"MS Sans Serif") Font->SetName(u"Arial");
}

void TTitleParams::Assign(plat::TPersistent* Source) {
  TSectionParams::Assign(Source);
  // The cast needs no test of its own: the base call has already raised for a null source or
  // another class.
  auto* t = static_cast<TTitleParams*>(Source);
  FAlign = t->FAlign;
  FText = t->FText;
}

void TTitleParams::SaveToStream(TStream* Stream) {
  TSectionParams::SaveToStream(Stream);
  Stream->WriteValue<std::uint8_t>(static_cast<std::uint8_t>(FAlign));
  SaveTextToStream(Stream, FText);
}

void TTitleParams::LoadFromStream(TStream* Stream, int Version) {
  TSectionParams::LoadFromStream(Stream, Version);
  const auto align = Stream->ReadValue<std::uint8_t>();
  // Out-of-range alignments read as the default.
  FAlign = align <= plat::taCenter ? static_cast<plat::TAlignment>(align) : plat::taCenter;
  FText = LoadTextFromStream2(Stream, Version);
}

// The detail font starts out like the band font but is a separate object, so changing one leaves
// the other alone.
TPageHeaderParams::TPageHeaderParams() : FDetailFont(std::make_unique<plat::TFont>()) {
  FDetailFont->SetName(u"Arial");
  FDetailFont->SetSize(8);
}

TPageHeaderParams::~TPageHeaderParams() = default;

void TPageHeaderParams::Assign(plat::TPersistent* Source) {
  TTitleParams::Assign(Source);
  auto* h = static_cast<TPageHeaderParams*>(Source);
  FDetailFont->Assign(h->FDetailFont.get());
  FLeftText = h->FLeftText;
  FMiddleText = h->FMiddleText;
  FRightText = h->FRightText;
}

void TPageHeaderParams::SaveToStream(TStream* Stream) {
  TTitleParams::SaveToStream(Stream);
  // Texts go left, middle, right, whatever the order of the fields in the class.
  SaveTextToStream(Stream, FLeftText);
  SaveTextToStream(Stream, FMiddleText);
  SaveTextToStream(Stream, FRightText);
  SaveFontToStream(FDetailFont.get(), Stream);
}

void TPageHeaderParams::LoadFromStream(TStream* Stream, int Version) {
  TTitleParams::LoadFromStream(Stream, Version);
  FLeftText = LoadTextFromStream2(Stream, Version);
  FMiddleText = LoadTextFromStream2(Stream, Version);
  FRightText = LoadTextFromStream2(Stream, Version);
  // Uses the same loader as the band font, so the renaming applies to the detail font too.
  LoadBandFont(FDetailFont.get(), Stream);
}

void TFooterParams::Assign(plat::TPersistent* Source) {
  TSectionParams::Assign(Source);
  auto* f = static_cast<TFooterParams*>(Source);
  FLeftText = f->FLeftText;
  FMiddleText = f->FMiddleText;
  FRightText = f->FRightText;
}

void TFooterParams::SaveToStream(TStream* Stream) {
  TSectionParams::SaveToStream(Stream);
  SaveTextToStream(Stream, FLeftText);
  SaveTextToStream(Stream, FMiddleText);
  SaveTextToStream(Stream, FRightText);
}

void TFooterParams::LoadFromStream(TStream* Stream, int Version) {
  TSectionParams::LoadFromStream(Stream, Version);
  FLeftText = LoadTextFromStream2(Stream, Version);
  FMiddleText = LoadTextFromStream2(Stream, Version);
  FRightText = LoadTextFromStream2(Stream, Version);
}

}  // namespace velt
