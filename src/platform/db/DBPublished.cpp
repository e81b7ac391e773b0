// The published properties of the data access components. A data source
// names its data set; a SQLite data set its database, table or query, and
// whether it is open (listed last, so that it opens with the rest read).
// A memory data set's records are the program's own: only its class and
// name are stored.

#include "platform/db/DBPublished.h"

#include <mutex>

#include "platform/classes/TypInfo.h"
#include "platform/db/DataSet.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SQLiteDataSet.h"

namespace plat {

void RegisterDBClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TPublished<TDataSet>(u"TDataSet")
        .Inherits<TComponent>()
        .Boolean(u"ReadOnly", &TDataSet::GetReadOnly, &TDataSet::SetReadOnly, false);
    TPublished<TMemDataSet>(u"TMemDataSet").Inherits<TDataSet>();
    TPublished<TSQLiteDataSet>(u"TSQLiteDataSet")
        .Inherits<TDataSet>()
        .String(u"DatabaseName", &TSQLiteDataSet::GetDatabaseName, &TSQLiteDataSet::SetDatabaseName)
        .String(u"TableName", &TSQLiteDataSet::GetTableName, &TSQLiteDataSet::SetTableName)
        .String(u"SQL", &TSQLiteDataSet::GetSQL, &TSQLiteDataSet::SetSQL)
        .Integer(u"BusyTimeout", &TSQLiteDataSet::GetBusyTimeout, &TSQLiteDataSet::SetBusyTimeout, 0)
        .Boolean(u"Active", &TSQLiteDataSet::GetActive, &TSQLiteDataSet::SetActive, false);
    TPublished<TDataSource>(u"TDataSource")
        .Inherits<TComponent>()
        .Boolean(u"AutoEdit", &TDataSource::GetAutoEdit, &TDataSource::SetAutoEdit, true)
        .Component(u"DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet)
        .Boolean(u"Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled, true);
  });
}

namespace {
// Listed before the registry's first use once this file is linked in.
const TClassListing DBListing(&RegisterDBClasses);
}  // namespace

}  // namespace plat
