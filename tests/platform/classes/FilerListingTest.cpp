// The class listings a library adds at start-up, and a component that
// refuses the bytes of its binary property.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/classes/Filer.h"

using namespace plat;

namespace {

// Listed only through a TClassListing: no instance exists before a form
// names the class.
class TListedGadget : public TComponent {
 public:
  // Made counts constructions and never falls, while Alive drops again in the destructor, so the
  // two together tell "made and freed" apart from "never made".
  explicit TListedGadget(TComponent* Owner) : TComponent(Owner) { ++Made, ++Alive; }
  ~TListedGadget() override { --Alive; }
  int GetSize() const { return FSize; }
  void SetSize(int v) { FSize = v; }
  // Bytes a damaged form may carry: anything but "ok" is refused.
  void DefineProperties(TFiler* Filer) override {
    // The reading callback takes the whole stream by its size. An empty one skips ReadBuffer but
    // is refused too, since no bytes differ from "ok". The last argument keeps the property out of
    // the file while FData is empty.
    Filer->DefineBinaryProperty(
        u"Data",
        [this](TStream* S) {
          std::vector<BYTE> b(static_cast<std::size_t>(S->GetSize()));
          if (!b.empty()) S->ReadBuffer(b.data(), S->GetSize());
          // Thrown before FData is assigned, so refused bytes never reach the object.
          if (b != std::vector<BYTE>{'o', 'k'}) throw EConvertError(u"not a gadget");
          FData = b;
        },
        [this](TStream* S) { S->WriteBuffer(FData.data(), static_cast<Int64>(FData.size())); }, !FData.empty());
  }
  std::vector<BYTE> FData;
  static inline int Made = 0;
  static inline int Alive = 0;

 private:
  int FSize = 1;
};

int gListed = 0;
void ListGadget() {
  ++gListed;
  TPublished<TListedGadget>(u"TListedGadget")
      .Inherits<TComponent>()
      .Integer(u"Size", &TListedGadget::GetSize, &TListedGadget::SetSize, 1);
}
// Built during static initialization from a function pointer, so no test has to register the class
// itself.
const TClassListing GadgetListing(&ListGadget);

std::vector<BYTE> Written(TComponent* Root) {
  TMemoryStream s;
  WriteComponentToStream(&s, Root);
  std::vector<BYTE> r(static_cast<std::size_t>(s.GetSize()));
  std::memcpy(r.data(), s.GetMemory(), r.size());
  return r;
}

// Passing no instance makes the reader create the object from the class name in the bytes; the
// caller owns the result.
TComponent* ReadNew(const std::vector<BYTE>& Bytes) {
  TMemoryStream s;
  s.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  s.SetPosition(0);
  return ReadComponentFromStream(&s, nullptr);
}

// Needs to run before anything else makes a gadget, because Made never goes back to 0.
TEST(FilerListingTest, AListedClassIsFoundBeforeAnyInstanceAndListedOnce) {
  ASSERT_EQ(TListedGadget::Made, 0);
  // The lower-case spelling shows that lookup ignores case, while ClassName keeps the spelling it
  // was listed with.
  const TClassInfo* Info = FindClassInfo(u"tlistedgadget");
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(Info->ClassName, u"TListedGadget");
  ASSERT_NE(Info->FindProperty(u"Size"), nullptr);
  FindClassInfo(u"TListedGadget");
  EXPECT_EQ(gListed, 1);
  // A form naming it makes one.
  TListedGadget Source(nullptr);
  // 7 differs from the declared default 1, so it has to travel through the file to be seen in the
  // copy.
  Source.SetSize(7);
  std::unique_ptr<TComponent> Read(ReadNew(Written(&Source)));
  auto* Gadget = dynamic_cast<TListedGadget*>(Read.get());
  ASSERT_NE(Gadget, nullptr);
  EXPECT_EQ(Gadget->GetSize(), 7);
}

TEST(FilerListingTest, RefusedBinaryDataFailsTheReadNamingTheProperty) {
  TListedGadget Source(nullptr);
  Source.FData = {'o', 'k'};
  std::vector<BYTE> Good = Written(&Source);
  std::unique_ptr<TComponent> Fine(ReadNew(Good));
  EXPECT_EQ(static_cast<TListedGadget*>(Fine.get())->FData, (std::vector<BYTE>{'o', 'k'}));
  // The same file with other bytes in the property.
  std::vector<BYTE> Bad = Good;
  // Overwriting one byte in place keeps the stored length right, so the read fails on the content
  // and not on the format.
  bool Changed = false;
  for (std::size_t i = 0; i + 1 < Bad.size(); ++i)
    if (Bad[i] == 'o' && Bad[i + 1] == 'k') Bad[i] = 'n', Changed = true;
  ASSERT_TRUE(Changed);
  // Source and Fine are still alive here, so the checks below compare against these counts and not
  // against zero.
  const int Before = TListedGadget::Made;
  const int AliveBefore = TListedGadget::Alive;
  try {
    std::unique_ptr<TComponent> Read(ReadNew(Bad));
    ADD_FAILURE() << "read";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find(u"Data"), UnicodeString::npos);
    EXPECT_NE(e.Message().find(u"not a gadget"), UnicodeString::npos);
  }
  EXPECT_EQ(TListedGadget::Made, Before + 1) << "one made";
  EXPECT_EQ(TListedGadget::Alive, AliveBefore) << "and freed again by the reader";
}

}  // namespace
