#pragma once
// The package unit: the start-up of the library's units through one table,
// in the order the package lists them. Loading the library starts nothing;
// the host's Initialize starts every unit (and Finalize stops them, in
// reverse), or else the library's first use does: each component that needs
// the units running (a grid, a rich edit, an OLE container, a common dialog)
// calls StartLibrary as it is made. Each unit does its work once however
// both are mixed.

#include <string>
#include <vector>

namespace velt {

using TUnitProc = void (*)();

// Counted: the first call starts the units (unless the first use did), and
// the Finalize that balances it stops them again. Units the library's first
// use started are not the host's to stop: the host's Initialize and
// Finalize around them only count, and they run until the process ends.
// A Finalize without an Initialize does nothing. A unit whose start-up
// raises stops the units started before it, in reverse, and the error
// passes on; the count stays 0.
void Initialize();
void Finalize();
// How many Initialize calls are not yet matched by a Finalize.
int InitializeCount();
// The library's first use: starts the units when nothing started them yet.
void StartLibrary();
bool LibraryStarted();

// A unit of a layer above this one puts its routines into its row of the
// table (by name; false for a name the table does not list). Done while
// the program loads: it starts nothing.
bool RegisterUnit(const char* Name, TUnitProc Init, TUnitProc Fini);
// The names of the units that have routines, in start-up order.
std::vector<std::string> UnitNames();

}  // namespace velt
