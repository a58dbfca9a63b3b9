// Evaluation step of the TWE model: the clock loop, the initial evaluation, and the
// per-pass logic functions.

#include "VTWE.h"

#include "VTWE__Syms.h"
#include "design_blocks.h"
#include "toggle_coverage.h"

namespace {
// Passes one step may take before the model is declared not to converge.
constexpr int kConvergeLimit = 100;

// Stop with the runtime's fatal error, after one change check at debug level 1 has
// shown which signals still change.
[[noreturn]] void didNotConverge(VTWE* modelp, VTWE__Syms* symsp, const char* msgp) {
    const int savedDebug = Verilated::debug();
    Verilated::debug(1);
    modelp->_change_request(symsp);
    Verilated::debug(savedDebug);
    VL_FATAL_MT("TWE.sv", 13, "", msgp);
    std::abort();  // the fatal routine does not return
}

// Runs `pass` until the nets that feed back stop changing, at most kConvergeLimit times.
template <class Pass>
VL_ATTR_ALWINLINE void untilSettled(VTWE* modelp, VTWE__Syms* symsp, const char* failurep,
                                    Pass pass) {
    int passes = 0;
    do {
        pass();
        if (VL_UNLIKELY(++passes > kConvergeLimit)) didNotConverge(modelp, symsp, failurep);
    } while (VL_UNLIKELY(modelp->_change_request(symsp)));
}
}  // namespace

//======================================================================
// Step

void VTWE::eval_step() {
    VL_DEBUG_IF(VL_DBG_MSGF("+++++TOP Evaluate VTWE::eval\n"););
    _eval_debug_assertions();
    _eval_clear_wide_inputs();
    if (VL_UNLIKELY(!syms->did_init)) _eval_initial_loop(syms);
    untilSettled(this, syms,
                 "Verilated model didn't converge\n"
                 "- See DIDNOTCONVERGE in the Verilator manual",
                 [this] {
                     VL_DEBUG_IF(VL_DBG_MSGF("+ Clock loop\n"););
                     syms->activity = true;
                     _eval(syms);
                 });
}

void VTWE::_eval_initial_loop(VTWE__Syms* symsp) {
    symsp->did_init = true;  // first, so that the initial blocks run once per model
    _eval_initial(symsp);
    symsp->activity = true;
    untilSettled(this, symsp,
                 "Verilated model didn't DC converge\n"
                 "- See DIDNOTCONVERGE in the Verilator manual",
                 [this, symsp] {
                     _eval_settle(symsp);
                     _eval(symsp);
                 });
}

void VTWE::eval_end_step() {
    VL_DEBUG_IF(VL_DBG_MSGF("+eval_end_step VTWE::eval_end_step\n"););
    if (VL_UNLIKELY(syms->dumping)) _traceDump();
}

//======================================================================
// Logic of every evaluation pass

// Before the clocked logic: the condition wires of TWE and RAS16X48_K32.
void VTWE::_combo__TOP__2(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_combo__TOP__2\n"););
    tweConditionWires();
    rasConditionWires();
    uint32_t* __restrict const countsp = symsp->coverage_counts;
    sampleClockToggle(countsp);
    m_staleOutputs |= sampleSourceToggles<twe::Place::Inputs, twe::Place::InputWires>(countsp);
}

// Rising clk edge: TWE and VA48_CAM registers and the RAS16X48_K32 state.
void VTWE::_sequent__TOP__3(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_sequent__TOP__3\n"););
    uint32_t* __restrict const countsp = symsp->coverage_counts;
    tweRisingEdge(countsp);
    camRisingEdge(countsp);
    rasRisingEdge(countsp);
    afterRisingEdge();
    m_staleOutputs |= sampleSourceToggles<twe::Place::Rise, twe::Place::RiseWires>(countsp);
}

// Falling clk edge: the stack memory.
void VTWE::_sequent__TOP__4(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_sequent__TOP__4\n"););
    uint32_t* __restrict const countsp = symsp->coverage_counts;
    stackFallingEdge(countsp);
    m_staleOutputs |= sampleSourceToggles<twe::Place::Fall, twe::Place::FallWires>(countsp);
}

// After the clocked logic: the controllers' combinational blocks, the cache lookup and
// the stack's read port. The stack is read after RAS16X48_K32 used its rd_data, and the
// lookup after TWE used its hit; the scheduler repeats the pass when either changed.
void VTWE::_combo__TOP__6(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_combo__TOP__6\n"););
    uint32_t* __restrict const countsp = symsp->coverage_counts;
    tweDoIdle();
    tweCombinational(countsp);
    camCompareAndLookup(countsp);
    rasStackReadEnable(countsp);
    rasCombinational(countsp);
    stackReadPort();
    sampleCombinationalToggles(countsp);
}
