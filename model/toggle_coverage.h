// Toggle coverage: each sampled net is compared with its shadow, and every bit that
// differs adds one to that bit's counter. A net that did not change costs one comparison
// of its whole stored value; only changed bits cost a counter increment.
//
// Every counter is fed by exactly one sampled net (aliases have no shadow of their own),
// so the order in which one place samples its nets does not change any count.
//
// Included by the model units that evaluate the design; not a public header.

#ifndef TWE_TOGGLE_COVERAGE_H_
#define TWE_TOGGLE_COVERAGE_H_

#include <type_traits>

#include "VTWE.h"
#include "coverage_points.h"
#include "design_blocks.h"

namespace twe {

// Adds one to the counter of every set bit of `changed`.
VL_ATTR_ALWINLINE void countChangedBits(uint32_t* bitCounters, uint64_t changed) {
    do {
        ++bitCounters[__builtin_ctzll(changed)];
        changed &= changed - 1;
    } while (changed);
}

template <Net net>
constexpr const ToggleNet& toggleNet() {
    return kToggleNets[static_cast<size_t>(net)];
}

// Samples a net of up to 64 bits against its shadow.
template <Net net, class T>
VL_ATTR_ALWINLINE void toggle(uint32_t* counts, T value, T& shadow) {
    static_assert(std::is_unsigned<T>::value, "nets are stored unsigned");
    static_assert(toggleNet<net>().width <= 8 * sizeof(T), "shadow narrower than the net");
    static_assert(toggleNet<net>().counter.share == Share::Own, "only own counters sample");
    if constexpr (!kCountCoverage) return;
    const T changed = value ^ shadow;
    if (VL_LIKELY(!changed)) return;
    shadow = value;
    countChangedBits(counts + counterOf(net, 0), changed);
}

// Samples a 72-bit net word by word, bits 0 to 31 first.
template <Net net>
VL_ATTR_ALWINLINE void toggle(uint32_t* counts, const VlWide<3>& value, VlWide<3>& shadow) {
    static_assert(toggleNet<net>().width == 72, "three-word nets are 72 bits");
    if constexpr (!kCountCoverage) return;
    for (int word = 0; word < 3; ++word) {
        const EData changed = value[word] ^ shadow[word];
        if (VL_LIKELY(!changed)) continue;
        shadow[word] = value[word];
        countChangedBits(counts + counterOf(net, 32 * word), changed);
    }
}

}  // namespace twe

//======================================================================
// Places of sampling

// The nets the design holds constant, once per settle pass: they can count only against
// their power-up shadows. Of the tied group only bit 0 of ras_key_int is compared.
void VTWE::toggleConstantNets(uint32_t* counts) {
    using namespace twe;
    if constexpr (!kCountCoverage) return;
    IData& keyShadow = __Vtoggle_TWE.ras_key_int;
    if ((keyShadow ^ kRasKey) & 1) {
        ++counts[kCounters.tied];
        keyShadow = (keyShadow & ~1U) | (kRasKey & 1);
    }
    toggle<Net::RAS_IS_KEY_MATCH>(counts, CData{1}, __Vtoggle_RAS16X48_K32.IS_KEY_MATCH);
}

// Before the clocked logic: the inputs, the condition wires, and the two fed-back nets
// as the previous pass left them.
void VTWE::toggleEvaluationInputs(uint32_t* counts) {
    using namespace twe;
    TweShadows& s = __Vtoggle_TWE;
    RasShadows& rs = __Vtoggle_RAS16X48_K32;
    const RasState& r = TWE.RAS16X48_K32;
    toggle<Net::TWE_VA48_CAM_hit>(counts, TWE.VA48_CAM_hit, s.VA48_CAM_hit);
    toggle<Net::RAS_RAS_STACK_rd_data>(counts, r.RAS_STACK_rd_data, rs.RAS_STACK_rd_data);
    toggle<Net::TWE_clk>(counts, clk, s.clk);
    toggle<Net::TWE_res_n>(counts, res_n, s.res_n);
    toggle<Net::TWE_lock>(counts, lock, s.lock);
    toggle<Net::TWE_unlock>(counts, unlock, s.unlock);
    toggle<Net::TWE_virt_addr_in_vld>(counts, virt_addr_in_vld, s.virt_addr_in_vld);
    toggle<Net::TWE_data_from_memory_vld>(counts, data_from_memory_vld, s.data_from_memory_vld);
    toggle<Net::TWE_IS_KEY_MATCH>(counts, CData{key == kTweKey}, s.IS_KEY_MATCH);
    toggle<Net::TWE_mode>(counts, mode, s.mode);
    toggle<Net::TWE_key>(counts, key, s.key);
    toggle<Net::TWE_data_from_memory>(counts, data_from_memory, s.data_from_memory);
    toggle<Net::TWE_virt_addr_in>(counts, virt_addr_in, s.virt_addr_in);
    toggle<Net::TWE_pte_root_addr>(counts, pte_root_addr, s.pte_root_addr);
    toggle<Net::RAS_DO_IDLE>(counts, r.DO_IDLE, rs.DO_IDLE);
    toggle<Net::RAS_DO_LOCK>(counts, r.DO_LOCK, rs.DO_LOCK);
    toggle<Net::RAS_DO_UNLOCK>(counts, r.DO_UNLOCK, rs.DO_UNLOCK);
    toggle<Net::TWE_DO_LOCK>(counts, TWE.DO_LOCK, s.DO_LOCK);
    toggle<Net::TWE_START_TWE>(counts, TWE.START_TWE, s.START_TWE);
    toggle<Net::TWE_DO_UNLOCK>(counts, TWE.DO_UNLOCK, s.DO_UNLOCK);
    toggle<Net::TWE_IS_TLB_HIT>(counts, TWE.IS_TLB_HIT, s.IS_TLB_HIT);
    toggle<Net::TWE_NEXT_LEVEL>(counts, TWE.NEXT_LEVEL, s.NEXT_LEVEL);
}

// After the rising-edge registers changed.
void VTWE::toggleRisingEdgeRegisters(uint32_t* counts) {
    using namespace twe;
    TweShadows& s = __Vtoggle_TWE;
    CamShadows& cs = __Vtoggle_VA48_CAM;
    toggle<Net::RAS_STATE>(counts, TWE.RAS16X48_K32.STATE, __Vtoggle_RAS16X48_K32.STATE);
    toggle<Net::TWE_IS_LOCKED>(counts, CData{TWE.STATE == ST_LOCKED}, s.IS_LOCKED);
    toggle<Net::TWE_STATE>(counts, TWE.STATE, s.STATE);
    toggle<Net::CAM_HEAD>(counts, TWE.VA48_CAM.HEAD, cs.HEAD);
    toggle<Net::CAM_HEAD_PLUS_1>(counts, TWE.VA48_CAM.HEAD_PLUS_1, cs.HEAD_PLUS_1);
    toggle<Net::TWE_locked>(counts, locked, s.locked);
}

// After the falling-edge update of the stack.
void VTWE::toggleFallingEdgeRegisters(uint32_t* counts) {
    using namespace twe;
    RasShadows& rs = __Vtoggle_RAS16X48_K32;
    StackShadows& ss = __Vtoggle_RAS_STACK;
    const RasState& r = TWE.RAS16X48_K32;
    toggle<Net::RAS_RAS_STACK_empty>(counts, r.RAS_STACK_empty, rs.RAS_STACK_empty);
    toggle<Net::RAS_RAS_STACK_full>(counts, r.RAS_STACK_full, rs.RAS_STACK_full);
    toggle<Net::STACK_HEAD>(counts, r.RAS_STACK.HEAD, ss.HEAD);
    toggle<Net::STACK_HEAD_PLUS_1>(counts, r.RAS_STACK.HEAD_PLUS_1, ss.HEAD_PLUS_1);
    toggle<Net::STACK_HEAD_MINUS_1>(counts, r.RAS_STACK.HEAD_MINUS_1, ss.HEAD_MINUS_1);
}

// After the controllers' combinational blocks and the cache lookup.
void VTWE::toggleCombinationalOutputs(uint32_t* counts) {
    using namespace twe;
    TweShadows& s = __Vtoggle_TWE;
    RasShadows& rs = __Vtoggle_RAS16X48_K32;
    const RasState& r = TWE.RAS16X48_K32;
    toggle<Net::TWE_DO_IDLE>(counts, TWE.DO_IDLE, s.DO_IDLE);
    toggle<Net::RAS_RAS_STACK_rd>(counts, r.RAS_STACK_rd, rs.RAS_STACK_rd);
    toggle<Net::RAS_NEXT_STATE>(counts, r.NEXT_STATE, rs.NEXT_STATE);
    toggle<Net::RAS_RAS_STACK_status>(counts, r.RAS_STACK_status, rs.RAS_STACK_status);
    toggle<Net::TWE_ras_write_active_int>(counts, TWE.ras_write_active_int, s.ras_write_active_int);
    toggle<Net::TWE_ras_out_addr_val_int>(counts, TWE.ras_out_addr_val_int, s.ras_out_addr_val_int);
    toggle<Net::TWE_ras_empty_int>(counts, TWE.ras_empty_int, s.ras_empty_int);
    toggle<Net::TWE_ras_full_int>(counts, TWE.ras_full_int, s.ras_full_int);
    toggle<Net::TWE_ras_locked_int>(counts, TWE.ras_locked_int, s.ras_locked_int);
    toggle<Net::RAS_RAS_STACK_wr>(counts, r.RAS_STACK_wr, rs.RAS_STACK_wr);
    toggle<Net::TWE_ras_out_addr_int>(counts, TWE.ras_out_addr_int, s.ras_out_addr_int);
    toggle<Net::RAS_RAS_STACK_wr_data>(counts, r.RAS_STACK_wr_data, rs.RAS_STACK_wr_data);
    toggle<Net::TWE_data_to_memory_vld>(counts, data_to_memory_vld, s.data_to_memory_vld);
    toggle<Net::TWE_phys_addr_out_vld>(counts, phys_addr_out_vld, s.phys_addr_out_vld);
    toggle<Net::TWE_twe_active>(counts, twe_active, s.twe_active);
    toggle<Net::TWE_NEXT_STATE>(counts, TWE.NEXT_STATE, s.NEXT_STATE);
    toggle<Net::TWE_data_to_memory>(counts, data_to_memory, s.data_to_memory);
    toggle<Net::TWE_phys_addr_out>(counts, phys_addr_out, s.phys_addr_out);
    toggle<Net::TWE_data_from_tlb>(counts, TWE.data_from_tlb, s.data_from_tlb);
    toggle<Net::TWE_VA48_CAM_wr_data>(counts, TWE.VA48_CAM_wr_data, s.VA48_CAM_wr_data);
    toggle<Net::TWE_VA48_CAM_rd>(counts, TWE.VA48_CAM_rd, s.VA48_CAM_rd);
    toggle<Net::TWE_VA48_CAM_wr>(counts, TWE.VA48_CAM_wr, s.VA48_CAM_wr);
    toggle<Net::CAM_compare>(counts, TWE.VA48_CAM.compare, __Vtoggle_VA48_CAM.compare);
    toggle<Net::TWE_VA48_CAM_rd_data>(counts, TWE.VA48_CAM_rd_data, s.VA48_CAM_rd_data);
}

#endif  // TWE_TOGGLE_COVERAGE_H_
