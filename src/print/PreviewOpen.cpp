// Opening the print preview of a report and of a composite report.
// The preview window is not in this build yet: both raise until it lands.

#include "platform/system/Exceptions.h"
#include "print/VeltPrint.h"

namespace velt {

void TVeltPrint::_ShowReport() { throw plat::EInvalidOperation(u"The print preview is not available"); }

void TVeltCompositePrint::_ShowReport() { throw plat::EInvalidOperation(u"The print preview is not available"); }

}  // namespace velt
