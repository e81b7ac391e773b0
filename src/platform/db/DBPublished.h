#pragma once
// The published properties of the data access components (data sources and
// data sets), for form files (classes/TypInfo.h).

namespace plat {

// Lists TDataSource, TDataSet, TMemDataSet and TSQLiteDataSet; runs once
// however often it is called.
void RegisterDBClasses();

}  // namespace plat
