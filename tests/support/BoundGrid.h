#pragma once
// A test grid bound to a data set: a title row over the records, the named
// fields in its first columns, through a data source of its own.

#include <initializer_list>

#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "platform/db/DB.h"

namespace testsupport {

// Lays the grid out as a title row over the records and FooterRows below
// them, in Cols columns (none given: one a field) whose first show Fields
// in order.
inline void LayOutFields(velt::TVeltGrid* Grid, std::initializer_list<const char16_t*> Fields, int FooterRows = 0,
                         int Cols = 0) {
  Grid->SetTitleRows(1);
  Grid->SetFooterRows(FooterRows);
  Grid->SetCols(Cols ? Cols : static_cast<int>(Fields.size()));
  int C = 0;
  for (const char16_t* Field : Fields) Grid->Columns(C++)->SetFieldName(Field);
}

// Lays the grid out as LayOutFields does and binds it to Data, opened here
// if it is not yet, through a new data source owned by Owner; returns the
// source.
inline plat::TDataSource* BindFields(velt::TVeltGrid* Grid, plat::TComponent* Owner, plat::TDataSet* Data,
                                     std::initializer_list<const char16_t*> Fields, int FooterRows = 0,
                                     int Cols = 0) {
  auto* Source = new plat::TDataSource(Owner);
  Source->SetDataSet(Data);
  LayOutFields(Grid, Fields, FooterRows, Cols);
  if (!Data->GetActive()) Data->Open();
  Grid->SetDataSource(Source);
  return Source;
}

}  // namespace testsupport
