#pragma once
// The report printer's published properties.

namespace velt {

// Lists the report printer's published properties for form files and the
// form designer (once; every report's constructor calls it).
void RegisterVeltPrintProperties();

}  // namespace velt
