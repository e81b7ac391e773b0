// Each test of this program runs with a settings store of its own.
#include "support/RegistryOfItsOwn.h"
