// The model's waveform callbacks, for either writer of the runtime: T_Trace is
// VerilatedVcd or VerilatedFst. The units that register a writer instantiate them: the
// VCD writer's in VTWE__Trace__Slow.cpp (declarations, full sample) and VTWE__Trace.cpp
// (change sample, clean-up), the FST writer's in VTWE__Trace__Fst.cpp.
//
// A unit gives twe::TraceNames<T_Trace> its writer's declaration calls before it
// instantiates the callbacks.

#ifndef TWE_TRACE_CALLBACKS_H_
#define TWE_TRACE_CALLBACKS_H_

#include <string>

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "trace_values.h"

namespace twe {

// How a writer declares one name: a bit, a bus of up to 32 bits, a quad of up to 64 or
// an array of 32-bit words; `array` and `index` for memory elements.
//   static void bit(T_Trace*, uint32_t code, const char* name, bool array, int index);
//   static void bus(..., bool array, int index, int msb);  and quad(...), wide(...)
template <class T_Trace>
struct TraceNames;

// The prefix of an instance's names below the model: "TWE VA48_CAM " for .TWE.VA48_CAM.
inline std::string namePrefix(Instance instance) {
    std::string prefix{info(instance).hier + 1};
    for (char& c : prefix) {
        if (c == '.') c = ' ';
    }
    return prefix + ' ';
}

template <class T_Trace>
void declareName(T_Trace* tracep, uint32_t code, const std::string& name, const TracedName& t,
                 bool array, int index) {
    using Names = TraceNames<T_Trace>;
    const int msb = t.width - 1;
    if (t.width == 1 && !t.ranged) {
        Names::bit(tracep, code, name.c_str(), array, index);
    } else if (t.width <= 32) {
        Names::bus(tracep, code, name.c_str(), array, index, msb);
    } else if (t.width <= 64) {
        Names::quad(tracep, code, name.c_str(), array, index, msb);
    } else {
        Names::wide(tracep, code, name.c_str(), array, index, msb);
    }
}

// One sample of the model whose symbol table is `userp`: a full or a change sample.
template <class T_Trace, bool Full>
VL_ATTR_ALWINLINE void sampleModel(void* userp, typename T_Trace::Buffer* bufp) {
    VTWE__Syms* const symsp = static_cast<VTWE__Syms*>(userp);
    Sample<typename T_Trace::Buffer, Full> sample{bufp, symsp->base_code};
    sampleGroups(*symsp->top_instance, sample);
}

}  // namespace twe

//======================================================================
// Registration and declarations, when the writer opens its file

template <class T_Trace>
void VTWE::traceRegister(VTWE__Syms* symsp, T_Trace* tracep) {
    tracep->addInitCb(&traceInit<T_Trace>, symsp);
    tracep->addFullCb(&traceFullTop0<T_Trace>, symsp);
    tracep->addChgCb(&traceChgTop0<T_Trace>, symsp);
    tracep->addCleanupCb(&traceCleanup<T_Trace>, symsp);
}

template <class T_Trace>
void VTWE::traceInit(void* userp, T_Trace* tracep, uint32_t code) {
    // Signals the model does not compute for tracing would show stale values.
    if (!Verilated::calcUnusedSigs()) {
        VL_FATAL_MT("VTWE__Trace__Slow.cpp", 38, "VTWE__Trace__Slow.cpp",
                    "Turning on wave traces requires Verilated::traceEverOn(true) call before "
                    "time 0.");
    }
    VTWE__Syms* const symsp = static_cast<VTWE__Syms*>(userp);
    symsp->base_code = code;
    tracep->pushNamePrefix(std::string{symsp->name()} + ' ');
    tracep->scopeEscape(' ');
    traceInitTop(userp, tracep);
    tracep->scopeEscape('.');
    tracep->popNamePrefix();
}

template <class T_Trace>
void VTWE::traceInitTop(void* userp, T_Trace* tracep) {
    traceInitSub0(userp, tracep);
}

// The top module's ports first, then every name of each instance in row order.
template <class T_Trace>
void VTWE::traceInitSub0(void* userp, T_Trace* tracep) {
    using namespace twe;
    const uint32_t base = static_cast<VTWE__Syms*>(userp)->base_code;
    for (size_t i = 0; i < kTracedNameCount; ++i) {
        const TracedName& t = kTracedNames[i];
        if (t.kind == DeclKind::Port)
            declareName(tracep, base + kCodes.code[i], t.name, t, false, -1);
    }
    for (size_t i = 0; i < kTracedNameCount; ++i) {
        const TracedName& t = kTracedNames[i];
        const std::string name = namePrefix(t.instance) + t.name;
        const uint32_t code = base + kCodes.code[i];
        if (t.kind != DeclKind::Array) {
            declareName(tracep, code, name, t, false, -1);
            continue;
        }
        for (int element = 0; element < t.elements; ++element) {
            declareName(tracep, code + element * slotsOf(t.width), name, t, true, element);
        }
    }
}

//======================================================================
// Full sample: the first after opening, every code including the constants

template <class T_Trace>
void VTWE::traceFullTop0(void* userp, typename T_Trace::Buffer* bufp) {
    traceFullSub0<T_Trace>(userp, bufp);
}

template <class T_Trace>
void VTWE::traceFullSub0(void* userp, typename T_Trace::Buffer* bufp) {
    twe::sampleModel<T_Trace, true>(userp, bufp);
}

//======================================================================
// Change sample and clean-up

// Nothing was evaluated since the last sample: nothing can have changed.
template <class T_Trace>
void VTWE::traceChgTop0(void* userp, typename T_Trace::Buffer* bufp) {
    if (VL_UNLIKELY(!static_cast<VTWE__Syms*>(userp)->activity)) return;
    traceChgSub0<T_Trace>(userp, bufp);
}

template <class T_Trace>
void VTWE::traceChgSub0(void* userp, typename T_Trace::Buffer* bufp) {
    twe::sampleModel<T_Trace, false>(userp, bufp);
}

// After every sample: nothing has changed since.
template <class T_Trace>
void VTWE::traceCleanup(void* userp, T_Trace*) {
    VTWE__Syms* const symsp = static_cast<VTWE__Syms*>(userp);
    VTWE& m = *symsp->top_instance;
    symsp->activity = false;
    for (CData& flag : m.trace_activity) flag = 0;
#define TWE_CLEAR_WRITTEN(inst, name, ...) TWE_PATH_##inst(m).__Vwritten_##name = 0;
    TWE_DESIGN_ROWS(TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                    TWE_CLEAR_WRITTEN, TWE_SKIP)
#undef TWE_CLEAR_WRITTEN
}

//======================================================================
// Explicit instantiation for one writer: the declarations and the full sample, and the
// change sample and the clean-up.

#define TWE_TRACE_DECLARATION_CALLBACKS(T_Trace)                                                   \
    template void VTWE::traceRegister<T_Trace>(VTWE__Syms*, T_Trace*);                             \
    template void VTWE::traceInit<T_Trace>(void*, T_Trace*, uint32_t);                             \
    template void VTWE::traceInitTop<T_Trace>(void*, T_Trace*);                                    \
    template void VTWE::traceInitSub0<T_Trace>(void*, T_Trace*);                                   \
    template void VTWE::traceFullTop0<T_Trace>(void*, typename T_Trace::Buffer*);                  \
    template void VTWE::traceFullSub0<T_Trace>(void*, typename T_Trace::Buffer*);

#define TWE_TRACE_CHANGE_CALLBACKS(T_Trace)                                                        \
    template void VTWE::traceChgTop0<T_Trace>(void*, typename T_Trace::Buffer*);                   \
    template void VTWE::traceChgSub0<T_Trace>(void*, typename T_Trace::Buffer*);                   \
    template void VTWE::traceCleanup<T_Trace>(void*, T_Trace*);

#endif  // TWE_TRACE_CALLBACKS_H_
