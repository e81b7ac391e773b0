// The expression evaluator in a form file: its published properties come
// back into a fresh form as they were written, and an evaluator left at its
// defaults writes none of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FatExp.h"
#include "platform/classes/Filer.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Forms.h"

namespace {

using plat::UnicodeString;
using velt::TFatExpression;

std::string FormText(const UnicodeString& S) { return plat::UnicodeToUtf8(S); }

class FatExpFormFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::HeadlessHost::Use();
    plat::ResetWindowSystem();
  }
  void TearDown() override { plat::ResetWindowSystem(); }

  static std::unique_ptr<plat::TForm> NewForm() {
    auto F = std::make_unique<plat::TForm>(nullptr);
    F->SetName(u"CalcForm");
    return F;
  }
  static TFatExpression* AddEvaluator(plat::TForm* F, const char16_t* Name) {
    auto* E = new TFatExpression(F);
    E->SetName(Name);
    return E;
  }
  static std::vector<plat::BYTE> Write(plat::TComponent* Root) {
    plat::TMemoryStream S;
    plat::WriteComponentToStream(&S, Root);
    std::vector<plat::BYTE> R(static_cast<std::size_t>(S.GetSize()));
    std::memcpy(R.data(), S.GetMemory(), R.size());
    return R;
  }
  static void Read(const std::vector<plat::BYTE>& Bytes, plat::TComponent* Root) {
    plat::TMemoryStream S;
    S.WriteBuffer(Bytes.data(), static_cast<plat::Int64>(Bytes.size()));
    S.SetPosition(0);
    plat::ReadComponentFromStream(&S, Root);
  }
  static TFatExpression* Find(plat::TForm* F, const char16_t* Name) {
    return dynamic_cast<TFatExpression*>(F->FindComponent(Name));
  }
};

TEST_F(FatExpFormFileTest, EveryPublishedPropertyComesBackIntoAFreshForm) {
  auto Source = NewForm();
  TFatExpression* E = AddEvaluator(Source.get(), u"Calc");
  // Only the first "%" is replaced when the text is set; the second stays
  // as written, and reading the form must not replace it.
  E->SetText("10%+5%");
  ASSERT_EQ(E->GetText(), "10/100+5%");
  E->SetEvaluateOrder(velt::eoEventFirst);
  E->GetFunctions()->Add(u"area(w, h)=w*h");
  E->GetFunctions()->Add(u"half(x)=x/2");
  TFatExpression* Plain = AddEvaluator(Source.get(), u"Plain");

  // Every published property of the one is off its declared default, none
  // of the other's (but the banner, which has none).
  std::vector<std::string> Names;
  for (const plat::TPropInfo* P : plat::GetPropList(E)) {
    Names.push_back(FormText(P->Name));
    if (P->Kind == plat::pkObject) continue;
    if (P->Name == u"Name" || P->Name == u"Tag") continue;
    EXPECT_TRUE(P->IsStored(E)) << FormText(P->Name);
    EXPECT_EQ(P->IsStored(Plain), P->Name == u"Info") << FormText(P->Name);
  }
  for (const char* Want : {"Info", "Text", "EvaluateOrder", "Functions"})
    EXPECT_TRUE(std::find(Names.begin(), Names.end(), Want) != Names.end()) << Want;

  const std::vector<plat::BYTE> File = Write(Source.get());
  auto Copy = NewForm();
  ASSERT_NO_THROW(Read(File, Copy.get()));
  TFatExpression* C = Find(Copy.get(), u"Calc");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetOwner(), Copy.get());
  EXPECT_EQ(C->GetText(), "10/100+5%");
  EXPECT_EQ(C->GetEvaluateOrder(), velt::eoEventFirst);
  EXPECT_EQ(FormText(C->GetFunctions()->GetText()), FormText(E->GetFunctions()->GetText()));
  EXPECT_EQ(C->GetInfo(), E->GetInfo());
  for (const plat::TPropInfo* P : plat::GetPropList(E)) {
    if (P->Kind == plat::pkString) {
      EXPECT_EQ(FormText(P->GetString(C)), FormText(P->GetString(E))) << FormText(P->Name);
    }
  }

  TFatExpression* D = Find(Copy.get(), u"Plain");
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->GetText(), "");
  EXPECT_EQ(D->GetEvaluateOrder(), velt::eoInternalFirst);
  EXPECT_EQ(D->GetFunctions()->GetCount(), 0);

  // The copy writes the same file again.
  EXPECT_TRUE(Write(Copy.get()) == File);
  // The functions read back are the ones that calculate.
  C->SetEvaluateOrder(velt::eoInternalFirst);
  C->SetText("area(3, 4) + half(5)");
  EXPECT_DOUBLE_EQ(C->GetValue().AsDouble(), 14.5);
}

}  // namespace

namespace {

// Every prefix of a form file and every byte of it changed: the reader reads
// the form or raises one of the library's exceptions, and the evaluators it
// made are freed with the form.
TEST_F(FatExpFormFileTest, ATruncatedOrDamagedFormFileRaisesOrReads) {
  auto Source = NewForm();
  TFatExpression* E = AddEvaluator(Source.get(), u"Calc");
  E->SetText("area(3, 4) + 1");
  E->SetEvaluateOrder(velt::eoEventFirst);
  E->GetFunctions()->Add(u"area(w, h)=w*h");
  const std::vector<plat::BYTE> File = Write(Source.get());
  auto TryRead = [](const std::vector<plat::BYTE>& Bytes) {
    auto Copy = NewForm();
    try {
      Read(Bytes, Copy.get());
    } catch (const plat::Exception&) {
    }
    // What was read of an evaluator still calculates or refuses cleanly.
    if (TFatExpression* C = Find(Copy.get(), u"Calc")) {
      try {
        (void)C->GetValue();
      } catch (const plat::Exception&) {
      }
    }
  };
  for (std::size_t Len = 0; Len < File.size(); ++Len)
    TryRead(std::vector<plat::BYTE>(File.begin(), File.begin() + static_cast<std::ptrdiff_t>(Len)));
  for (std::size_t At = 0; At < File.size(); ++At)
    for (plat::BYTE Value : {plat::BYTE(0), plat::BYTE(0x7f), plat::BYTE(0xff)}) {
      std::vector<plat::BYTE> Bytes = File;
      Bytes[At] = Value;
      TryRead(Bytes);
    }
}

}  // namespace
