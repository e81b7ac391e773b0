#pragma once
// Enumerators over fixed lists, for the OLE layer's own objects.

#include <vector>

#include "platform/ole/OleIntf.h"

namespace plat::ole {

IEnumFORMATETC* NewFormatEnumerator(std::vector<FORMATETC> items);
IEnumSTATDATA* NewStatDataEnumerator(std::vector<STATDATA> items);

}  // namespace plat::ole
