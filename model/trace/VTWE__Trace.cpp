// The change sample of the TWE model and the clean-up after every sample, for the VCD
// writer (trace_callbacks.h).

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "trace_callbacks.h"
#include "verilated_vcd_c.h"

TWE_TRACE_CHANGE_CALLBACKS(VerilatedVcd)
