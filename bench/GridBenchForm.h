#pragma once
// A shown form holding one grid, in the headless host: the stage of the grid
// benchmarks. With Rows and Cols the grid takes those dimensions before the
// form shows.

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"

namespace velt::bench {

struct TBenchForm {
  plat::TForm* Form;
  TVeltGrid* Grid;
  TBenchForm(int Rows = -1, int Cols = -1) {
    plat::HeadlessHost::Use();
    Form = new plat::TForm(nullptr);
    Form->SetBounds(0, 0, 800, 600);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 780, 560);
    if (Cols >= 0) Grid->SetCols(Cols);
    if (Rows >= 0) Grid->SetRows(Rows);
    Form->Show();
    plat::HeadlessHost::RunUntilIdle();
  }
  ~TBenchForm() {
    delete Form;
    plat::HeadlessHost::RunUntilIdle();
  }
  TBenchForm(const TBenchForm&) = delete;
  TBenchForm& operator=(const TBenchForm&) = delete;
};

}  // namespace velt::bench
