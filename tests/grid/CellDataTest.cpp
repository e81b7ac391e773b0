/*
 * Checks a cell's property store, in which every value read has a default and a separate flag
 * records that the property was set. The flags span two words, 0 to 63 in the first and 64 upwards
 * in the second, and setting a value raises its flag even when the value equals the default. Init
 * clears the flags but leaves the values, so a flag and its value can disagree afterwards. The
 * last test follows the adapter link through the lifetime of the data object.
 */
#include "grid/CellData.h"

#include <gtest/gtest.h>

using namespace velt;

TEST(CellDataTest, AFreshObjectHasNoFlagAndTheTableDefaults) {
  TCellData D;
  // Runs over both words in full, so bits beyond the last defined flag, 65, must be clear too.
  for (int N = 0; N < 128; ++N) EXPECT_FALSE(D.TestSet(static_cast<std::uint8_t>(N))) << N;
  EXPECT_EQ(D.GetBackColor(), 0xFFFFFF);
  EXPECT_EQ(D.GetFontName(), "MS Sans Serif");
  EXPECT_EQ(D.GetFontCharset(), 1);
  EXPECT_FALSE(D.GetThousandSeparators());
  EXPECT_FALSE(D.GetPrintable());
  EXPECT_EQ(D.GetTextRMargin(), 4);
  EXPECT_EQ(D.GetGraphicBMargin(), 2);
  EXPECT_EQ(D.GetDropDownCount(), 0);
}

TEST(CellDataTest, EverySetterSetsItsOwnFlagOnly) {
  // The flags are written as plain numbers, with both sides of the word boundary, 63 and 64, among
  // them.
  struct {
    int Flag;
    void (*Set)(TCellData&);
  } Cases[] = {
      {0, [](TCellData& D) { D.SetAlignment(plat::taCenter); }},
      {2, [](TCellData& D) { D.SetBackColor(0xFFFFFF); }},  // equal to the default: still set
      {7, [](TCellData& D) { D.SetUnderline(true); }},
      {9, [](TCellData& D) { D.SetFontName("Arial"); }},
      {47, [](TCellData& D) { D.SetGraphicHorAlignment(plat::taLeftJustify); }},
      {55, [](TCellData& D) { D.SetHint(u"h"); }},
      {63, [](TCellData& D) { D.SetVerticalTextSpace(2); }},
      {64, [](TCellData& D) { D.SetShowCurrencyLine(true); }},
      {65, [](TCellData& D) { D.SetDropDownCount(9); }},
  };
  for (const auto& C : Cases) {
    TCellData D;
    C.Set(D);
    for (int N = 0; N < 128; ++N) EXPECT_EQ(D.TestSet(static_cast<std::uint8_t>(N)), N == C.Flag) << C.Flag << " " << N;
    if (C.Flag >= 64) {
      EXPECT_EQ(D.GetData(), 0u) << "the second word holds flags 64 and up";
    }
    D.Init();
    EXPECT_FALSE(D.TestSet(static_cast<std::uint8_t>(C.Flag)));
  }
  EXPECT_EQ(CellDataFlag::BackColor, 2);
  EXPECT_EQ(CellDataFlag::DropDownCount, 65);
  EXPECT_EQ(CellDataFlag::Count, 66);
}

TEST(CellDataTest, InitKeepsTheValues) {
  TCellData D;
  D.SetFontSize(14);
  D.Init();
  EXPECT_EQ(D.GetFontSize(), 14);
  EXPECT_EQ(D.GetData(), 0u);
  EXPECT_EQ(D.GetData2(), 0u);
}

TEST(CellDataTest, AdapterIsDetachedAndAttached) {
  struct Probe : plat::TInterfacedObject, ICellDataAdapter {
    TCellData* Data = nullptr;
    int Detached = 0;
    void AttachCellData(TCellData* D) override { Data = D; }
    void DetachCellData() override { ++Detached; }
  };
  auto* A = new Probe;
  // Declared outside the inner block, so the probe outlives D and its counter can still be read.
  ICellDataAdapterRef Keep(A);
  {
    TCellData D;
    D.SetCellDataAdapter(A);
    EXPECT_EQ(A->Data, &D);
  }
  EXPECT_EQ(A->Detached, 1);
}
