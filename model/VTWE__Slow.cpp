// Construction, configuration and the logic that runs only at start-up: the design's
// initial blocks and the settle functions of the initial evaluation.

#include "VTWE.h"

#include <string>

#include "VTWE__Syms.h"
#include "design_blocks.h"
#include "toggle_coverage.h"
#include "verilated_cov.h"

namespace {
// A hardware string literal: eight bits per character, most significant character first,
// packed into 32-bit words least significant word first.
template <size_t Words, size_t N>
constexpr VlWide<Words> packString(const char (&text)[N]) {
    // N counts the terminating NUL, so the string has N - 1 characters at four per word;
    // kWaveformFile's 17 characters need 5 words, since 4 words hold only 16.
    static_assert(N - 1 <= Words * 4, "string does not fit");
    VlWide<Words> words{};
    for (size_t i = 0; i + 1 < N; ++i) {
        // Character i goes to bit (N - 2 - i) * 8, so the last character lands at bit 0. For the
        // 17-character file name (N = 18), the first character lands at bit 136, which is word 4,
        // shift 8; bits 144 and up stay 0.
        const size_t bit = (N - 2 - i) * 8;
        words.m_storage[bit / 32] |= static_cast<EData>(static_cast<unsigned char>(text[i]))
                                     << (bit % 32);
    }
    return words;
}

constexpr VlWide<5> kDumpFileName = packString<5>(VTWE::kWaveformFile);

// $test$plusargs("trace"): announce and open the waveform file.
bool openTraceIfRequested(VTWE* modelp) {
    // Without +trace nothing is printed or opened; the returned flag is what the callers' branch
    // coverage points count.
    if (!VL_TESTPLUSARGS_I("trace")) return false;
    VL_WRITEF("[%0t] Tracing to logs/vlt_dump.vcd...\n\n", 64, vl_time_stamp64(), -12);
    Verilated::threadContextp()->dumpfile(VL_CVT_PACK_STR_NW(5, kDumpFileName.data()));
    modelp->_traceDumpOpen();
    return true;
}
}  // namespace

//======================================================================
// Construction

VTWE::VTWE(const char* _vcname__)
    : VerilatedModule{_vcname__} {
    // The symbol table is built before _ctor_var_reset gives every member its power-up value.
    syms = new VTWE__Syms{this, name()};
    _ctor_var_reset();
}

VTWE::~VTWE() {
    // The null check lets an object whose syms was cleared skip closing the waveform file.
    if (syms) closeTrace();
    delete syms;
    syms = nullptr;
}

void VTWE::__Vconfigure(VTWE__Syms* symsp, bool first) {
    // The given table replaces syms, and its coverage_counts are the counters that registration
    // points at.
    syms = symsp;
    _configure_coverage(symsp, first);
    // Unit and precision of -12 match the -12 that the initial blocks pass with %0t.
    Verilated::threadContextp()->timeunit(-12);
    Verilated::threadContextp()->timeprecision(-12);
}

// Register one coverage point with the runtime's coverage database.
void VTWE::__vlCoverInsert(uint32_t* countp, bool enable, const char* filenamep, int lineno,
                           int column, const char* hierp, const char* pagep, const char* commentp,
                           const char* linescovp) {
    // A disabled point is registered on this one shared counter instead of its own, and the
    // counter is zeroed again at each insert, so the model's counter for that point is left as it
    // was.
    static uint32_t fakeZeroCount = 0;  // shared by every disabled point
    if (!enable) countp = &fakeZeroCount;
    *countp = 0;
    VerilatedCovContext* const covp = Verilated::threadContextp()->coveragep();
    covp->_inserti(countp);
    covp->_insertf(__FILE__, __LINE__);  // superseded by the filename and lineno keys
    // The point's hierarchy is reported under the model's own name, so two models give distinct
    // keys.
    const std::string fullHier = std::string{name()} + hierp;
    // The "linescov" key is passed only when linescovp has text.
    covp->_insertp("hier", name(),            //
                   "filename", filenamep,     //
                   "lineno", lineno,          //
                   "column", column,          //
                   "hier", fullHier.c_str(),  //
                   "page", pagep,             //
                   "comment", commentp,       //
                   linescovp[0] ? "linescov" : "", linescovp);
}

//======================================================================
// Initial blocks

void VTWE::_initial__TOP__5(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_initial__TOP__5\n"););
    using namespace twe;
    uint32_t* const countsp = symsp->coverage_counts;
    RasState& ras = TWE.RAS16X48_K32;

    // RAS_STACK
    for (ras.RAS_STACK.i = 0; ras.RAS_STACK.i < 16; ++ras.RAS_STACK.i) {
        ras.RAS_STACK.MEMORY[ras.RAS_STACK.i] = 0;
        cover<Cov::STACK_228_block>(countsp);
    }
    // All 16 elements count as written, so the next waveform sample emits the whole cleared
    // memory.
    markAllWritten<16>(ras.RAS_STACK.__Vwritten_MEMORY);
    ras.RAS_STACK.HEAD = 0;
    cover<Cov::STACK_227_block>(countsp);

    // RAS16X48_K32
    ras.STATE = kRasLocked;
    ras.RAS_STACK_wr = 0;
    ras.RAS_STACK_rd = 0;
    ras.RAS_STACK_wr_data = 0;
    // The RAS16X48_K32 and TWE initial blocks each test the plusarg, and each records its own
    // branch point with the result.
    branch<Cov::RAS_93_if>(countsp, openTraceIfRequested(this));
    VL_WRITEF("[%0t] Model running...\n\n", 64, vl_time_stamp64(), -12);
    cover<Cov::RAS_86_block>(countsp);

    // VA48_CAM
    CamState& cam = TWE.VA48_CAM;
    // The CAM's loop variable lives in unnamedblk1, as the header declares it.
    for (cam.unnamedblk1.i = 0; cam.unnamedblk1.i < 16; ++cam.unnamedblk1.i) {
        clearEntry(cam.MEMORY[cam.unnamedblk1.i]);
        cover<Cov::CAM_379_block>(countsp);
    }
    markAllWritten<16>(cam.__Vwritten_MEMORY);
    cam.HEAD = 0;
    cover<Cov::CAM_378_block>(countsp);

    // TWE
    TWE.STATE = ST_LOCKED;
    TWE.VA48_CAM_wr = 0;
    TWE.VA48_CAM_rd = 0;
    branch<Cov::TWE_162_if>(countsp, openTraceIfRequested(this));
    VL_WRITEF("[%0t] Model running...\n\n", 64, vl_time_stamp64(), -12);
    cover<Cov::TWE_156_block>(countsp);
}

//======================================================================
// Settle functions: every combinational value from the current state

void VTWE::_settle__TOP__1(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_settle__TOP__1\n"););
    uint32_t* const countsp = symsp->coverage_counts;
    tweConditionWires();
    rasConditionWires();
    // The stack read enable is computed here, ahead of the settle pass's toggle samples, which
    // take their values with no skipping.
    rasStackReadEnable(countsp);
    sampleToggles<twe::Place::Settle>(countsp);
    sampleClockToggle(countsp);
    sampleToggles<twe::Place::Inputs>(countsp);
    sampleToggles<twe::Place::InputWires>(countsp);
}

void VTWE::_settle__TOP__7(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_settle__TOP__7\n"););
    uint32_t* const countsp = symsp->coverage_counts;
    // HEAD's flags are set before the read port reads MEMORY[HEAD]. The controllers and the lookup
    // then run. If rd_data or hit changes, the initial loop's change check repeats the settle.
    stackFlagsFromHead();
    stackReadPort();
    afterRisingEdge();
    tweDoIdle();
    tweCombinational(countsp);
    camCompareAndLookup(countsp);
    rasCombinational(countsp);
    sampleToggles<twe::Place::Fall>(countsp);
    sampleToggles<twe::Place::FallWires>(countsp);
    sampleToggles<twe::Place::Rise>(countsp);
    sampleToggles<twe::Place::RiseWires>(countsp);
    sampleToggles<twe::Place::Comb>(countsp);
    sampleToggles<twe::Place::RasComb>(countsp);
    m_staleOutputs = twe::kAllOutputs;  // the evaluation that follows samples every place again
}
