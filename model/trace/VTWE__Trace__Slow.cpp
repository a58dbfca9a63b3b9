// Waveform control of the TWE model.

#include "VTWE.h"

#include "VTWE__Syms.h"

// The waveform writer is not attached yet: +trace announces the file and opens nothing.
void VTWE::_traceDumpOpen() {}
void VTWE::_traceDump() {}
void VTWE::_traceDumpClose() {
    const VerilatedLockGuard lock{syms->dumper_mutex};
    syms->dumping = false;
}
void VTWE::trace(VerilatedVcdC*, int, int) {}
