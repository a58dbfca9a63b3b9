// The runtime's time source for programs that run the model under SystemC.
//
// The runtime stamps messages (%t) and waveform samples with the global `double
// sc_time_stamp()`, which a program running a model must define (the runtime declares it
// weak and reads 0 without it). It is not SystemC's sc_core::sc_time_stamp(): that one
// lives in namespace sc_core and returns an sc_time, so the two never meet as long as
// the runtime's headers come before SystemC's in a source file (after them, the runtime
// takes its SystemC branch, which this build of it was not made with).
//
// The definition here is weak: a program that defines its own sc_time_stamp() keeps it.

#include "verilated.h"  // first: the runtime's non-SystemC declarations

#include <systemc>

#include "model_time.h"

namespace {
// SystemC runs its processes in one thread; so does every evaluation of the model here.
bool g_localTimeSet = false;
double g_localTime = 0;
}  // namespace

// SystemC time (or a wrapper's local time) in the model's time unit, 1 ps.
VL_ATTR_WEAK double sc_time_stamp() {
    if (g_localTimeSet) return g_localTime;
    return sc_core::sc_time_stamp() / sc_core::sc_time{1, sc_core::SC_PS};
}

namespace twe_sc::detail {

void prepareRuntime() {
    Verilated::threadContextp()->commandArgsAdd(0, static_cast<const char**>(nullptr));
}

void setLocalTime(double picoseconds) {
    g_localTime = picoseconds;
    g_localTimeSet = true;
}

void clearLocalTime() { g_localTimeSet = false; }

}  // namespace twe_sc::detail
