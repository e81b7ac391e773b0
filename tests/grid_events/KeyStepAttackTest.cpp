// Attacks on the step that handles a typed key, with a whole word typed at
// once: a handler of the step (OnGetReadOnly, OnShowEditor, OnKeyPress,
// OnChange) loads a document, imports a workbook or shows a modal window
// of the program's own, once. A load runs whole (or is refused with
// EGridBusy): the grid is the document's, cell for cell, except the cell
// typed into, which holds the word or the document's text, never a part of
// the word. A modal window takes the keys its loop takes from the queue
// (they go to the window with the focus, as typed-ahead keys do): the cell
// typed into holds what came before, the window's edit the rest, no key
// lost or doubled.
#include <memory>
#include <string>

#include "grid/GridEvents.h"
#include "grid_events/SourcedGridFixture.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/AnsiStrings.h"

namespace velt::testing {
namespace key_step_attack {

enum class THandler { GetReadOnly, ShowEditor, KeyPress, Change };
enum class TAct { LoadFile, Import, Modal };

const char* HandlerName(THandler H) {
  switch (H) {
    case THandler::GetReadOnly: return "GetReadOnly";
    case THandler::ShowEditor: return "ShowEditor";
    case THandler::KeyPress: return "KeyPress";
    case THandler::Change: return "Change";
  }
  return "?";
}
const char* ActName(TAct A) {
  switch (A) {
    case TAct::LoadFile: return "LoadFile";
    case TAct::Import: return "Import";
    case TAct::Modal: return "Modal";
  }
  return "?";
}

class KeyStepAttackTest : public SourcedGridFixture, public ::testing::WithParamInterface<std::tuple<THandler, TAct>> {
 protected:
  KeyStepAttackTest() : SourcedGridFixture("velt_keystep") {}
  void TearDown() override {
    plat::ClearModalAnswers();
    SourcedGridFixture::TearDown();
  }
  void Strike() {
    if (Calls++) return;
    try {
      switch (std::get<1>(GetParam())) {
        case TAct::LoadFile: Grid->LoadFromFile(plat::Utf8ToUnicode(Document)); break;
        case TAct::Import: Grid->ImportFromExcel(plat::Utf8ToUnicode(Book), nullptr); break;
        case TAct::Modal: {
          // Its loop runs the messages waiting; it ends itself once they
          // are done.
          auto Box = std::make_unique<plat::TForm>(nullptr);
          Box->SetBounds(100, 100, 200, 100);
          auto* Edit = new plat::TEdit(Box.get());
          Edit->SetParent(Box.get());
          Box->SetActiveControl(Edit);
          plat::PushModalAnswer([this, Edit](plat::TCustomForm* F) {
            plat::Application->ProcessMessages();
            InDialog = Edit->GetText();
            F->SetModalResult(plat::mrOk);
          });
          Box->ShowModal();
          break;
        }
      }
    } catch (const EGridBusy&) {
      Refused = true;
    }
  }
  int Calls = 0;
  bool Refused = false;
  std::u16string InDialog;
};

TEST_P(KeyStepAttackTest, TheWordLandsWholeOrNotAtAllAndALoadRunsWhole) {
  const auto [Handler, Act] = GetParam();
  constexpr int Row = 2, Col = 1;
  ClickCell(Row, Col);
  Advance(1000);
  switch (Handler) {
    case THandler::GetReadOnly: Grid->OnGetReadOnly = [this](plat::TObject*, int, int, bool&) { Strike(); }; break;
    case THandler::ShowEditor: Grid->OnShowEditor = [this](plat::TObject*, int, int) { Strike(); }; break;
    case THandler::KeyPress: Grid->OnKeyPress = [this](plat::TObject*, plat::WideChar&) { Strike(); }; break;
    case THandler::Change: Grid->OnChange = [this](plat::TObject*, int, int) { Strike(); }; break;
  }
  Type(u"hello");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnGetReadOnly = nullptr;
  Grid->OnShowEditor = nullptr;
  Grid->OnKeyPress = nullptr;
  Grid->OnChange = nullptr;
  ASSERT_GT(Calls, 0);
  const char Source = Act == TAct::Modal || Refused ? 'g' : Act == TAct::Import ? 'w' : 'd';
  ASSERT_EQ(Grid->GetRows(), Rows0);
  ASSERT_GE(Grid->GetCols(), Cols0);
  for (int R = 0; R < Rows0; ++R)
    for (int C = 0; C < Cols0; ++C) {
      const std::string Got = plat::UnicodeToUtf8(Text(R, C));
      if (R == Row && C == Col) {
        if (Act == TAct::Modal) {
          EXPECT_EQ(Got + plat::UnicodeToUtf8(InDialog), "hello") << "the cell holds " << Got;
        } else {
          EXPECT_TRUE(Got == "hello" || Got == plat::UnicodeToUtf8(Text0(Source, R, C))) << Got;
        }
        continue;
      }
      EXPECT_EQ(Got, plat::UnicodeToUtf8(Text0(Source, R, C))) << R << ", " << C;
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<THandler, TAct>>& I) {
  return std::string(HandlerName(std::get<0>(I.param))) + "_" + ActName(std::get<1>(I.param));
}

INSTANTIATE_TEST_SUITE_P(Steps, KeyStepAttackTest,
                         ::testing::Combine(::testing::Values(THandler::GetReadOnly, THandler::ShowEditor,
                                                              THandler::KeyPress, THandler::Change),
                                            ::testing::Values(TAct::LoadFile, TAct::Import, TAct::Modal)),
                         CaseName);

}  // namespace key_step_attack
}  // namespace velt::testing
