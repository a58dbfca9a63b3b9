// The value behind every trace code of the TWE model, by change group. Both the full
// sample and the change sample walk these lists, so each code's value is written once.
//
// Codes are offsets from the model's first code (VTWE__Syms::base_code); a code owns one
// 32-bit slot of the writer's old-value buffer per 32 bits of its value, so codes of wide
// values are followed by a gap. A net visible under several names (a port seen at the
// top and inside TWE, a sub-instance port on a TWE net, a parameter passed down) is
// declared under each name with the same code and sampled once.

#ifndef TWE_TRACE_VALUES_H_
#define TWE_TRACE_VALUES_H_

#include "verilated_trace.h"

#include "VTWE.h"
#include "design_blocks.h"

namespace twe {

// Writes the values of one sample into the writer's buffer: every value (a full sample),
// or only those that differ from the ones last written, at one comparison each (a change
// sample). The buffer is the VCD or the FST writer's (T_Buffer VerilatedVcdBuffer or
// VerilatedFstBuffer); both keep the old values the same way.
template <bool Full, class T_Buffer>
class Sample {
public:
    Sample(VerilatedTraceBuffer<T_Buffer>* buffer, uint32_t baseCode)
        : m_buffer{buffer}
        , m_base{buffer->oldp(baseCode)} {}

    void bit(uint32_t code, CData v) {
        if constexpr (Full)
            m_buffer->fullBit(m_base + code, v);
        else
            m_buffer->chgBit(m_base + code, v);
    }
    void cdata(uint32_t code, CData v, int bits) {
        if constexpr (Full)
            m_buffer->fullCData(m_base + code, v, bits);
        else
            m_buffer->chgCData(m_base + code, v, bits);
    }
    void sdata(uint32_t code, SData v) {
        if constexpr (Full)
            m_buffer->fullSData(m_base + code, v, 16);
        else
            m_buffer->chgSData(m_base + code, v, 16);
    }
    void idata(uint32_t code, IData v) {
        if constexpr (Full)
            m_buffer->fullIData(m_base + code, v, 32);
        else
            m_buffer->chgIData(m_base + code, v, 32);
    }
    void qdata(uint32_t code, QData v, int bits) {
        if constexpr (Full)
            m_buffer->fullQData(m_base + code, v, bits);
        else
            m_buffer->chgQData(m_base + code, v, bits);
    }
    void wdata(uint32_t code, const VlWide<3>& v) {
        if constexpr (Full)
            m_buffer->fullWData(m_base + code, v.data(), 72);
        else
            m_buffer->chgWData(m_base + code, v.data(), 72);
    }

private:
    VerilatedTraceBuffer<T_Buffer>* const m_buffer;
    uint32_t* const m_base;
};

template <class T_Buffer>
using FullSample = Sample<true, T_Buffer>;
template <class T_Buffer>
using ChangeSample = Sample<false, T_Buffer>;

//----------------------------------------------------------------------
// Group 0: loop variables of the initial blocks (changed only by initial/settle)

template <class Sample>
VL_ATTR_ALWINLINE void sampleInitialGroup(const VTWE& m, Sample& s) {
    s.idata(1, m.TWE.VA48_CAM.unnamedblk1.i);
    s.idata(2, m.TWE.RAS16X48_K32.RAS_STACK.i);
}

//----------------------------------------------------------------------
// Group 1: combinational nets, changed by any evaluation pass

template <class Sample>
VL_ATTR_ALWINLINE void sampleCombinationalGroup(const VTWE& m, Sample& s) {
    const VTWE::TweState& t = m.TWE;
    const VTWE::RasState& r = t.RAS16X48_K32;
    s.cdata(3, t.NEXT_STATE, 3);
    s.bit(4, t.VA48_CAM_hit);
    s.bit(5, t.ras_out_addr_val_int);
    s.qdata(6, t.ras_out_addr_int, 48);
    s.bit(8, t.ras_locked_int);
    s.bit(9, t.ras_write_active_int);
    s.bit(10, t.ras_empty_int);
    s.bit(11, t.ras_full_int);
    s.wdata(12, t.data_from_tlb);
    s.bit(15, t.DO_IDLE);
    s.bit(16, t.DO_LOCK);
    s.bit(17, t.DO_UNLOCK);
    s.bit(18, t.IS_TLB_HIT);
    s.bit(19, t.NEXT_LEVEL);
    s.bit(20, t.START_TWE);
    s.bit(21, t.VA48_CAM_rd);
    s.wdata(22, t.VA48_CAM_rd_data);
    s.bit(25, t.VA48_CAM_wr);
    s.wdata(26, t.VA48_CAM_wr_data);
    s.sdata(29, t.VA48_CAM.compare);
    s.bit(30, r.NEXT_STATE);
    s.bit(31, r.RAS_STACK_status);
    s.bit(32, r.RAS_STACK_wr);
    s.qdata(33, r.RAS_STACK_wr_data, 48);
    s.bit(35, r.RAS_STACK_rd);
    s.qdata(36, r.RAS_STACK_rd_data, 48);
    s.bit(38, r.DO_IDLE);
    s.bit(39, r.DO_LOCK);
    s.bit(40, r.DO_UNLOCK);
}

//----------------------------------------------------------------------
// Group 2: registers of the rising clk edge

template <class Sample>
VL_ATTR_ALWINLINE void sampleRisingEdgeGroup(const VTWE& m, Sample& s) {
    const VTWE::TweState& t = m.TWE;
    s.cdata(41, t.STATE, 3);
    s.bit(42, t.STATE == ST_LOCKED);  // IS_LOCKED
    for (uint32_t i = 0; i < 16; ++i) s.wdata(43 + 3 * i, t.VA48_CAM.MEMORY[i]);
    s.cdata(91, t.VA48_CAM.HEAD, 4);
    s.cdata(92, (t.VA48_CAM.HEAD + 1) & 0xF, 4);  // HEAD_PLUS_1
    s.bit(93, t.RAS16X48_K32.STATE);
}

//----------------------------------------------------------------------
// Group 3: the stack memory, changed on the falling clk edge

template <class Sample>
VL_ATTR_ALWINLINE void sampleFallingEdgeGroup(const VTWE& m, Sample& s) {
    const VTWE::StackState& stack = m.TWE.RAS16X48_K32.RAS_STACK;
    s.bit(94, stack.HEAD == 0);   // empty
    s.bit(95, stack.HEAD == 15);  // full
    for (uint32_t i = 0; i < 16; ++i) s.qdata(96 + 2 * i, stack.MEMORY[i], 48);
    s.cdata(128, stack.HEAD, 4);
    s.cdata(129, (stack.HEAD + 1) & 0xF, 4);  // HEAD_PLUS_1
    s.cdata(130, (stack.HEAD - 1) & 0xF, 4);  // HEAD_MINUS_1
}

//----------------------------------------------------------------------
// Ports and TWE IS_KEY_MATCH: in every sample

template <class Sample>
VL_ATTR_ALWINLINE void samplePortGroup(const VTWE& m, Sample& s) {
    s.bit(131, m.clk);
    s.bit(132, m.res_n);
    s.bit(133, m.lock);
    s.bit(134, m.unlock);
    s.sdata(135, m.key);
    s.qdata(136, m.virt_addr_in, 48);
    s.bit(138, m.virt_addr_in_vld);
    s.qdata(139, m.data_from_memory, 40);
    s.bit(141, m.data_from_memory_vld);
    s.cdata(142, m.mode, 2);
    s.qdata(143, m.pte_root_addr, 48);
    s.bit(145, m.locked);
    s.qdata(146, m.phys_addr_out, 48);
    s.bit(148, m.phys_addr_out_vld);
    s.qdata(149, m.data_to_memory, 48);
    s.bit(151, m.data_to_memory_vld);
    s.bit(152, m.twe_active);
    s.bit(153, m.key == kTweKey);  // IS_KEY_MATCH
}

//----------------------------------------------------------------------
// Parameters and constant nets: written by the full sample only

template <class T_Buffer>
void sampleConstants(FullSample<T_Buffer>& s) {
    static const VlWide<3> zero72{};
    s.idata(154, 16);       // KEY_WIDTH, VA48_CAM_NUM_OF_ENTRIES, RAS_SIZE
    s.sdata(155, kTweKey);  // TWE KEY
    s.idata(156, 2);        // VAXX_MODE_WIDTH
    s.idata(157, 48);       // VA48_ADDR_WIDTH, PA48_ADDR_WIDTH, RAS_WIDTH
    s.idata(158, 12);       // index and page-offset widths, VA48_PTE_LEVEL3_LOW
    s.idata(159, 40);       // VA48_PTE_ENTRY_WIDTH
    s.idata(160, 36);       // VA48_PTE_PAGE_BASE_ADDR_WIDTH, VA48_CAM_TAG_WIDTH
    s.idata(161, 4);        // VAXX_PTE_PAGE_STATUS_WIDTH
    s.idata(162, 9);        // VA48_PTE_OFFSET_SIZE
    s.idata(163, 47);       // VA48_PTE_LEVEL0_HIGH
    s.idata(164, 39);
    s.idata(165, 38);
    s.idata(166, 30);
    s.idata(167, 29);
    s.idata(168, 21);
    s.idata(169, 20);       // VA48_PTE_LEVEL3_HIGH
    s.idata(170, 72);       // VA48_CAM_ENTRY_WIDTH
    s.wdata(171, zero72);   // VA48_ZERO_PTE, ZERO_CAM_ENTRY, VA48_CAM ZERO_DATA
    s.qdata(174, 0, 48);    // 48-bit zeros and the tied-off ras_in_addr_int
    s.idata(176, kRasKey);  // ras_key_int, RAS16X48_K32 key and KEY
    s.bit(177, 0);          // tied-off request inputs, DO_READ_STACK, DO_WRITE_STACK
    s.idata(178, 72);       // VA48_CAM DATA_WIDTH
    s.idata(179, 16);       // VA48_CAM NUM_ENTRIES, RAS_STACK num_of_entries
    s.idata(180, 36);       // VA48_CAM TAG_WIDTH
    s.idata(181, 4);        // VA48_CAM ADDR_WIDTH
    s.idata(182, 36);       // VA48_CAM ENTRY_WIDTH
    s.cdata(183, 0, 4);     // ZERO_ADDR
    s.idata(184, 32);       // RAS16X48_K32 KEY_WIDTH
    s.bit(185, 1);          // RAS16X48_K32 IS_KEY_MATCH
    s.idata(186, 48);       // RAS_STACK data_width
    s.idata(187, 4);        // RAS_STACK addr_width
}

}  // namespace twe

#endif  // TWE_TRACE_VALUES_H_
