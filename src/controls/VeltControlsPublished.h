#pragma once
// The published properties of the content and auxiliary controls (rich
// edit, colour button, flat edit and combo boxes, common-dialog components,
// OLE container), for form files and the form designer.

namespace velt {

// Lists the classes and their published properties; runs once however often
// it is called (each of these classes' constructors calls it, and the
// listing also runs before the class registry is first asked).
void RegisterVeltControlClasses();

}  // namespace velt
