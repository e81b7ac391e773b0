// A pick from a cell's drop-down list or calendar typed at once (F2,
// Alt+Down, the moves, Enter, Enter: every key queued before the first is
// handled) while the handlers of the opening, the list, the keys and the
// store pump messages on every call. The keys arrive in order: the cell
// holds the item or day they chose, and every other cell keeps its text.
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "platform/system/DateUtils.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace popup_type_ahead {

enum class TPopup { PickList, Calendar };

class PopupTypeAheadTest : public GridFixture, public ::testing::WithParamInterface<TPopup> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(4, 3);
    for (int R = 0; R < 4; ++R)
      for (int C = 0; C < 3; ++C) Grid->Cells(R, C)->SetText(Origin(R, C));
    TCellInfo* Cell = Grid->Cells(Row, Col);
    if (GetParam() == TPopup::PickList) {
      Cell->SetCellType(ctCombo);
      for (auto I : {u"one", u"two", u"three"}) Cell->GetItems()->Add(I);
      Cell->SetText(u"one");
    } else {
      Cell->SetCellType(ctDate);
      Cell->SetText(u"2026-03-05");
    }
    Option(vgoEditing, true);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }
  static std::u16string Origin(int R, int C) {
    return plat::Utf8ToUnicode("r" + std::to_string(R) + "c" + std::to_string(C));
  }
  static void Press(plat::WORD Vk) {
    plat::InjectKey(Vk, true);
    plat::InjectKey(Vk, false);
  }
  static constexpr int Row = 1, Col = 1;
};

TEST_P(PopupTypeAheadTest, TheKeysTypedAheadChooseWhatTheyChose) {
  ClickCell(Row, Col);
  Advance(1000);
  int Calls = 0;
  auto Pump = [&Calls] {
    ++Calls;
    plat::Application->ProcessMessages();
  };
  Grid->OnGetReadOnly = [&](plat::TObject*, int, int, bool&) { Pump(); };
  Grid->OnShowEditor = [&](plat::TObject*, int, int) { Pump(); };
  Grid->OnChange = [&](plat::TObject*, int, int) { Pump(); };
  Grid->OnSetText = [&](plat::TObject*, int, int, plat::UnicodeString&) { Pump(); };
  Grid->OnKeyDown = [&](plat::TObject*, plat::WORD&, plat::TShiftState) { Pump(); };
  Grid->OnMeasureComboItem = [&](plat::TWinControl*, int, int&) { Pump(); };
  Press(plat::VK_F2);
  plat::InjectKey(plat::VK_MENU, true);
  Press(plat::VK_DOWN);
  plat::InjectKey(plat::VK_MENU, false);
  std::u16string Want;
  if (GetParam() == TPopup::PickList) {
    Press(plat::VK_DOWN);
    Press(plat::VK_DOWN);
    Want = u"three";
  } else {
    Press(plat::VK_RIGHT);
    Press(plat::VK_RIGHT);
    Press(plat::VK_RIGHT);
    Want = plat::DateToStr(plat::EncodeDate(2026, 3, 8));
  }
  Press(plat::VK_RETURN);
  Press(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnGetReadOnly = nullptr;
  Grid->OnShowEditor = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnSetText = nullptr;
  Grid->OnKeyDown = nullptr;
  Grid->OnMeasureComboItem = nullptr;
  EXPECT_GT(Calls, 0);
  if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
  EXPECT_EQ(plat::UnicodeToUtf8(Grid->Cells(Row, Col)->GetText()), plat::UnicodeToUtf8(Want));
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 3; ++C)
      if (R != Row || C != Col) {
        EXPECT_EQ(Grid->Cells(R, C)->GetText(), Origin(R, C)) << R << ", " << C;
      }
}

INSTANTIATE_TEST_SUITE_P(Popups, PopupTypeAheadTest, ::testing::Values(TPopup::PickList, TPopup::Calendar),
                         [](const ::testing::TestParamInfo<TPopup>& I) {
                           return std::string(I.param == TPopup::PickList ? "PickList" : "Calendar");
                         });

}  // namespace popup_type_ahead
}  // namespace velt::testing
