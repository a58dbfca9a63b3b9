// Symbol table construction: binds the model, registers its coverage points and names
// the RAS16X48_K32 scope.

#include "VTWE__Syms.h"

VTWE__Syms::VTWE__Syms(VTWE* topp, const char* namep)
    : VerilatedSyms{nullptr}
    , instance_name{namep}
    , top_instance{topp} {
    // Registers every coverage point (and zeroes its counter) before the scope exists.
    top_instance->__Vconfigure(this, true);
    scope_RAS16X48_K32.configure(this, name(), "TWE.RAS16X48_K32", "RAS16X48_K32", -12,
                                 VerilatedScope::SCOPE_OTHER);
}
