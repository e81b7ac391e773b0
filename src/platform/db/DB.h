#pragma once
// The data-access unit: fields, data sets, data sources and data links, and
// the in-memory data set.

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SQLiteDataSet.h"
