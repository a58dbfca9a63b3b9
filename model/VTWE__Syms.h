// Symbol table of the TWE model: state shared by the model's units that is not design
// state — the instance name, the waveform writer, scheduling flags and the coverage
// counters. Owned by the model.

#ifndef VTWE__SYMS_H_
#define VTWE__SYMS_H_

#include "verilated.h"

#include "VTWE.h"
#include "coverage_points.h"

namespace twe {
class TraceFile;
}

class alignas(VL_CACHE_LINE_BYTES) VTWE__Syms final : public VerilatedSyms {
public:
    const char* const instance_name;
    bool dumping = false;         // a waveform file is open and samples are written
    VerilatedMutex dumper_mutex;  // guards dumper and dumper_file
    VerilatedVcdC* dumper VL_GUARDED_BY(dumper_mutex) = nullptr;
    twe::TraceFile* dumper_file VL_GUARDED_BY(dumper_mutex) = nullptr;  // the writer's file
    bool activity = false;   // the model was evaluated since the last change sample
    uint32_t base_code = 0;  // first trace code of this model
    bool did_init = false;   // the initial evaluation has run
    VTWE* const top_instance;
    uint32_t coverage_counts[twe::kCounterCount];
    VerilatedScope scope_RAS16X48_K32;

    VTWE__Syms(VTWE* topp, const char* namep);
    ~VTWE__Syms() = default;
    VL_UNCOPYABLE(VTWE__Syms);

    const char* name() const { return instance_name; }
};

#endif  // VTWE__SYMS_H_
