// The report printer's published properties, listed once for form files
// and the form designer.

#include "print/PrintPublished.h"

#include "platform/classes/TypInfo.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

void RegisterVeltPrintProperties() {
  static const bool Done = [] {
    plat::TPublished<TVeltPrint>(u"TVeltPrint")
        .Inherits<plat::TComponent>()
        // The paper's code (the printer driver's paper identifiers; 256 is
        // a custom size); A4 by default.
        .Integer(u"PageSize", &TVeltPrint::GetPageSize, &TVeltPrint::SetPageSize, 9);
    return true;
  }();
  (void)Done;
}

}  // namespace velt
