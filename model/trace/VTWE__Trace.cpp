// The change sample of the TWE model and the clean-up after every sample, for the VCD and
// the FST writer.

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "trace_values.h"
#include "verilated_fst_c.h"
#include "verilated_vcd_c.h"

// Nothing was evaluated since the last sample: nothing can have changed.
template <class T_Buffer>
void VTWE::traceChgTop0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp) {
    if (VL_UNLIKELY(!static_cast<VTWE__Syms*>(userp)->activity)) return;
    traceChgSub0(userp, bufp);
}

// Each group is visited only if the scheduler marked it as possibly changed.
template <class T_Buffer>
void VTWE::traceChgSub0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp) {
    VTWE__Syms* const symsp = static_cast<VTWE__Syms*>(userp);
    const VTWE& m = *symsp->top_instance;
    twe::ChangeSample<T_Buffer> sample{bufp, symsp->base_code};
    if (VL_UNLIKELY(m.trace_activity[0])) twe::sampleInitialGroup(m, sample);
    if (VL_UNLIKELY(m.trace_activity[1])) twe::sampleCombinationalGroup(m, sample);
    if (VL_UNLIKELY(m.trace_activity[2])) twe::sampleRisingEdgeGroup(m, sample);
    if (VL_UNLIKELY(m.trace_activity[3])) twe::sampleFallingEdgeGroup(m, sample);
    twe::samplePortGroup(m, sample);
}

template <class T_Trace>
void VTWE::traceCleanup(void* userp, T_Trace*) {
    VTWE__Syms* const symsp = static_cast<VTWE__Syms*>(userp);
    symsp->activity = false;
    for (CData& flag : symsp->top_instance->trace_activity) flag = 0;
}

template void VTWE::traceChgTop0(void*, VerilatedTraceBuffer<VerilatedVcdBuffer>*);
template void VTWE::traceChgTop0(void*, VerilatedTraceBuffer<VerilatedFstBuffer>*);
template void VTWE::traceCleanup(void*, VerilatedVcd*);
template void VTWE::traceCleanup(void*, VerilatedFst*);
