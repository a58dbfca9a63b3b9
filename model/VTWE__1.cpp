// One evaluation pass, the change check that decides whether another pass is needed,
// and the width checks of the inputs.

#include "VTWE.h"

#include "VTWE__Syms.h"

void VTWE::_eval(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_eval\n"););
    _combo__TOP__2(symsp);
    trace_activity[1] = 1;
    if (!clk_last && clk) {
        _sequent__TOP__3(symsp);
        trace_activity[2] = 1;
    }
    if (!clk && clk_last) {
        _sequent__TOP__4(symsp);
        trace_activity[3] = 1;
    }
    _combo__TOP__6(symsp);
    clk_last = clk;
}

QData VTWE::_change_request(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_change_request\n"););
    return _change_request_1(symsp);
}

// The two nets that feed logic computed earlier in the pass.
QData VTWE::_change_request_1(VTWE__Syms* __restrict) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_change_request_1\n"););
    const QData hitChange = TWE.VA48_CAM_hit ^ VA48_CAM_hit_last;
    const QData dataChange = TWE.RAS16X48_K32.RAS_STACK_rd_data ^ RAS_STACK_rd_data_last;
    const QData change = dataChange | hitChange;
    VL_DEBUG_IF(if (change) {
        if (hitChange) VL_DBG_MSGF("        CHANGE: TWE.sv:105: TWE.VA48_CAM_hit\n");
        if (dataChange) {
            VL_DBG_MSGF("        CHANGE: RAS.sv:59: TWE.RAS16X48_K32.RAS_STACK_rd_data\n");
        }
    });
    VA48_CAM_hit_last = TWE.VA48_CAM_hit;
    RAS_STACK_rd_data_last = TWE.RAS16X48_K32.RAS_STACK_rd_data;
    return change;
}

// The testbench must keep bits above a port's width at 0; the narrow inputs are checked.
void VTWE::_eval_debug_assertions() {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_eval_debug_assertions\n"););
    if (VL_UNLIKELY(clk & 0xFEU)) Verilated::overWidthError("clk");
    if (VL_UNLIKELY(res_n & 0xFEU)) Verilated::overWidthError("res_n");
    if (VL_UNLIKELY(lock & 0xFEU)) Verilated::overWidthError("lock");
    if (VL_UNLIKELY(unlock & 0xFEU)) Verilated::overWidthError("unlock");
    if (VL_UNLIKELY(virt_addr_in_vld & 0xFEU)) Verilated::overWidthError("virt_addr_in_vld");
    if (VL_UNLIKELY(data_from_memory_vld & 0xFEU)) {
        Verilated::overWidthError("data_from_memory_vld");
    }
    if (VL_UNLIKELY(mode & 0xFCU)) Verilated::overWidthError("mode");
}

// The wide inputs are not checked, but bits above their width must not reach the design,
// its outputs or its coverage: they are cleared before the evaluation reads them.
void VTWE::_eval_clear_wide_inputs() {
    virt_addr_in &= VL_MASK_Q(48);
    data_from_memory &= VL_MASK_Q(40);
    pte_root_addr &= VL_MASK_Q(48);
}
