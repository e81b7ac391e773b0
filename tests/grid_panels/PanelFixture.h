#pragma once
// The heading panels' fixture: a spreadsheet grid with its heading bands,
// filter buttons and sorting, and helpers that press the panels, answer the
// filter menu and the filter dialogs from inside their loops.

#include <functional>

#include "grid/GridFixture.h"
#include "grid/InnerPanel.h"
#include "grid/panels/CustomFilter.h"
#include "grid/input/DragControl.h"
#include "grid/panels/FilterTop10.h"
#include "platform/windows/Menus.h"

namespace velt::testing {

class PanelFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    plat::ClearMenuAnswers();
    plat::ClearModalAnswers();
    Grid->SetGridType(gtExcel);
    Grid->SetBounds(0, 0, 600, 400);
    Resize(12, 4);
    TVeltGridOptions O = Grid->GetOptions();
    O.Include(vgoShowFilter);
    O.Include(vgoSorting);
    Grid->SetOptions(O);
  }
  void TearDown() override {
    plat::ClearMenuAnswers();
    plat::ClearModalAnswers();
    GridFixture::TearDown();
  }
  TInnerPanel* Top() { return Grid->GetTopPanel(); }
  TInnerPanel* Left() { return Grid->GetLeftPanel(); }
  // Column ACol's texts from row 0 on.
  void Texts(int ACol, std::initializer_list<const char16_t*> Values) {
    int Row = 0;
    for (const char16_t* V : Values) Grid->Cells(Row++, ACol)->SetText(V);
  }
  // Which rows show (height above 0).
  std::vector<int> Shown() {
    std::vector<int> R;
    for (int Row = 0; Row < Grid->GetRows(); ++Row)
      if (Grid->RowRecords()[static_cast<std::size_t>(Row)].Height > 0) R.push_back(Row);
    return R;
  }
  // The centre of column ACol's filter button, in panel coordinates.
  plat::TPoint FilterButton(int ACol) {
    plat::TRect R = Top()->FilterButtonRect(ACol);
    return plat::TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // Clicks column ACol's filter button and chooses the menu item of Kind
  // from inside the menu's loop (-1: chooses nothing); the dialog the item
  // opens is answered by Dialog (none: no answer queued).
  void ChooseFilter(int ACol, int Kind, std::function<void(plat::TCustomForm*)> Dialog = nullptr) {
    plat::PushMenuAnswer([Kind](plat::TPopupMenu* Menu) {
      if (Kind < 0) return;
      plat::HWND Popup = Menu->PopupWindows().at(0);
      plat::TRect R = plat::MenuItemRects(Popup).at(static_cast<std::size_t>(Kind)).second;
      plat::TPoint P((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      plat::ClientToScreen(Popup, &P);
      plat::InjectMouse(plat::MouseAction::Move, P);
      plat::InjectMouse(plat::MouseAction::Down, P, 1);
      plat::InjectMouse(plat::MouseAction::Up, P, 1);
    });
    if (Dialog) plat::PushModalAnswer(std::move(Dialog));
    plat::TPoint P = FilterButton(ACol);
    plat::HeadlessHost::Click(Top(), P.X, P.Y);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Clicks OK (or Cancel) of a filter dialog.
  static void Press(plat::TCustomForm* Form, bool Ok) {
    plat::TButton* B = nullptr;
    if (auto* C = dynamic_cast<TfrmCustomFilter*>(Form)) B = Ok ? C->btnOK : C->btnCancel;
    if (auto* T = dynamic_cast<TfrmFilterTop10*>(Form)) B = Ok ? T->btnOK : T->btnCancel;
    ASSERT_NE(B, nullptr);
    plat::HeadlessHost::Click(B, 5, 5);
  }
};

}  // namespace velt::testing
