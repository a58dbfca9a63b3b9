// Start-up drivers: the initial and settle evaluation, variable reset, final, and the
// registration of every coverage point.

#include "VTWE.h"

#include <string>

#include "VTWE__Syms.h"
#include "coverage_points.h"

//======================================================================
// Initial evaluation

void VTWE::_eval_initial(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_eval_initial\n"););
    clk_last = clk;  // the clock present at the first step is never an edge
    _initial__TOP__5(symsp);
    for (CData& flag : trace_activity) flag = 1;
}

void VTWE::_eval_settle(VTWE__Syms* __restrict symsp) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_eval_settle\n"););
    _settle__TOP__1(symsp);
    for (CData& flag : trace_activity) flag = 1;
    _settle__TOP__7(symsp);
}

void VTWE::final() { VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::final\n");); }

//======================================================================
// Power-up values

namespace {
// Random bits of exactly the signal's width, under the runtime's reset policy.
void randomize(CData& v, int bits) { v = static_cast<CData>(VL_RAND_RESET_I(bits)); }
void randomize(SData& v, int bits) { v = static_cast<SData>(VL_RAND_RESET_I(bits)); }
void randomize(IData& v, int bits) { v = VL_RAND_RESET_I(bits); }
void randomize(QData& v, int bits) { v = VL_RAND_RESET_Q(bits); }
void randomize(VlWide<3>& v, int bits) { VL_RAND_RESET_W(bits, v.data()); }
}  // namespace

// In declaration order, each instance's toggle shadows after its variables; the order
// fixes the value each variable draws from a seeded source.
void VTWE::_ctor_var_reset() {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_ctor_var_reset\n"););
    randomize(clk, 1);
    randomize(res_n, 1);
    randomize(lock, 1);
    randomize(unlock, 1);
    randomize(key, 16);
    randomize(virt_addr_in, 48);
    randomize(virt_addr_in_vld, 1);
    randomize(data_from_memory, 40);
    randomize(data_from_memory_vld, 1);
    randomize(mode, 2);
    randomize(pte_root_addr, 48);
    randomize(locked, 1);
    randomize(phys_addr_out, 48);
    randomize(phys_addr_out_vld, 1);
    randomize(data_to_memory, 48);
    randomize(data_to_memory_vld, 1);
    randomize(twe_active, 1);

    TweState& t = TWE;
    randomize(t.STATE, 3);
    randomize(t.NEXT_STATE, 3);
    randomize(t.VA48_CAM_hit, 1);
    randomize(t.data_from_tlb, 72);
    randomize(t.DO_IDLE, 1);
    randomize(t.DO_LOCK, 1);
    randomize(t.DO_UNLOCK, 1);
    randomize(t.IS_TLB_HIT, 1);
    randomize(t.NEXT_LEVEL, 1);
    randomize(t.START_TWE, 1);
    randomize(t.VA48_CAM_rd, 1);
    randomize(t.VA48_CAM_rd_data, 72);
    randomize(t.VA48_CAM_wr, 1);
    randomize(t.VA48_CAM_wr_data, 72);
    randomize(t.ras_out_addr_val_int, 1);
    randomize(t.ras_out_addr_int, 48);
    randomize(t.ras_locked_int, 1);
    randomize(t.ras_write_active_int, 1);
    randomize(t.ras_empty_int, 1);
    randomize(t.ras_full_int, 1);

    TweShadows& ts = __Vtoggle_TWE;
    randomize(ts.clk, 1);
    randomize(ts.res_n, 1);
    randomize(ts.lock, 1);
    randomize(ts.unlock, 1);
    randomize(ts.key, 16);
    randomize(ts.virt_addr_in, 48);
    randomize(ts.virt_addr_in_vld, 1);
    randomize(ts.data_from_memory, 40);
    randomize(ts.data_from_memory_vld, 1);
    randomize(ts.mode, 2);
    randomize(ts.pte_root_addr, 48);
    randomize(ts.locked, 1);
    randomize(ts.phys_addr_out, 48);
    randomize(ts.phys_addr_out_vld, 1);
    randomize(ts.data_to_memory, 48);
    randomize(ts.data_to_memory_vld, 1);
    randomize(ts.twe_active, 1);
    randomize(ts.STATE, 3);
    randomize(ts.NEXT_STATE, 3);
    randomize(ts.VA48_CAM_hit, 1);
    randomize(ts.ras_key_int, 32);
    randomize(ts.ras_out_addr_val_int, 1);
    randomize(ts.ras_out_addr_int, 48);
    randomize(ts.ras_locked_int, 1);
    randomize(ts.ras_write_active_int, 1);
    randomize(ts.ras_empty_int, 1);
    randomize(ts.ras_full_int, 1);
    randomize(ts.data_from_tlb, 72);
    randomize(ts.DO_IDLE, 1);
    randomize(ts.DO_LOCK, 1);
    randomize(ts.DO_UNLOCK, 1);
    randomize(ts.IS_KEY_MATCH, 1);
    randomize(ts.IS_LOCKED, 1);
    randomize(ts.IS_TLB_HIT, 1);
    randomize(ts.NEXT_LEVEL, 1);
    randomize(ts.START_TWE, 1);
    randomize(ts.VA48_CAM_rd, 1);
    randomize(ts.VA48_CAM_rd_data, 72);
    randomize(ts.VA48_CAM_wr, 1);
    randomize(ts.VA48_CAM_wr_data, 72);

    CamState& cam = TWE.VA48_CAM;
    for (VlWide<3>& entry : cam.MEMORY) randomize(entry, 72);
    randomize(cam.HEAD, 4);
    randomize(cam.HEAD_PLUS_1, 4);
    randomize(cam.compare, 16);
    cam.unnamedblk1.i = 0;
    randomize(__Vtoggle_VA48_CAM.HEAD, 4);
    randomize(__Vtoggle_VA48_CAM.HEAD_PLUS_1, 4);
    randomize(__Vtoggle_VA48_CAM.compare, 16);

    RasState& ras = TWE.RAS16X48_K32;
    randomize(ras.STATE, 1);
    randomize(ras.NEXT_STATE, 1);
    randomize(ras.RAS_STACK_status, 1);
    randomize(ras.RAS_STACK_wr, 1);
    randomize(ras.RAS_STACK_wr_data, 48);
    randomize(ras.RAS_STACK_rd, 1);
    randomize(ras.RAS_STACK_rd_data, 48);
    randomize(ras.RAS_STACK_empty, 1);
    randomize(ras.RAS_STACK_full, 1);
    randomize(ras.DO_IDLE, 1);
    randomize(ras.DO_LOCK, 1);
    randomize(ras.DO_UNLOCK, 1);
    RasShadows& rs = __Vtoggle_RAS16X48_K32;
    randomize(rs.STATE, 1);
    randomize(rs.NEXT_STATE, 1);
    randomize(rs.RAS_STACK_status, 1);
    randomize(rs.RAS_STACK_wr, 1);
    randomize(rs.RAS_STACK_wr_data, 48);
    randomize(rs.RAS_STACK_rd, 1);
    randomize(rs.RAS_STACK_rd_data, 48);
    randomize(rs.RAS_STACK_empty, 1);
    randomize(rs.RAS_STACK_full, 1);
    randomize(rs.DO_IDLE, 1);
    randomize(rs.DO_LOCK, 1);
    randomize(rs.DO_UNLOCK, 1);
    randomize(rs.IS_KEY_MATCH, 1);

    StackState& stack = ras.RAS_STACK;
    for (QData& entry : stack.MEMORY) randomize(entry, 48);
    randomize(stack.HEAD, 4);
    randomize(stack.HEAD_PLUS_1, 4);
    randomize(stack.HEAD_MINUS_1, 4);
    randomize(stack.i, 32);
    randomize(__Vtoggle_RAS_STACK.HEAD, 4);
    randomize(__Vtoggle_RAS_STACK.HEAD_PLUS_1, 4);
    randomize(__Vtoggle_RAS_STACK.HEAD_MINUS_1, 4);

    randomize(__Vtemp_lookup_key, 72);
    randomize(__Vtemp_lookup_data, 72);
    randomize(__Vtemp_fill_entry, 72);
    randomize(__Vtemp_cam_result, 72);
    randomize(__Vtemp_cam_raw_compare, 16);
    randomize(__Vtemp_stack_top, 48);
    __Vtemp_cam_scan = 0;

    randomize(VA48_CAM_hit_last, 1);
    randomize(RAS_STACK_rd_data_last, 48);
    for (CData& flag : trace_activity) randomize(flag, 1);
}

//======================================================================
// Coverage registration

void VTWE::_configure_coverage(VTWE__Syms* __restrict symsp, bool first) {
    VL_DEBUG_IF(VL_DBG_MSGF("+    VTWE::_configure_coverage\n"););
    using namespace twe;
    for (const Registration& row : kRegistrationOrder) {
        if (!row.net) {
            const LineBranchPoint& p = kLineBranchPoints[row.index];
            const InstanceInfo& where = info(p.instance);
            __vlCoverInsert(&symsp->coverage_counts[counterOf(static_cast<Cov>(row.index))], first,
                            where.filename, p.line, p.column, where.hier,
                            p.branch ? where.branchPage : where.linePage, p.comment, p.linescov);
            continue;
        }
        const ToggleNet& net = kToggleNets[row.index];
        const InstanceInfo& where = info(net.instance);
        for (unsigned bit = 0; bit < net.width; ++bit) {
            const std::string comment =
                net.ranged ? std::string{net.name} + '[' + std::to_string(bit) + ']'
                           : std::string{net.name};
            __vlCoverInsert(&symsp->coverage_counts[counterOf(static_cast<Net>(row.index), bit)],
                            first, where.filename, net.line, net.column, where.hier,
                            where.togglePage, comment.c_str(), "");
        }
    }
}
