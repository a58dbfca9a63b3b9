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

#include "verilated.h"

class VTWE__Syms;
class VerilatedFstC;
class VerilatedVcdC;
template <class T_Buffer>
class VerilatedTraceBuffer;

class alignas(VL_CACHE_LINE_BYTES) VTWE final : public VerilatedModule {
public:
    //----------------------------------------------------------------------
    // Ports, in declaration order

    VL_IN8(clk, 0, 0);
    VL_IN8(res_n, 0, 0);  // synchronous reset, active low
    VL_IN8(lock, 0, 0);
    VL_IN8(unlock, 0, 0);
    VL_IN16(key, 15, 0);
    VL_IN64(virt_addr_in, 47, 0);
    VL_IN8(virt_addr_in_vld, 0, 0);
    VL_IN64(data_from_memory, 39, 0);
    VL_IN8(data_from_memory_vld, 0, 0);
    VL_IN8(mode, 1, 0);
    VL_IN64(pte_root_addr, 47, 0);
    VL_OUT8(locked, 0, 0);
    VL_OUT64(phys_addr_out, 47, 0);
    VL_OUT8(phys_addr_out_vld, 0, 0);
    VL_OUT64(data_to_memory, 47, 0);
    VL_OUT8(data_to_memory_vld, 0, 0);
    VL_OUT8(twe_active, 0, 0);

    //----------------------------------------------------------------------
    // Design state

    // RAS_STACK (module STACK__D30_N10): 16 x 48-bit LIFO, changes on the falling edge.
    struct StackState {
        QData MEMORY[16];
        CData HEAD;         // index of the top entry; 0 = empty
        CData HEAD_PLUS_1;  // stored copies, refreshed whenever HEAD changes
        CData HEAD_MINUS_1;
        IData i;  // loop variable of the initial block
    };

    // RAS16X48_K32 (module RAS__KQ4): lock controller in front of RAS_STACK.
    struct RasState {
        CData STATE;  // 1 = locked, 0 = unlocked
        CData NEXT_STATE;
        CData RAS_STACK_status;
        CData RAS_STACK_wr;
        QData RAS_STACK_wr_data;
        CData RAS_STACK_rd;
        QData RAS_STACK_rd_data;
        CData RAS_STACK_empty;  // stored copies of the stack's HEAD == 0 and HEAD == 15
        CData RAS_STACK_full;
        CData DO_IDLE;
        CData DO_LOCK;
        CData DO_UNLOCK;
        StackState RAS_STACK;
    };

    // VA48_CAM (module CAM__D48_N10_T24): 16-entry translation cache, FIFO fill.
    struct CamState {
        VlWide<3> MEMORY[16];  // bits 71:36 tag, 35:0 data
        CData HEAD;            // entry the next write goes to
        CData HEAD_PLUS_1;
        SData compare;  // bit i: entry i matches an enabled lookup
        struct {
            IData i;
        } unnamedblk1;  // loop variable of the initial block
    };

    // TWE: the walk controller.
    struct TweState {
        CData STATE;
        CData NEXT_STATE;
        CData VA48_CAM_hit;
        VlWide<3> data_from_tlb;
        CData DO_IDLE;
        CData DO_LOCK;
        CData DO_UNLOCK;
        CData IS_TLB_HIT;
        CData NEXT_LEVEL;
        CData START_TWE;
        CData VA48_CAM_rd;
        VlWide<3> VA48_CAM_rd_data;
        CData VA48_CAM_wr;
        VlWide<3> VA48_CAM_wr_data;
        // Outputs of the RAS16X48_K32 instance
        CData ras_out_addr_val_int;
        QData ras_out_addr_int;
        CData ras_locked_int;
        CData ras_write_active_int;
        CData ras_empty_int;
        CData ras_full_int;
        CamState VA48_CAM;
        RasState RAS16X48_K32;
    } TWE;

    //----------------------------------------------------------------------
    // Toggle-coverage shadows: each sampled net's value when it was last compared. Port
    // aliases count through the net they are wired to and have none; of the nets tied to
    // constants only TWE ras_key_int has one.

    struct TweShadows {
        CData clk;
        CData res_n;
        CData lock;
        CData unlock;
        SData key;
        QData virt_addr_in;
        CData virt_addr_in_vld;
        QData data_from_memory;
        CData data_from_memory_vld;
        CData mode;
        QData pte_root_addr;
        CData locked;
        QData phys_addr_out;
        CData phys_addr_out_vld;
        QData data_to_memory;
        CData data_to_memory_vld;
        CData twe_active;
        CData STATE;
        CData NEXT_STATE;
        CData VA48_CAM_hit;
        IData ras_key_int;
        CData ras_out_addr_val_int;
        QData ras_out_addr_int;
        CData ras_locked_int;
        CData ras_write_active_int;
        CData ras_empty_int;
        CData ras_full_int;
        VlWide<3> data_from_tlb;
        CData DO_IDLE;
        CData DO_LOCK;
        CData DO_UNLOCK;
        CData IS_KEY_MATCH;
        CData IS_LOCKED;
        CData IS_TLB_HIT;
        CData NEXT_LEVEL;
        CData START_TWE;
        CData VA48_CAM_rd;
        VlWide<3> VA48_CAM_rd_data;
        CData VA48_CAM_wr;
        VlWide<3> VA48_CAM_wr_data;
    } __Vtoggle_TWE;

    struct CamShadows {
        CData HEAD;
        CData HEAD_PLUS_1;
        SData compare;
    } __Vtoggle_VA48_CAM;

    struct RasShadows {
        CData STATE;
        CData NEXT_STATE;
        CData RAS_STACK_status;
        CData RAS_STACK_wr;
        QData RAS_STACK_wr_data;
        CData RAS_STACK_rd;
        QData RAS_STACK_rd_data;
        CData RAS_STACK_empty;
        CData RAS_STACK_full;
        CData DO_IDLE;
        CData DO_LOCK;
        CData DO_UNLOCK;
        CData IS_KEY_MATCH;
    } __Vtoggle_RAS16X48_K32;

    struct StackShadows {
        CData HEAD;
        CData HEAD_PLUS_1;
        CData HEAD_MINUS_1;
    } __Vtoggle_RAS_STACK;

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
    // Register the model's waveform callbacks with a writer, VCD or FST (the same scopes,
    // names and values in both); levels and options are unused.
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

    // Waveform callbacks of either writer: T_Trace is VerilatedVcd or VerilatedFst, T_Buffer
    // its buffer (VerilatedVcdBuffer, VerilatedFstBuffer); `userp` is the model's symbol table
    template <class T_Trace>
    static void traceRegister(VTWE__Syms* symsp, T_Trace* tracep);
    template <class T_Trace>
    static void traceInit(void* userp, T_Trace* tracep, uint32_t code);
    template <class T_Trace>
    static void traceInitTop(void* userp, T_Trace* tracep);
    template <class T_Trace>
    static void traceInitSub0(void* userp, T_Trace* tracep);
    template <class T_Buffer>
    static void traceFullTop0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp);
    template <class T_Buffer>
    static void traceFullSub0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp);
    template <class T_Buffer>
    static void traceChgTop0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp);
    template <class T_Buffer>
    static void traceChgSub0(void* userp, VerilatedTraceBuffer<T_Buffer>* bufp);
    template <class T_Trace>
    static void traceCleanup(void* userp, T_Trace* tracep);

    // Building blocks of the logic functions, defined in design_blocks.h. Each counts its
    // own line and branch points into `counts` (VTWE__Syms::coverage_counts).
    inline void tweConditionWires();
    inline void tweDoIdle();
    inline void tweCombinational(uint32_t* counts);
    inline void tweRisingEdge(uint32_t* counts);
    inline void camCompareAndLookup(uint32_t* counts);
    inline void camRisingEdge(uint32_t* counts);
    inline void rasConditionWires();
    inline void rasStackReadEnable(uint32_t* counts);
    inline void rasCombinational(uint32_t* counts);
    inline void rasRisingEdge(uint32_t* counts);
    inline void stackFlagsFromHead();
    inline void stackReadPort();
    inline void stackFallingEdge(uint32_t* counts);

    // Toggle sampling at the places of the evaluation functions, defined in
    // toggle_coverage.h
    inline void toggleConstantNets(uint32_t* counts);
    inline void toggleEvaluationInputs(uint32_t* counts);
    inline void toggleRisingEdgeRegisters(uint32_t* counts);
    inline void toggleFallingEdgeRegisters(uint32_t* counts);
    inline void toggleCombinationalOutputs(uint32_t* counts);
};

#endif  // VTWE_H_
