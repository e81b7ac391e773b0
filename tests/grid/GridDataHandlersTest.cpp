// A data set handler that runs while the grid works through a key (append,
// drop a new record, delete, post, scroll) and deletes the record, clears
// the grid, frees the data source or the data set, moves the current cell,
// or releases the form: the grid comes through, its flags and the data
// set's controls come back, and it goes on following what is left.

#include <ostream>
#include <string>

#include "grid/SQLiteGridFixture.h"
#include "grid/data/GridDataLink.h"

using namespace velt;

namespace {

using TEventMember = plat::TDataSetNotifyEvent plat::TDataSet::*;

struct TTrigger {
  const char* Name;
  // The data set's event the handler takes; nil for the data source's
  // OnDataChange.
  TEventMember Event;
  // Brings the grid to where the key matters, then (after the handler is
  // armed) the key itself.
  void (*Prepare)(class GridDataHandlersTest&);
  void (*Press)(class GridDataHandlersTest&);
};

struct TAction {
  const char* Name;
  void (*Act)(GridDataHandlersTest&);
};

class GridDataHandlersTest : public velt::testing::SQLiteGridFixture,
                             public ::testing::WithParamInterface<std::tuple<TTrigger, TAction>> {
 public:
  void Press(plat::WORD Vk, plat::TShiftState Shift = {}) {
    try {
      plat::HeadlessHost::KeyPress(Vk, Shift);
    } catch (const plat::Exception&) {
      // What the handler did may fail the data set's own step; the grid
      // has to come through either way.
    }
  }
  void Click(int Row, int Col) { ClickCell(Row, Col); }
  void Write(const plat::UnicodeString& Text) { Type(Text); }
  void Opt(TVeltGridOption O, bool On) { Option(O, On); }

  bool Released = false;
  bool Cleared = false;
  using SQLiteGridFixture::Data;
  using SQLiteGridFixture::Form;
  using SQLiteGridFixture::Grid;
  using SQLiteGridFixture::Source;
};

void PrintTo(const TTrigger& T, std::ostream* Out) { *Out << T.Name; }
void PrintTo(const TAction& A, std::ostream* Out) { *Out << A.Name; }

const TTrigger Triggers[] = {
    {"DownAppends", &plat::TDataSet::AfterInsert, [](GridDataHandlersTest& T) { T.Click(2, 1); },
     [](GridDataHandlersTest& T) { T.Press(plat::VK_DOWN); }},
    {"UpDropsTheNewRecord", &plat::TDataSet::AfterCancel,
     [](GridDataHandlersTest& T) {
       T.Click(2, 1);
       T.Press(plat::VK_DOWN);
     },
     [](GridDataHandlersTest& T) { T.Press(plat::VK_UP); }},
    {"EscapeDropsTheNewRecord", &plat::TDataSet::AfterCancel,
     [](GridDataHandlersTest& T) {
       T.Click(2, 1);
       T.Press(plat::VK_DOWN);
     },
     [](GridDataHandlersTest& T) { T.Press(plat::VK_ESCAPE); }},
    {"CtrlDeleteDeletes", &plat::TDataSet::AfterDelete,
     [](GridDataHandlersTest& T) {
       T.Opt(vgoConfirmDelete, false);
       T.Click(1, 1);
     },
     [](GridDataHandlersTest& T) { T.Press(plat::VK_DELETE, plat::TShiftState{plat::ssCtrl}); }},
    {"MovingPostsTheEdit", &plat::TDataSet::BeforePost,
     [](GridDataHandlersTest& T) {
       T.Click(0, 1);
       T.Write(u"x");
     },
     [](GridDataHandlersTest& T) { T.Press(plat::VK_DOWN); }},
    {"MovingScrolls", &plat::TDataSet::AfterScroll, [](GridDataHandlersTest& T) { T.Click(0, 1); },
     [](GridDataHandlersTest& T) { T.Press(plat::VK_DOWN); }},
    {"DataChangeOfAnAppend", nullptr, [](GridDataHandlersTest& T) { T.Click(2, 1); },
     [](GridDataHandlersTest& T) { T.Press(plat::VK_DOWN); }},
};

const TAction Actions[] = {
    {"DeleteTheRecord",
     [](GridDataHandlersTest& T) {
       try {
         T.Data->Delete();
       } catch (const plat::Exception&) {
       }
     }},
    {"ClearTheGrid",
     [](GridDataHandlersTest& T) {
       T.Grid->Clear();
       T.Cleared = true;
     }},
    {"FreeTheSource",
     [](GridDataHandlersTest& T) {
       delete T.Source;
       T.Source = nullptr;
     }},
    {"FreeTheDataSet",
     [](GridDataHandlersTest& T) {
       delete T.Data;
       T.Data = nullptr;
     }},
    {"MoveTheCurrentCell", [](GridDataHandlersTest& T) { T.Grid->SetRow(0); }},
    {"ReleaseTheForm",
     [](GridDataHandlersTest& T) {
       T.Form->Release();
       T.Released = true;
     }},
};

}  // namespace

TEST_P(GridDataHandlersTest, TheGridComesThrough) {
  const TTrigger& Trigger = std::get<0>(GetParam());
  const TAction& Action = std::get<1>(GetParam());
  Option(vgoAlwaysShowEditor, true);
  OpenAndBind();
  Trigger.Prepare(*this);
  bool Once = true;
  plat::TDataSet* Armed = Data;
  auto Hostile = [&] {
    if (!Once) return;
    Once = false;
    Action.Act(*this);
  };
  if (Trigger.Event)
    (Data->*Trigger.Event) = [&](plat::TDataSet*) { Hostile(); };
  else
    Source->OnDataChange = [&](plat::TObject*, plat::TField*) { Hostile(); };
  Trigger.Press(*this);
  EXPECT_FALSE(Once) << "the handler ran";
  plat::HeadlessHost::RunUntilIdle();
  if (Released) {
    // The form freed the grid, the data set and the source.
    Form = nullptr;
    Grid = nullptr;
    Data = nullptr;
    Source = nullptr;
    return;
  }
  if (Data && Data == Armed && Trigger.Event) (Data->*Trigger.Event) = nullptr;
  if (Source) Source->OnDataChange = nullptr;
  if (Data) {
    EXPECT_FALSE(Data->ControlsDisabled());
  }
  // The grid still takes keys and clicks, and follows what is left bound.
  Press(plat::VK_UP);
  Press(plat::VK_ESCAPE);
  if (Cleared || !Data || !Source || !Data->GetActive()) return;
  if (Data->GetState() != plat::dsBrowse) Data->Cancel();
  Data->Last();
  EXPECT_EQ(Grid->GetRow(), Grid->GetRows() - 1);
  Data->First();
  EXPECT_EQ(Grid->GetRow(), 0);
  ClickCell(Grid->GetRows() - 1, 1);
  EXPECT_EQ(Data->GetRecNo(), Data->GetRecordCount());
}

INSTANTIATE_TEST_SUITE_P(KeysAndHandlers, GridDataHandlersTest,
                         ::testing::Combine(::testing::ValuesIn(Triggers), ::testing::ValuesIn(Actions)),
                         [](const ::testing::TestParamInfo<GridDataHandlersTest::ParamType>& Info) {
                           return std::string(std::get<0>(Info.param).Name) + "_" + std::get<1>(Info.param).Name;
                         });
