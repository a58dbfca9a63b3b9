// Cycle-based model of the TWE page-table walk engine.
//
// One VTWE object is the whole design: the top module TWE with its translation cache
// VA48_CAM and the lockable return-address stack RAS16X48_K32 around RAS_STACK. Ports are
// public members that the testbench writes and reads between evaluations; the state of
// the four instances follows, under the design's own hierarchical names
// (TWE.STATE, TWE.VA48_CAM.HEAD, TWE.RAS16X48_K32.RAS_STACK.MEMORY, ...).
//
// Signals are two-state and stored unsigned in the smallest of 8, 16, 32 or 64 bits that
// holds them; 72-bit signals are three 32-bit words, least significant first. Bits above
// a signal's width are always 0.

#ifndef VTWE_H_
#define VTWE_H_

#include <type_traits>

#include "coverage_points.h"
#include "design_nets.h"
#include "verilated.h"

class VTWE__Syms;
class VerilatedVcdC;
class VerilatedFstC;

namespace twe {
// The member type of a signal of `Width` bits.
template <int Width>
using Storage = std::conditional_t<
    (Width <= 8), CData,
    std::conditional_t<(Width <= 16), SData,
                       std::conditional_t<(Width <= 32), IData,
                                          std::conditional_t<(Width <= 64), QData, VlWide<3>>>>>;
static_assert(sizeof(Storage<72>) == 12, "72-bit signals are three 32-bit words");
}  // namespace twe

// Members of the rows of design_nets.h: a port or net holds its value in a member of its
// name; a memory in an array.
#define TWE_MEMBER(inst, name, width, ...) twe::Storage<width> name;
#define TWE_MEMORY_MEMBER(inst, name, width, elements, group)                                      \
    twe::Storage<width> name[elements];                                                            \
    uint32_t __Vwritten_##name;  // elements written since the last waveform sample

class alignas(VL_CACHE_LINE_BYTES) VTWE final : public VerilatedModule {
public:
    //----------------------------------------------------------------------
    // Ports, in declaration order

    TWE_TWE_ROWS(TWE_SKIP, TWE_MEMBER, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                 TWE_SKIP)

    //----------------------------------------------------------------------
    // Design state: each instance's nets and memories, under the design's names

    // RAS_STACK (module STACK__D30_N10): 16 x 48-bit LIFO, changes on the falling edge.
    // MEMORY[HEAD] is the top entry; HEAD 0 is empty.
    struct StackState {
        TWE_STACK_ROWS(TWE_SKIP, TWE_SKIP, TWE_MEMBER, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                       TWE_MEMORY_MEMBER, TWE_SKIP)
        IData i;  // loop variable of the initial block
    };

    // RAS16X48_K32 (module RAS__KQ4): lock controller in front of RAS_STACK; STATE 1 is
    // locked.
    struct RasState {
        TWE_RAS_ROWS(TWE_SKIP, TWE_SKIP, TWE_MEMBER, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                     TWE_MEMORY_MEMBER, TWE_SKIP)
        StackState RAS_STACK;
    };

    // VA48_CAM (module CAM__D48_N10_T24): 16-entry translation cache, FIFO fill; entries
    // hold the tag in bits 71:36 and the data in 35:0.
    struct CamState {
        TWE_CAM_ROWS(TWE_SKIP, TWE_SKIP, TWE_MEMBER, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                     TWE_MEMORY_MEMBER, TWE_SKIP)
        struct {
            IData i;
        } unnamedblk1;  // loop variable of the initial block
    };

    // TWE: the walk controller, with the outputs of RAS16X48_K32 it reads.
    struct TweState {
        TWE_TWE_ROWS(TWE_SKIP, TWE_SKIP, TWE_MEMBER, TWE_SKIP, TWE_SKIP, TWE_SKIP, TWE_SKIP,
                     TWE_MEMORY_MEMBER, TWE_SKIP)
        CamState VA48_CAM;
        RasState RAS16X48_K32;
    } TWE;

    //----------------------------------------------------------------------
    // Toggle-coverage shadows: each sampled net's value when it was last compared, laid
    // out by twe::kShadowLayout (nets of up to 16 bits share words).

    uint64_t __Vtoggle[twe::kShadowLayout.words];
    // The groups of combinational outputs (twe::kTweOutputs, twe::kRasOutputs) for which a
    // value they are computed from (an input, a register, a memory element, or the cache's
    // read data they read back) changed since they were last sampled; while none did, the
    // outputs are the sampled ones.
    uint8_t m_staleOutputs;
    // Samples every place in every pass, skipping nothing: the reference the tests
    // compare the skipping with.
    bool m_sampleEveryPass = false;

    //----------------------------------------------------------------------
    // Working variables of the combinational logic (written before read in every pass)

    VlWide<3> __Vtemp_lookup_key;   // TWE: cache key of the lookup step
    VlWide<3> __Vtemp_lookup_data;  // TWE: cache read data taken by the lookup step
    VlWide<3> __Vtemp_fill_entry;   // TWE: cache entry built by the fill step
    VlWide<3> __Vtemp_cam_result;   // VA48_CAM: entry found by the scan
    SData __Vtemp_cam_raw_compare;  // VA48_CAM: tag matches before gating
    QData __Vtemp_stack_top;        // RAS_STACK: MEMORY[HEAD] as read
    IData __Vtemp_cam_scan;         // VA48_CAM: scan index of the lookup

    //----------------------------------------------------------------------
    // Scheduling bookkeeping

    CData clk_last;           // clk at the end of the previous pass; edges are detected against it
    CData VA48_CAM_hit_last;  // change detection of the two nets that feed back
    QData RAS_STACK_rd_data_last;
    // Signal groups that may have changed since the last waveform change sample:
    // [0] initial/settle, [1] any pass, [2] rising clk edge, [3] falling clk edge.
    CData trace_activity[4];

    VTWE__Syms* syms = nullptr;  // owned

    //----------------------------------------------------------------------
    // Public interface

    explicit VTWE(const char* name = "TOP");
    ~VTWE();
    VL_UNCOPYABLE(VTWE);

    // Evaluate after the inputs changed.
    void eval_step();
    // End of a time step: writes a waveform sample while dumping.
    void eval_end_step();
    // End of simulation (the design has no final blocks).
    void final();
    // Register the model's waveform callbacks with a writer; levels and options are unused.
    // The FST writer's is in the library twe_model_fst, which links the runtime's FST
    // writer.
    void trace(VerilatedVcdC* tfp, int levels, int options = 0);
    void trace(VerilatedFstC* tfp, int levels, int options = 0);
    // Close the waveform file the design opened under +trace, if it is open (destroying
    // the model does it too). A file that lost any of its writes is reported with the
    // runtime's "%Error:" and sets the runtime's error flag.
    void closeTrace();

    // The waveform file the design names in its $dumpfile under +trace.
    static constexpr char kWaveformFile[] = "logs/vlt_dump.vcd";

    //----------------------------------------------------------------------
    // Internals (public, as the model's units and tests reach them directly)

    void __Vconfigure(VTWE__Syms* symsp, bool first);
    void _configure_coverage(VTWE__Syms* symsp, bool first);
    void __vlCoverInsert(uint32_t* countp, bool enable, const char* filenamep, int lineno,
                         int column, const char* hierp, const char* pagep, const char* commentp,
                         const char* linescovp);
    void _ctor_var_reset();

    // Scheduler
    void _eval_initial_loop(VTWE__Syms* symsp);
    void _eval_initial(VTWE__Syms* symsp);
    void _eval_settle(VTWE__Syms* symsp);
    void _eval(VTWE__Syms* symsp);
    QData _change_request(VTWE__Syms* symsp);
    QData _change_request_1(VTWE__Syms* symsp);
    void _eval_debug_assertions();
    void _eval_clear_wide_inputs();

    // Logic, in the order the scheduler may run it
    void _settle__TOP__1(VTWE__Syms* symsp);
    void _combo__TOP__2(VTWE__Syms* symsp);
    void _sequent__TOP__3(VTWE__Syms* symsp);
    void _sequent__TOP__4(VTWE__Syms* symsp);
    void _initial__TOP__5(VTWE__Syms* symsp);
    void _combo__TOP__6(VTWE__Syms* symsp);
    void _settle__TOP__7(VTWE__Syms* symsp);

    // Waveform control
    void _traceDumpOpen();
    void _traceDump();
    void _traceDumpClose();

    // Waveform callbacks, for the runtime's VCD (VerilatedVcd) and FST (VerilatedFst)
    // writers; `userp` is the model's symbol table. Defined in trace/trace_callbacks.h.
    template <class T_Trace>
    static void traceRegister(VTWE__Syms* symsp, T_Trace* tracep);
    template <class T_Trace>
    static void traceInit(void* userp, T_Trace* tracep, uint32_t code);
    template <class T_Trace>
    static void traceInitTop(void* userp, T_Trace* tracep);
    template <class T_Trace>
    static void traceInitSub0(void* userp, T_Trace* tracep);
    template <class T_Trace>
    static void traceFullTop0(void* userp, typename T_Trace::Buffer* bufp);
    template <class T_Trace>
    static void traceFullSub0(void* userp, typename T_Trace::Buffer* bufp);
    template <class T_Trace>
    static void traceChgTop0(void* userp, typename T_Trace::Buffer* bufp);
    template <class T_Trace>
    static void traceChgSub0(void* userp, typename T_Trace::Buffer* bufp);
    template <class T_Trace>
    static void traceCleanup(void* userp, T_Trace* tracep);

    // Building blocks of the logic functions, defined in design_blocks.h. Each counts its
    // own line and branch points into `counts` (VTWE__Syms::coverage_counts).
    inline bool tweKeyMatches() const;  // TWE IS_KEY_MATCH
    inline bool tweIsLocked() const;    // TWE IS_LOCKED
    inline void tweConditionWires();
    inline void tweDoIdle();
    inline void afterRisingEdge();
    inline void tweCombinational(uint32_t* __restrict countsp);
    inline void activeIn(CData next);
    inline QData nextTableBase() const;
    inline void tweLookupLevel(uint32_t* __restrict countsp);
    template <size_t L>
    inline void tweWalkLevel(uint32_t* __restrict countsp);
    inline void tweFill(uint32_t* __restrict countsp);
    inline void tweRisingEdge(uint32_t* __restrict countsp);
    inline void camCompareAndLookup(uint32_t* __restrict countsp);
    inline void camRisingEdge(uint32_t* __restrict countsp);
    inline void rasConditionWires();
    inline void rasStackReadEnable(uint32_t* __restrict countsp);
    inline void rasCombinational(uint32_t* __restrict countsp);
    inline void rasRisingEdge(uint32_t* __restrict countsp);
    inline void stackFlagsFromHead();
    inline void stackReadPort();
    inline void stackFallingEdge(uint32_t* __restrict countsp);
    template <class T, size_t N>
    inline void writeMemory(T (&memory)[N], uint32_t& written, unsigned index, const T& value);

    // Toggle sampling of the nets compared at one place of the evaluation, defined in
    // toggle_coverage.h
    template <twe::Place place>
    inline uint8_t sampleToggles(uint32_t* __restrict countsp);
    inline void sampleClockToggle(uint32_t* __restrict countsp);
    template <twe::Place place, twe::Place wires>
    inline uint8_t sampleSourceToggles(uint32_t* __restrict countsp);
    inline void sampleCombinationalToggles(uint32_t* __restrict countsp);
};

#undef TWE_MEMBER
#undef TWE_MEMORY_MEMBER

#endif  // VTWE_H_
