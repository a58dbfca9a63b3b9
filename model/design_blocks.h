// The design's behaviour, block by block: the walk controller TWE, its translation cache
// VA48_CAM, the lock controller RAS16X48_K32 and the stack memory RAS_STACK. Each block
// also counts its line and branch coverage points. The evaluation functions
// (_combo__TOP__2, _sequent__TOP__3, ... in VTWE.cpp and VTWE__Slow.cpp) arrange these
// blocks in the order the scheduler needs.
//
// Included by the model units that evaluate the design; not a public header.

#ifndef TWE_DESIGN_BLOCKS_H_
#define TWE_DESIGN_BLOCKS_H_

#include "VTWE.h"
#include "coverage_points.h"

namespace twe {

//----------------------------------------------------------------------
// Design constants

constexpr SData kTweKey = param::TWE_KEY;          // unlocks the engine
constexpr IData kRasKey = param::TWE_ras_key_int;  // RAS16X48_K32 KEY, tied by TWE

// TWE STATE encoding
enum WalkState : CData {
    ST_IDLE = 0,
    ST_WALK_L0 = 1,
    ST_WALK_L1 = 2,
    ST_WALK_L2 = 3,
    ST_WALK_L3 = 4,
    ST_FILL = 5,
    ST_DONE = 6,
    ST_LOCKED = 7,
};

constexpr CData kRasLocked = 1;  // RAS16X48_K32 STATE
constexpr CData kRasUnlocked = 0;

// Page-table entry bits 35:0, the 4 KiB page offset, and the index bits of one level.
constexpr QData kPageBaseMask = VL_MASK_Q(param::TWE_VA48_PTE_PAGE_BASE_ADDR_WIDTH);
constexpr QData kPageOffsetMask = VL_MASK_Q(param::TWE_VA48_PTE_PAGE_OFFSET_WIDTH);
constexpr QData kIndexMask = VL_MASK_Q(param::TWE_VA48_PTE_OFFSET_SIZE);
constexpr unsigned kPageShift = param::TWE_VA48_PTE_PAGE_OFFSET_WIDTH;

//----------------------------------------------------------------------
// 72-bit cache entries: tag in bits 71:36, data in bits 35:0

inline void packEntry(VlWide<3>& entry, QData tag, QData data) {
    entry[0] = static_cast<IData>(data);
    entry[1] = static_cast<IData>((data >> 32) & 0xF) | static_cast<IData>(tag << 4);
    entry[2] = static_cast<IData>(tag >> 28) & 0xFF;
}
inline QData entryTag(const VlWide<3>& entry) {
    return (static_cast<QData>(entry[2]) << 28) | (entry[1] >> 4);
}
inline QData entryData(const VlWide<3>& entry) {
    return (static_cast<QData>(entry[1] & 0xF) << 32) | entry[0];
}
inline void clearEntry(VlWide<3>& entry) { entry[0] = entry[1] = entry[2] = 0; }

//----------------------------------------------------------------------
// Memories: each write marks its element for the next waveform change sample.

template <class T, size_t N>
VL_ATTR_ALWINLINE void writeElement(T (&memory)[N], uint32_t& written, unsigned index,
                                    const T& value) {
    memory[index] = value;
    written |= uint32_t{1} << index;
}

template <size_t N>
VL_ATTR_ALWINLINE void markAllWritten(uint32_t& written) {
    written = (uint64_t{1} << N) - 1;
}

//----------------------------------------------------------------------
// Coverage counting

template <Cov point>
VL_ATTR_ALWINLINE void cover(uint32_t* __restrict countsp) {
    constexpr uint16_t index = counterOf(point);
    if constexpr (kCountCoverage) ++countsp[index];
}
template <Cov point>
VL_ATTR_ALWINLINE void cover(uint32_t* __restrict countsp, uint32_t times) {
    constexpr uint16_t index = counterOf(point);
    if constexpr (kCountCoverage) countsp[index] += times;
}

// An if/else pair, named by its "if" point: counts the arm `taken` selects and returns
// `taken`, so that `if (branch<Cov::X_if>(countsp, c))` stands for the source's `if (c)`.
template <Cov ifPoint>
VL_ATTR_ALWINLINE bool branch(uint32_t* __restrict countsp, bool taken) {
    constexpr size_t row = static_cast<size_t>(ifPoint);
    static_assert(kLineBranchPoints[row].comment[0] == 'i'
                      && kLineBranchPoints[row + 1].comment[0] == 'e'
                      && kLineBranchPoints[row + 1].line == kLineBranchPoints[row].line,
                  "the else point follows its if point");
    constexpr uint16_t ifCounter = counterOf(ifPoint);
    constexpr uint16_t elseCounter = counterOf(static_cast<Cov>(row + 1));
    if constexpr (kCountCoverage) ++countsp[taken ? ifCounter : elseCounter];
    return taken;
}

//----------------------------------------------------------------------
// The walk's levels: the virtual-address bits that index each level's table, the state
// that waits for the level's entry and the state after it, and the level's points.

struct WalkLevel {
    unsigned indexLow;  // index bits indexLow + 8 : indexLow
    WalkState state;
    WalkState next;
    Cov casePoint;
    Cov waitPoint;  // if (!NEXT_LEVEL): request this level's entry
    Cov nextPoint;  // if (NEXT_LEVEL): on to the next level
    Cov idlePoint;  // if (DO_IDLE): withdrawn
};

inline constexpr WalkLevel kWalkLevels[] = {
    {param::TWE_VA48_PTE_LEVEL0_LOW, ST_WALK_L0, ST_WALK_L1, Cov::TWE_230_case, Cov::TWE_231_if,
     Cov::TWE_247_if, Cov::TWE_244_if},
    {param::TWE_VA48_PTE_LEVEL1_LOW, ST_WALK_L1, ST_WALK_L2, Cov::TWE_253_case, Cov::TWE_254_if,
     Cov::TWE_260_if, Cov::TWE_265_if},
    {param::TWE_VA48_PTE_LEVEL2_LOW, ST_WALK_L2, ST_WALK_L3, Cov::TWE_269_case, Cov::TWE_270_if,
     Cov::TWE_276_if, Cov::TWE_281_if},
    {param::TWE_VA48_PTE_LEVEL3_LOW, ST_WALK_L3, ST_FILL, Cov::TWE_285_case, Cov::TWE_286_if,
     Cov::TWE_292_if, Cov::TWE_296_if},
};
inline constexpr size_t kLastLevel = 3;

// The byte address of a level's entry in the table at `tableBase`: the index scaled by
// the 8-byte entry size.
constexpr QData levelEntry(QData tableBase, QData va, size_t level) {
    return tableBase | (((va >> kWalkLevels[level].indexLow) & kIndexMask) << 3);
}

}  // namespace twe

//======================================================================
// TWE walk controller

// The two wires the controller decodes without holding them: the key match and the
// locked state.
bool VTWE::tweKeyMatches() const { return key == twe::kTweKey; }
bool VTWE::tweIsLocked() const { return TWE.STATE == twe::ST_LOCKED; }

// Condition wires that depend on the inputs and the cache's hit.
void VTWE::tweConditionWires() {
    TweState& t = TWE;
    t.START_TWE = res_n & virt_addr_in_vld;
    t.DO_LOCK = lock & !unlock;
    t.DO_UNLOCK = unlock & !lock & tweKeyMatches();
    t.IS_TLB_HIT = t.START_TWE & t.VA48_CAM_hit;
    t.NEXT_LEVEL = t.START_TWE & data_from_memory_vld & !t.VA48_CAM_hit;
}

// DO_IDLE depends on STATE as well: while locked it follows unlock, else the request.
void VTWE::tweDoIdle() { TWE.DO_IDLE = !(res_n & (tweIsLocked() ? unlock : virt_addr_in_vld)); }

// What follows the rising-edge registers: the wires decoded from TWE STATE and the
// cache's HEAD.
void VTWE::afterRisingEdge() {
    locked = tweIsLocked();
    TWE.VA48_CAM.HEAD_PLUS_1 = (TWE.VA48_CAM.HEAD + 1) & 0xF;
}

// The controller's combinational block: NEXT_STATE, the outputs and the cache request.
// Defaults first, then the rules of the current state in source order; a later rule
// overrides an earlier one.
VL_ATTR_ALWINLINE void VTWE::tweCombinational(uint32_t* __restrict countsp) {
    using namespace twe;
    TweState& t = TWE;
    cover<Cov::TWE_344_block>(countsp);
    cover<Cov::TWE_196_block>(countsp);
    clearEntry(t.data_from_tlb);
    data_to_memory = 0;
    data_to_memory_vld = 0;
    phys_addr_out = 0;
    phys_addr_out_vld = 0;
    twe_active = 0;
    t.VA48_CAM_rd = 0;
    t.VA48_CAM_wr = 0;
    clearEntry(t.VA48_CAM_wr_data);

    switch (t.STATE) {
    case ST_LOCKED:
        cover<Cov::TWE_210_case>(countsp);
        if (branch<Cov::TWE_211_if>(countsp, !t.DO_UNLOCK)) t.NEXT_STATE = ST_LOCKED;
        if (branch<Cov::TWE_214_if>(countsp, t.DO_UNLOCK)) t.NEXT_STATE = ST_IDLE;
        break;
    case ST_IDLE:
        cover<Cov::TWE_218_case>(countsp);
        if (branch<Cov::TWE_219_if>(countsp, t.DO_IDLE)) t.NEXT_STATE = ST_IDLE;
        if (branch<Cov::TWE_222_if>(countsp, t.DO_LOCK)) t.NEXT_STATE = ST_LOCKED;
        if (branch<Cov::TWE_225_if>(countsp, t.START_TWE)) activeIn(ST_WALK_L0);  // wins over lock
        break;
    case ST_WALK_L0:
        tweLookupLevel(countsp);
        break;
    case ST_WALK_L1:
        tweWalkLevel<1>(countsp);
        break;
    case ST_WALK_L2:
        tweWalkLevel<2>(countsp);
        break;
    case ST_WALK_L3:
        tweWalkLevel<3>(countsp);
        break;
    case ST_FILL:
        cover<Cov::TWE_300_case>(countsp);
        if (branch<Cov::TWE_301_if>(countsp, !t.DO_IDLE)) tweFill(countsp);
        if (branch<Cov::TWE_308_if>(countsp, t.DO_IDLE)) t.NEXT_STATE = ST_IDLE;
        break;
    case ST_DONE:
        cover<Cov::TWE_312_case>(countsp);
        if (branch<Cov::TWE_313_if>(countsp, !t.DO_IDLE)) t.NEXT_STATE = ST_DONE;
        if (branch<Cov::TWE_316_if>(countsp, t.DO_IDLE)) t.NEXT_STATE = ST_IDLE;
        break;
    }
}

// The engine is busy and goes to `next`.
void VTWE::activeIn(CData next) {
    TWE.NEXT_STATE = next;
    twe_active = 1;
}

// The engine keeps no copy of an entry: the next table's base is formed from the entry
// that memory holds on data_from_memory in the current cycle.
QData VTWE::nextTableBase() const {
    return (data_from_memory & twe::kPageBaseMask) << twe::kPageShift;
}

// Level 0: the page is looked up in the cache while the level-0 entry is requested; a
// hit ends the walk at once.
void VTWE::tweLookupLevel(uint32_t* __restrict countsp) {
    using namespace twe;
    TweState& t = TWE;
    constexpr WalkLevel level = kWalkLevels[0];
    cover<level.casePoint>(countsp);
    if (branch<level.waitPoint>(countsp, !t.NEXT_LEVEL)) {
        cover<Cov::TWE_330_block>(countsp);
        // Packed twice rather than copied: reading back the words just stored would stall.
        packEntry(__Vtemp_lookup_key, virt_addr_in >> kPageShift, 0);
        t.VA48_CAM_rd = 1;
        packEntry(t.VA48_CAM_wr_data, virt_addr_in >> kPageShift, 0);
        __Vtemp_lookup_data = t.VA48_CAM_rd_data;
        t.data_from_tlb = __Vtemp_lookup_data;
        activeIn(level.state);
        // The level-0 index replaces the root's low nine bits unscaled (the design's
        // behaviour; the other levels scale by the 8-byte entry size).
        data_to_memory =
            (pte_root_addr & ~kIndexMask) | ((virt_addr_in >> level.indexLow) & kIndexMask);
        data_to_memory_vld = 1;
    }
    if (branch<Cov::TWE_238_if>(countsp, t.IS_TLB_HIT)) {
        activeIn(ST_DONE);
        phys_addr_out =
            (entryData(t.data_from_tlb) << kPageShift) | (virt_addr_in & kPageOffsetMask);
        phys_addr_out_vld = 1;
    }
    if (branch<level.idlePoint>(countsp, t.DO_IDLE)) t.NEXT_STATE = ST_IDLE;
    if (branch<level.nextPoint>(countsp, t.NEXT_LEVEL)) {
        activeIn(level.next);
        data_to_memory = levelEntry(nextTableBase(), virt_addr_in, 1);
    }
}

// Levels 1 to 3: the level's entry is requested until memory answers; the answer leads
// to the next level's entry, or after level 3 to the fill.
template <size_t L>
void VTWE::tweWalkLevel(uint32_t* __restrict countsp) {
    using namespace twe;
    TweState& t = TWE;
    constexpr WalkLevel level = kWalkLevels[L];
    cover<level.casePoint>(countsp);
    if (branch<level.waitPoint>(countsp, !t.NEXT_LEVEL)) {
        activeIn(level.state);
        data_to_memory = levelEntry(nextTableBase(), virt_addr_in, L);
        data_to_memory_vld = 1;
    }
    if (branch<level.nextPoint>(countsp, t.NEXT_LEVEL)) {
        activeIn(level.next);
        if constexpr (L < kLastLevel) {
            data_to_memory = levelEntry(nextTableBase(), virt_addr_in, L + 1);
        }
    }
    if (branch<level.idlePoint>(countsp, t.DO_IDLE)) t.NEXT_STATE = ST_IDLE;
}

// Delivers the address and writes the translation into the cache.
void VTWE::tweFill(uint32_t* __restrict countsp) {
    using namespace twe;
    TweState& t = TWE;
    cover<Cov::TWE_339_block>(countsp);
    const QData tag = virt_addr_in >> kPageShift;
    const QData data = data_from_memory & kPageBaseMask;
    packEntry(__Vtemp_fill_entry, tag, data);
    t.VA48_CAM_wr = 1;
    packEntry(t.VA48_CAM_wr_data, tag, data);  // as the lookup's key: packed, not copied
    activeIn(ST_DONE);
    phys_addr_out_vld = 1;
    phys_addr_out = nextTableBase() | (virt_addr_in & kPageOffsetMask);
}

// Rising clk edge: the end-of-simulation command, then the state register.
void VTWE::tweRisingEdge(uint32_t* __restrict countsp) {
    using namespace twe;
    cover<Cov::TWE_174_block>(countsp);
    if (branch<Cov::TWE_181_if>(countsp, lock & unlock & !res_n)) {
        VL_WRITEF("*-* All Finished *-*\n");
        VL_FINISH_MT("TWE.sv", 183, "");
    }
    if (branch<Cov::TWE_175_if>(countsp, res_n)) {
        TWE.STATE = TWE.NEXT_STATE;
    } else {
        TWE.STATE = ST_LOCKED;
    }
}

//======================================================================
// VA48_CAM translation cache

// Tag compare of every entry against wr_data[71:36], then the lowest matching entry.
void VTWE::camCompareAndLookup(uint32_t* __restrict countsp) {
    using namespace twe;
    CamState& cam = TWE.VA48_CAM;
    const bool lookup = res_n & TWE.VA48_CAM_rd & !TWE.VA48_CAM_wr;

    // Only an enabled lookup can see the tag matches, so the compare is skipped otherwise.
    __Vtemp_cam_raw_compare = 0;
    if (lookup) {
        const QData keyTag = entryTag(TWE.VA48_CAM_wr_data);
        for (int i = 0; i < 16; ++i) {
            __Vtemp_cam_raw_compare |= static_cast<SData>(entryTag(cam.MEMORY[i]) == keyTag) << i;
        }
    }
    cam.compare = lookup ? __Vtemp_cam_raw_compare : 0;
    cover<Cov::CAM_406_block>(countsp);
    cover<Cov::CAM_407_block>(countsp, 16);

    // Scan upwards; the first match ends the scan, so several matches yield the lowest.
    clearEntry(__Vtemp_cam_result);
    TWE.VA48_CAM_hit = 0;
    __Vtemp_cam_scan = cam.compare ? __builtin_ctz(cam.compare) : 16;
    if (cam.compare) {
        __Vtemp_cam_result = cam.MEMORY[__Vtemp_cam_scan];
        TWE.VA48_CAM_hit = TWE.VA48_CAM_rd & !TWE.VA48_CAM_wr;
    }
    // Entries scanned without a match. The "if" point at 416 is never reached: the match
    // leaves the scan before it is counted.
    cover<Cov::CAM_415_block>(countsp, __Vtemp_cam_scan);
    cover<Cov::CAM_416_else>(countsp, __Vtemp_cam_scan);
    cover<Cov::CAM_412_block>(countsp);
    if (lookup) {
        TWE.VA48_CAM_rd_data = __Vtemp_cam_result;
    } else {
        clearEntry(TWE.VA48_CAM_rd_data);
    }
}

// Rising clk edge: FIFO write, or the synchronous reset that clears every entry.
void VTWE::camRisingEdge(uint32_t* __restrict countsp) {
    using namespace twe;
    CamState& cam = TWE.VA48_CAM;
    cover<Cov::CAM_394_block>(countsp);
    if (branch<Cov::CAM_396_if>(countsp, res_n)) {
        if (branch<Cov::CAM_397_if>(countsp, TWE.VA48_CAM_wr & !TWE.VA48_CAM_rd)) {
            writeMemory(cam.MEMORY, cam.__Vwritten_MEMORY, cam.HEAD, TWE.VA48_CAM_wr_data);
            cam.HEAD = cam.HEAD_PLUS_1;
        }
    } else {
        cam.HEAD = 0;
        cover<Cov::CAM_423_block>(countsp);
        for (VlWide<3>& entry : cam.MEMORY) clearEntry(entry);
        markAllWritten<16>(cam.__Vwritten_MEMORY);
        if constexpr (kCountCoverage) m_staleOutputs = kAllOutputs;
        cover<Cov::CAM_424_block>(countsp, 16);
    }
}

//======================================================================
// RAS16X48_K32 lock controller

// Under this design's wiring the key always matches and no stack request is made, so
// IS_KEY_MATCH is 1 and DO_READ_STACK and DO_WRITE_STACK are 0.
void VTWE::rasConditionWires() {
    RasState& r = TWE.RAS16X48_K32;
    r.DO_IDLE = !lock & !unlock;
    r.DO_LOCK = lock & !unlock;
    r.DO_UNLOCK = unlock & !lock;
}

void VTWE::rasStackReadEnable(uint32_t* __restrict countsp) {
    TWE.RAS16X48_K32.RAS_STACK_rd = 0;  // DO_READ_STACK
    twe::cover<twe::Cov::RAS_191_block>(countsp);
}

// Main combinational block: a parallel case on STATE. In the unlocked state with unlock
// high neither action runs and every output keeps the value it was last given.
void VTWE::rasCombinational(uint32_t* __restrict countsp) {
    using namespace twe;
    RasState& r = TWE.RAS16X48_K32;
    // Every action assigns all ten outputs; only unlock and idle show the stack.
    const auto action = [&](CData nextState, bool showStack) {
        r.NEXT_STATE = nextState;
        r.RAS_STACK_wr = 0;
        r.RAS_STACK_wr_data = 0;
        r.RAS_STACK_status = 0;
        TWE.ras_write_active_int = 0;
        TWE.ras_out_addr_val_int = 0;
        TWE.ras_out_addr_int = showStack ? r.RAS_STACK_rd_data : 0;
        TWE.ras_empty_int = showStack ? r.RAS_STACK_empty : 0;
        TWE.ras_full_int = showStack ? r.RAS_STACK_full : 0;
        TWE.ras_locked_int = r.STATE;
        cover<Cov::RAS_196_block>(countsp);
    };

    cover<Cov::RAS_128_block>(countsp);
    if (r.STATE == kRasLocked) {
        cover<Cov::RAS_130_case>(countsp);
        if (branch<Cov::RAS_132_if>(countsp, !r.DO_UNLOCK)) action(kRasLocked, false);
        if (branch<Cov::RAS_144_if>(countsp, r.DO_UNLOCK)) action(kRasUnlocked, true);
    }
    if (r.STATE == kRasUnlocked) {
        cover<Cov::RAS_157_case>(countsp);
        if (branch<Cov::RAS_159_if>(countsp, r.DO_IDLE)) action(kRasUnlocked, true);
        if (branch<Cov::RAS_171_if>(countsp, r.DO_LOCK)) action(kRasLocked, false);
    }

    // synthesis parallel_case: exactly one item must match.
    const unsigned matches = (r.STATE == kRasLocked) | ((r.STATE == kRasUnlocked) << 1);
    if (VL_UNLIKELY(matches != 1 && matches != 2) && Verilated::assertOn()) {
        VL_WRITEF("[%0t] %%Error: RAS.sv:129: Assertion failed in %NTWE.RAS16X48_K32: synthesis "
                  "parallel_case, but multiple matches found\n",
                  64, vl_time_stamp64(), -12, name());
        VL_STOP_MT("RAS.sv", 129, "", true);
    }
}

void VTWE::rasRisingEdge(uint32_t* __restrict countsp) {
    using namespace twe;
    RasState& r = TWE.RAS16X48_K32;
    cover<Cov::RAS_107_block>(countsp);
    if (branch<Cov::RAS_108_if>(countsp, res_n)) {
        r.STATE = r.NEXT_STATE;
    } else {
        r.STATE = kRasLocked;
    }
    branch<Cov::RAS_114_if>(countsp, false);  // DO_WRITE_STACK: TWE never pushes
}

//======================================================================
// RAS_STACK stack memory

// empty, full and the head's neighbours are functions of HEAD, kept as stored copies.
void VTWE::stackFlagsFromHead() {
    RasState& r = TWE.RAS16X48_K32;
    StackState& s = r.RAS_STACK;
    r.RAS_STACK_empty = s.HEAD == 0;
    r.RAS_STACK_full = s.HEAD == 15;
    s.HEAD_PLUS_1 = (s.HEAD + 1) & 0xF;
    s.HEAD_MINUS_1 = (s.HEAD - 1) & 0xF;
}

void VTWE::stackReadPort() {
    RasState& r = TWE.RAS16X48_K32;
    __Vtemp_stack_top = r.RAS_STACK.MEMORY[r.RAS_STACK.HEAD];
    r.RAS_STACK_rd_data = (r.RAS_STACK_rd & res_n) ? __Vtemp_stack_top : 0;
}

// Falling clk edge: pop, push or replace-top; conditions use the values before the edge.
// Entry 0 is a sentinel below the bottom: a push writes at HEAD + 1.
void VTWE::stackFallingEdge(uint32_t* __restrict countsp) {
    using namespace twe;
    RasState& r = TWE.RAS16X48_K32;
    StackState& s = r.RAS_STACK;
    const CData rd = r.RAS_STACK_rd;
    const CData wr = r.RAS_STACK_wr;
    CData nextHead = s.HEAD;

    cover<Cov::STACK_241_block>(countsp);
    if (branch<Cov::STACK_242_if>(countsp, res_n)) {
        if (branch<Cov::STACK_243_if>(countsp, rd && !wr && !r.RAS_STACK_empty)) {
            nextHead = s.HEAD_MINUS_1;
        }
        if (branch<Cov::STACK_244_if>(countsp, wr && (!r.RAS_STACK_full || rd))) {
            if (branch<Cov::STACK_245_if>(countsp, rd)) {
                writeMemory(s.MEMORY, s.__Vwritten_MEMORY, s.HEAD, r.RAS_STACK_wr_data);
            } else {
                writeMemory(s.MEMORY, s.__Vwritten_MEMORY, s.HEAD_PLUS_1, r.RAS_STACK_wr_data);
                nextHead = s.HEAD_PLUS_1;
            }
        }
    } else {
        nextHead = 0;
        writeMemory(s.MEMORY, s.__Vwritten_MEMORY, 0, QData{0});
    }
    // The flags and neighbours follow HEAD: rewritten only when it moves, as the
    // stack controller reads the flags back at once (a wide read of bytes just stored
    // would stall).
    if (nextHead != s.HEAD) {
        s.HEAD = nextHead;
        stackFlagsFromHead();
    }
}

//======================================================================
// Memory writes

// A write into a memory the combinational blocks read: the element is marked for the
// waveform, and the combinational outputs for their next toggle sampling.
template <class T, size_t N>
void VTWE::writeMemory(T (&memory)[N], uint32_t& written, unsigned index, const T& value) {
    twe::writeElement(memory, written, index, value);
    if constexpr (twe::kCountCoverage) m_staleOutputs = twe::kAllOutputs;
}

#endif  // TWE_DESIGN_BLOCKS_H_
