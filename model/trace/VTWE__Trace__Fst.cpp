// The model's waveform for the runtime's FST writer: the same names, codes and values as
// the VCD writer's (trace_callbacks.h). Built into twe_model_fst, which links the
// runtime's FST writer; programs that trace only to VCD do not.

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "trace_callbacks.h"
#include "verilated_fst_c.h"

// How the FST writer declares names: every name a plain wire, as in the VCD file.
template <>
struct twe::TraceNames<VerilatedFst> {
    static void bit(VerilatedFst* tracep, uint32_t code, const char* name, bool array, int index) {
        tracep->declBit(code, name, 0, FST_VD_IMPLICIT, FST_VT_VCD_WIRE, array, index);
    }
    static void bus(VerilatedFst* tracep, uint32_t code, const char* name, bool array, int index,
                    int msb) {
        tracep->declBus(code, name, 0, FST_VD_IMPLICIT, FST_VT_VCD_WIRE, array, index, msb, 0);
    }
    static void quad(VerilatedFst* tracep, uint32_t code, const char* name, bool array, int index,
                     int msb) {
        tracep->declQuad(code, name, 0, FST_VD_IMPLICIT, FST_VT_VCD_WIRE, array, index, msb, 0);
    }
    static void wide(VerilatedFst* tracep, uint32_t code, const char* name, bool array, int index,
                     int msb) {
        tracep->declArray(code, name, 0, FST_VD_IMPLICIT, FST_VT_VCD_WIRE, array, index, msb, 0);
    }
};

// Levels and options are not used: every signal is traced.
void VTWE::trace(VerilatedFstC* tfp, int, int) { traceRegister(syms, tfp->spTrace()); }

TWE_TRACE_DECLARATION_CALLBACKS(VerilatedFst)
TWE_TRACE_CHANGE_CALLBACKS(VerilatedFst)
