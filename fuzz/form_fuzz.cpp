// Feeds arbitrary bytes to the form-file reader, into components with a
// property of every kind, nested children, references, a string list and a
// binary property. A read error is expected; a crash, a sanitizer report, a
// leak or a foreign exception is a fault.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/classes/Classes.h"

namespace {

// Registers a test component with the streaming system, then reads each input twice as a component
// stream: first into a component the reader creates, then into an existing root that owns a child.
// Published properties go through the getters and setters, while the binary data goes through
// DefineProperties. If the second read succeeds, root is written back out, so the writer meets
// whatever values the input left there.
enum TKind { kA, kB, kC };
enum TOption { opOne, opTwo, opThree };
using TOptions = plat::Set<TOption>;

class TFuzzWidget : public plat::TComponent {
 public:
  explicit TFuzzWidget(plat::TComponent* Owner) : plat::TComponent(Owner) {}
  int GetCount() const { return FCount; }
  void SetCount(int v) {
    // Thrown before the assignment, so -1 leaves the old count in place while 0 is accepted. It
    // gives the reader a setter that can fail midway through a component.
    if (v < 0) throw plat::EInvalidOperation(u"negative");
    FCount = v;
  }
  bool GetFlag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TKind GetKind() const { return FKind; }
  void SetKind(TKind v) { FKind = v; }
  TOptions GetOptions() const { return FOptions; }
  void SetOptions(TOptions v) { FOptions = v; }
  double GetRatio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  plat::UnicodeString GetCaption() const { return FCaption; }
  void SetCaption(const plat::UnicodeString& v) { FCaption = v; }
  plat::TStringList* GetLines() { return &FLines; }
  TFuzzWidget* GetLink() const { return FLink; }
  void SetLink(TFuzzWidget* v) {
    // The old target is released before the new one is stored, so only the current link has this
    // widget on its notification list. Null just unlinks.
    if (FLink) FLink->RemoveFreeNotification(this);
    FLink = v;
    if (FLink) FLink->FreeNotification(this);
  }
  void Notification(plat::TComponent* c, plat::TOperation op) override {
    plat::TComponent::Notification(c, op);
    // Clears the link when its target goes away; otherwise FLink would dangle and a later write or
    // SetLink would follow it.
    if (op == plat::opRemove && c == FLink) FLink = nullptr;
  }
  void DefineProperties(plat::TFiler* Filer) override {
    Filer->DefineBinaryProperty(
        u"Data",
        [this](plat::TStream* s) {
          // The stream's size sets the length, so five bytes replace the old contents with five;
          // an empty stream clears them and skips the read.
          FData.resize(static_cast<std::size_t>(s->GetSize()));
          if (!FData.empty()) s->ReadBuffer(FData.data(), s->GetSize());
        },
        [this](plat::TStream* s) { s->WriteBuffer(FData.data(), static_cast<plat::Int64>(FData.size())); },
        !FData.empty());
  }

 private:
  int FCount = 0;
  bool FFlag = false;
  TKind FKind = kA;
  TOptions FOptions;
  double FRatio = 0;
  plat::UnicodeString FCaption;
  plat::TStringList FLines;
  // Not owned: the widget never deletes it.
  TFuzzWidget* FLink = nullptr;
  std::vector<plat::BYTE> FData;
};

void Register() {
  // The static's initialiser runs on the first call only, so later inputs don't register the class
  // again.
  static bool done = [] {
    plat::TPublished<TFuzzWidget>(u"TFuzzWidget")
        .Inherits<plat::TComponent>()
        .Integer(u"Count", &TFuzzWidget::GetCount, &TFuzzWidget::SetCount, 0)
        .Boolean(u"Flag", &TFuzzWidget::GetFlag, &TFuzzWidget::SetFlag, false)
        .Enum(u"Kind", &TFuzzWidget::GetKind, &TFuzzWidget::SetKind, {u"kA", u"kB", u"kC"}, kA)
        .SetOf(u"Options", &TFuzzWidget::GetOptions, &TFuzzWidget::SetOptions, {u"opOne", u"opTwo", u"opThree"},
               TOptions{})
        .Float(u"Ratio", &TFuzzWidget::GetRatio, &TFuzzWidget::SetRatio)
        .String(u"Caption", &TFuzzWidget::GetCaption, &TFuzzWidget::SetCaption)
        .Object(u"Lines", &TFuzzWidget::GetLines)
        .Component(u"Link", &TFuzzWidget::GetLink, &TFuzzWidget::SetLink);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Register();
  plat::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  // Once into a new component, once into an existing one with a part.
  try {
    // The unique_ptr frees the new component before the second read begins.
    std::unique_ptr<plat::TComponent> made(plat::ReadComponentFromStream(&stream, nullptr));
  } catch (const plat::Exception&) {
  }
  TFuzzWidget root(nullptr);
  (new TFuzzWidget(&root))->SetName(u"Part");
  // The first read moved the position, even if it threw, so rewind to offer the same bytes again.
  stream.SetPosition(0);
  try {
    plat::ReadComponentFromStream(&stream, &root);
    // What was read writes back.
    plat::TMemoryStream out;
    plat::WriteComponentToStream(&out, &root);
  } catch (const plat::Exception&) {
  }
  return 0;
}
