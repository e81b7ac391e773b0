// The number page of the cell-format dialog: whatever class the user picks
// and whatever the cell or column was before, OK gives it the options the
// page shows at that moment (digits, thousands separators, trailing zeros),
// driven through the dialog's own list, edit and boxes.
#include <gtest/gtest.h>

#include "designer/EntityStyleForm.h"
#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

// What a cell or column starts as.
struct TStart {
  const char* Name;
  TValueType Type;
  int Digits;
  bool Thousands, TrimZero;
};

const TStart Starts[] = {
    {"general", vtString, 2, false, false},
    {"currency", vtCurrency, 2, false, false},
    {"float 4 digits, separated, trimmed", vtFloat, 4, true, true},
    {"percent", vtPercent, 2, false, false},
    {"chinese date", vtChineseDate, 2, false, false},
    {"integer separated", vtInteger, 5, true, false},
};

// What the user does on the option page after picking the class.
enum class TAction { Nothing, TypeThree, TypeThreeThenZero, ToggleThousands, ToggleTrimZero };

const TAction Actions[] = {TAction::Nothing, TAction::TypeThree, TAction::TypeThreeThenZero,
                           TAction::ToggleThousands, TAction::ToggleTrimZero};

const char* NameOf(TAction A) {
  switch (A) {
    case TAction::Nothing: return "nothing";
    case TAction::TypeThree: return "digits 3";
    case TAction::TypeThreeThenZero: return "digits 3 then 0";
    case TAction::ToggleThousands: return "thousands box";
    case TAction::ToggleTrimZero: return "trim-zero box";
  }
  return "";
}

// The classes of the list that have options: 2..4 the integer page, 5..7
// the decimal page.
constexpr int OptionClasses[] = {2, 3, 4, 5, 6, 7};
constexpr TValueType ClassTypes[8] = {vtString, vtCurrency, vtInteger, vtWord,
                                      vtNegInt, vtFloat,    vtPosFloat, vtNegFloat};

// What the page showed when OK was clicked.
struct TShown {
  bool Decimal = false;
  int Digits = 0;
  bool Thousands = false, TrimZero = false;
};

class EntityStyleNumberOptionsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(6, 4);
    Show();
  }
  // Picks Class, does Action, notes what the page shows and clicks OK.
  static void Script(TfrmEntityStyle& D, TScriptedSession& S, int Class, TAction Action, TShown& Shown) {
    S.Do([&D, Class] {
      const plat::TRect R = D.lstClass->ItemRect(Class);
      HeadlessHost::Click(D.lstClass, R.Left + 3, R.Top + 2);
    });
    auto TypeDigits = [&D, &S](const UnicodeString& Text) {
      S.Do([&D] {
        D.edtDigits->SetFocus();
        D.edtDigits->SelectAll();
      });
      S.Type(Text);
    };
    const bool Decimal = Class >= 5;
    switch (Action) {
      case TAction::Nothing: break;
      case TAction::TypeThree:
        if (Decimal) TypeDigits(u"3");
        break;
      case TAction::TypeThreeThenZero:
        if (Decimal) TypeDigits(u"3"), TypeDigits(u"0");
        break;
      case TAction::ToggleThousands: {
        plat::TCheckBox* Box = Decimal ? D.chkThousandSept : D.chkIntThousandSept;
        S.Click([Box] { return Box; }, 5, 5);
        break;
      }
      case TAction::ToggleTrimZero:
        if (Decimal) S.Click([&D] { return D.chkTrimZero; }, 5, 5);
        break;
    }
    S.Do([&D, &Shown] {
      Shown.Decimal = D.Notebook1->GetPageIndex() == 1;
      Shown.Digits = plat::StrToIntDef(plat::Trim(D.edtDigits->GetText()), -1);
      Shown.Thousands = (Shown.Decimal ? D.chkThousandSept : D.chkIntThousandSept)->GetChecked();
      Shown.TrimZero = D.chkTrimZero->GetChecked();
    });
    S.Click([&D] { return D.btnOK; }, 5, 5);
  }
  template <class T>
  static void Prepare(T& Target, const TStart& St) {
    Target.SetValueType(St.Type);
    Target.SetDigits(St.Digits);
    Target.SetThousandSeparators(St.Thousands);
    Target.SetTrimZero(St.TrimZero);
  }
  template <class T>
  static void Expect(const T& Got, int Class, const TShown& Shown, const TStart& St) {
    EXPECT_EQ(Got.GetValueType(), ClassTypes[Class]);
    EXPECT_EQ(Got.GetThousandSeparators(), Shown.Thousands);
    if (Shown.Decimal) {
      EXPECT_EQ(Got.GetDigits(), Shown.Digits);
      EXPECT_EQ(Got.GetTrimZero(), Shown.TrimZero);
    } else {
      // The integer page shows neither: they stay as they were.
      EXPECT_EQ(Got.GetDigits(), St.Digits);
      EXPECT_EQ(Got.GetTrimZero(), St.TrimZero);
    }
  }
};

TEST_F(EntityStyleNumberOptionsTest, TheCellGetsTheOptionsThePageShows) {
  for (const TStart& St : Starts)
    for (int Class : OptionClasses)
      for (TAction Action : Actions) {
        SCOPED_TRACE(std::string(St.Name) + ", class " + std::to_string(Class) + ", " + NameOf(Action));
        Prepare(*Grid->Cells(2, 1), St);
        Grid->Cells(2, 1)->SetText(u"12345.2");
        TShown Shown;
        {
          TfrmEntityStyle D(nullptr);
          D.SetCell(2, 1, Grid);
          TScriptedSession S;
          Script(D, S, Class, Action, Shown);
          ASSERT_EQ(D.ShowModal(), plat::mrOk);
        }
        ASSERT_GE(Shown.Digits, 0);
        EXPECT_EQ(Shown.Decimal, Class >= 5);
        Expect(*Grid->PeekCell(2, 1), Class, Shown, St);
        // The neighbour the dialog was not opened on keeps its defaults.
        EXPECT_EQ(Grid->PeekCell(2, 2), nullptr);
      }
}

TEST_F(EntityStyleNumberOptionsTest, TheColumnGetsTheOptionsThePageShows) {
  for (const TStart& St : Starts)
    for (int Class : OptionClasses)
      for (TAction Action : {TAction::Nothing, TAction::TypeThreeThenZero, TAction::ToggleThousands}) {
        SCOPED_TRACE(std::string(St.Name) + ", class " + std::to_string(Class) + ", " + NameOf(Action));
        Prepare(*Grid->Columns(2), St);
        const int OtherDigits = Grid->Columns(3)->GetDigits();
        TShown Shown;
        {
          TfrmEntityStyle D(nullptr);
          D.SetColumn(Grid->Columns(2), Grid);
          TScriptedSession S;
          Script(D, S, Class, Action, Shown);
          ASSERT_EQ(D.ShowModal(), plat::mrOk);
        }
        Expect(*Grid->Columns(2), Class, Shown, St);
        EXPECT_EQ(Grid->Columns(3)->GetDigits(), OtherDigits);
      }
}

// The example the page shows agrees with what the cell then displays: a
// General cell made float with the page's 0 digits shows no decimals.
TEST_F(EntityStyleNumberOptionsTest, AGeneralCellMadeFloatShowsTheDigitsItWasShown) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetText(u"12345.678");
  ASSERT_EQ(C->GetDigits(), 2);
  TShown Shown;
  {
    TfrmEntityStyle D(nullptr);
    D.SetCell(1, 1, Grid);
    TScriptedSession S;
    Script(D, S, 5, TAction::Nothing, Shown);
    ASSERT_EQ(D.ShowModal(), plat::mrOk);
  }
  EXPECT_EQ(Shown.Digits, 0);
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetValueType(), vtFloat);
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetDigits(), 0);
}

}  // namespace
}  // namespace velt::testing
