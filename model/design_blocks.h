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

constexpr SData kTweKey = 0x6D29;      // TWE KEY: unlocks the engine
constexpr IData kRasKey = 0x5A3C0F96;  // RAS16X48_K32 KEY; TWE ties ras_key_int to it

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

constexpr QData kPageBaseMask = (1ULL << 36) - 1;  // page-table entry bits 35:0
constexpr QData kPageOffsetMask = 0xFFF;           // 4 KiB pages
constexpr QData kIndexMask = 0x1FF;                // nine index bits per level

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
VL_ATTR_ALWINLINE void cover(uint32_t* counts) {
    constexpr uint16_t index = counterOf(point);
    if constexpr (kCountCoverage) ++counts[index];
}
template <Cov point>
VL_ATTR_ALWINLINE void cover(uint32_t* counts, uint32_t times) {
    constexpr uint16_t index = counterOf(point);
    if constexpr (kCountCoverage) counts[index] += times;
}

}  // namespace twe

//======================================================================
// TWE walk controller

// Condition wires that depend on the inputs and the cache's hit.
void VTWE::tweConditionWires() {
    TweState& t = TWE;
    t.START_TWE = res_n & virt_addr_in_vld;
    t.IS_KEY_MATCH = key == twe::kTweKey;
    t.DO_LOCK = lock & !unlock;
    t.DO_UNLOCK = unlock & !lock & t.IS_KEY_MATCH;
    t.IS_TLB_HIT = t.START_TWE & t.VA48_CAM_hit;
    t.NEXT_LEVEL = t.START_TWE & data_from_memory_vld & !t.VA48_CAM_hit;
}

// DO_IDLE depends on STATE as well: while locked it follows unlock, else the request.
void VTWE::tweDoIdle() { TWE.DO_IDLE = !(res_n & (TWE.IS_LOCKED ? unlock : virt_addr_in_vld)); }

// What follows the rising-edge registers: the wires decoded from TWE STATE and the
// cache's HEAD.
void VTWE::afterRisingEdge() {
    TWE.IS_LOCKED = TWE.STATE == twe::ST_LOCKED;
    locked = TWE.IS_LOCKED;
    TWE.VA48_CAM.HEAD_PLUS_1 = (TWE.VA48_CAM.HEAD + 1) & 0xF;
}

// The controller's combinational block: NEXT_STATE, the outputs and the cache request.
// Defaults first, then the rules of the current state in source order; a later rule
// overrides an earlier one.
void VTWE::tweCombinational(uint32_t* counts) {
    using namespace twe;
    TweState& t = TWE;
    const QData va = virt_addr_in;
    // The engine keeps no copy of an entry: addresses are formed from the entry that
    // memory holds on data_from_memory in the current cycle.
    const QData nextTableBase = (data_from_memory & kPageBaseMask) << 12;
    const auto levelIndex = [va](int low) { return ((va >> low) & kIndexMask) << 3; };

    cover<Cov::TWE_344_block>(counts);
    cover<Cov::TWE_196_block>(counts);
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
        cover<Cov::TWE_210_case>(counts);
        if (!t.DO_UNLOCK) {
            cover<Cov::TWE_211_if>(counts);
            t.NEXT_STATE = ST_LOCKED;
        } else {
            cover<Cov::TWE_211_else>(counts);
        }
        if (t.DO_UNLOCK) {
            cover<Cov::TWE_214_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_214_else>(counts);
        }
        break;
    case ST_IDLE:
        cover<Cov::TWE_218_case>(counts);
        if (t.DO_IDLE) {
            cover<Cov::TWE_219_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_219_else>(counts);
        }
        if (t.DO_LOCK) {
            cover<Cov::TWE_222_if>(counts);
            t.NEXT_STATE = ST_LOCKED;
        } else {
            cover<Cov::TWE_222_else>(counts);
        }
        if (t.START_TWE) {  // a request wins over a lock command
            cover<Cov::TWE_225_if>(counts);
            t.NEXT_STATE = ST_WALK_L0;
            twe_active = 1;
        } else {
            cover<Cov::TWE_225_else>(counts);
        }
        break;
    case ST_WALK_L0:
        cover<Cov::TWE_230_case>(counts);
        if (!t.NEXT_LEVEL) {  // look the page up, and request the level-0 entry meanwhile
            cover<Cov::TWE_231_if>(counts);
            cover<Cov::TWE_330_block>(counts);
            packEntry(__Vtemp_lookup_key, va >> 12, 0);
            t.VA48_CAM_rd = 1;
            t.VA48_CAM_wr_data = __Vtemp_lookup_key;
            __Vtemp_lookup_data = t.VA48_CAM_rd_data;
            t.data_from_tlb = __Vtemp_lookup_data;
            t.NEXT_STATE = ST_WALK_L0;
            twe_active = 1;
            // The level-0 index replaces the root's low nine bits unscaled (the design's
            // behaviour; the other levels scale by the 8-byte entry size).
            data_to_memory = (pte_root_addr & ~kIndexMask) | ((va >> 39) & kIndexMask);
            data_to_memory_vld = 1;
        } else {
            cover<Cov::TWE_231_else>(counts);
        }
        if (t.IS_TLB_HIT) {
            cover<Cov::TWE_238_if>(counts);
            t.NEXT_STATE = ST_DONE;
            twe_active = 1;
            phys_addr_out = (entryData(t.data_from_tlb) << 12) | (va & kPageOffsetMask);
            phys_addr_out_vld = 1;
        } else {
            cover<Cov::TWE_238_else>(counts);
        }
        if (t.DO_IDLE) {
            cover<Cov::TWE_244_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_244_else>(counts);
        }
        if (t.NEXT_LEVEL) {
            cover<Cov::TWE_247_if>(counts);
            t.NEXT_STATE = ST_WALK_L1;
            twe_active = 1;
            data_to_memory = nextTableBase | levelIndex(30);
        } else {
            cover<Cov::TWE_247_else>(counts);
        }
        break;
    case ST_WALK_L1:
        cover<Cov::TWE_253_case>(counts);
        if (!t.NEXT_LEVEL) {
            cover<Cov::TWE_254_if>(counts);
            t.NEXT_STATE = ST_WALK_L1;
            twe_active = 1;
            data_to_memory = nextTableBase | levelIndex(30);
            data_to_memory_vld = 1;
        } else {
            cover<Cov::TWE_254_else>(counts);
        }
        if (t.NEXT_LEVEL) {
            cover<Cov::TWE_260_if>(counts);
            t.NEXT_STATE = ST_WALK_L2;
            twe_active = 1;
            data_to_memory = nextTableBase | levelIndex(21);
        } else {
            cover<Cov::TWE_260_else>(counts);
        }
        if (t.DO_IDLE) {
            cover<Cov::TWE_265_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_265_else>(counts);
        }
        break;
    case ST_WALK_L2:
        cover<Cov::TWE_269_case>(counts);
        if (!t.NEXT_LEVEL) {
            cover<Cov::TWE_270_if>(counts);
            t.NEXT_STATE = ST_WALK_L2;
            twe_active = 1;
            data_to_memory = nextTableBase | levelIndex(21);
            data_to_memory_vld = 1;
        } else {
            cover<Cov::TWE_270_else>(counts);
        }
        if (t.NEXT_LEVEL) {
            cover<Cov::TWE_276_if>(counts);
            t.NEXT_STATE = ST_WALK_L3;
            twe_active = 1;
            data_to_memory = nextTableBase | levelIndex(12);
        } else {
            cover<Cov::TWE_276_else>(counts);
        }
        if (t.DO_IDLE) {
            cover<Cov::TWE_281_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_281_else>(counts);
        }
        break;
    case ST_WALK_L3:
        cover<Cov::TWE_285_case>(counts);
        if (!t.NEXT_LEVEL) {
            cover<Cov::TWE_286_if>(counts);
            t.NEXT_STATE = ST_WALK_L3;
            twe_active = 1;
            data_to_memory = nextTableBase | levelIndex(12);
            data_to_memory_vld = 1;
        } else {
            cover<Cov::TWE_286_else>(counts);
        }
        if (t.NEXT_LEVEL) {
            cover<Cov::TWE_292_if>(counts);
            t.NEXT_STATE = ST_FILL;
            twe_active = 1;
        } else {
            cover<Cov::TWE_292_else>(counts);
        }
        if (t.DO_IDLE) {
            cover<Cov::TWE_296_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_296_else>(counts);
        }
        break;
    case ST_FILL:
        cover<Cov::TWE_300_case>(counts);
        if (!t.DO_IDLE) {  // deliver the address and write the translation into the cache
            cover<Cov::TWE_301_if>(counts);
            cover<Cov::TWE_339_block>(counts);
            packEntry(__Vtemp_fill_entry, va >> 12, data_from_memory & kPageBaseMask);
            t.VA48_CAM_wr = 1;
            t.VA48_CAM_wr_data = __Vtemp_fill_entry;
            t.NEXT_STATE = ST_DONE;
            twe_active = 1;
            phys_addr_out_vld = 1;
            phys_addr_out = nextTableBase | (va & kPageOffsetMask);
        } else {
            cover<Cov::TWE_301_else>(counts);
        }
        if (t.DO_IDLE) {
            cover<Cov::TWE_308_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_308_else>(counts);
        }
        break;
    case ST_DONE:
        cover<Cov::TWE_312_case>(counts);
        if (!t.DO_IDLE) {
            cover<Cov::TWE_313_if>(counts);
            t.NEXT_STATE = ST_DONE;
        } else {
            cover<Cov::TWE_313_else>(counts);
        }
        if (t.DO_IDLE) {
            cover<Cov::TWE_316_if>(counts);
            t.NEXT_STATE = ST_IDLE;
        } else {
            cover<Cov::TWE_316_else>(counts);
        }
        break;
    }
}

// Rising clk edge: the end-of-simulation command, then the state register.
void VTWE::tweRisingEdge(uint32_t* counts) {
    using namespace twe;
    cover<Cov::TWE_174_block>(counts);
    if (lock & unlock & !res_n) {
        cover<Cov::TWE_181_if>(counts);
        VL_WRITEF("*-* All Finished *-*\n");
        VL_FINISH_MT("TWE.sv", 183, "");
    } else {
        cover<Cov::TWE_181_else>(counts);
    }
    if (res_n) {
        cover<Cov::TWE_175_if>(counts);
        TWE.STATE = TWE.NEXT_STATE;
    } else {
        cover<Cov::TWE_175_else>(counts);
        TWE.STATE = ST_LOCKED;
    }
}

//======================================================================
// VA48_CAM translation cache

// Tag compare of every entry against wr_data[71:36], then the lowest matching entry.
void VTWE::camCompareAndLookup(uint32_t* counts) {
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
    cover<Cov::CAM_406_block>(counts);
    cover<Cov::CAM_407_block>(counts, 16);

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
    cover<Cov::CAM_415_block>(counts, __Vtemp_cam_scan);
    cover<Cov::CAM_416_else>(counts, __Vtemp_cam_scan);
    cover<Cov::CAM_412_block>(counts);
    if (lookup) {
        TWE.VA48_CAM_rd_data = __Vtemp_cam_result;
    } else {
        clearEntry(TWE.VA48_CAM_rd_data);
    }
}

// Rising clk edge: FIFO write, or the synchronous reset that clears every entry.
void VTWE::camRisingEdge(uint32_t* counts) {
    using namespace twe;
    CamState& cam = TWE.VA48_CAM;
    cover<Cov::CAM_394_block>(counts);
    if (res_n) {
        cover<Cov::CAM_396_if>(counts);
        if (TWE.VA48_CAM_wr & !TWE.VA48_CAM_rd) {
            cover<Cov::CAM_397_if>(counts);
            writeElement(cam.MEMORY, cam.__Vwritten_MEMORY, cam.HEAD, TWE.VA48_CAM_wr_data);
            cam.HEAD = cam.HEAD_PLUS_1;
        } else {
            cover<Cov::CAM_397_else>(counts);
        }
    } else {
        cover<Cov::CAM_396_else>(counts);
        cam.HEAD = 0;
        cover<Cov::CAM_423_block>(counts);
        for (VlWide<3>& entry : cam.MEMORY) clearEntry(entry);
        markAllWritten<16>(cam.__Vwritten_MEMORY);
        cover<Cov::CAM_424_block>(counts, 16);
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

void VTWE::rasStackReadEnable(uint32_t* counts) {
    TWE.RAS16X48_K32.RAS_STACK_rd = 0;  // DO_READ_STACK
    twe::cover<twe::Cov::RAS_191_block>(counts);
}

// Main combinational block: a parallel case on STATE. In the unlocked state with unlock
// high neither action runs and every output keeps the value it was last given.
void VTWE::rasCombinational(uint32_t* counts) {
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
        cover<Cov::RAS_196_block>(counts);
    };

    cover<Cov::RAS_128_block>(counts);
    if (r.STATE == kRasLocked) {
        cover<Cov::RAS_130_case>(counts);
        if (!r.DO_UNLOCK) {
            cover<Cov::RAS_132_if>(counts);
            action(kRasLocked, false);
        } else {
            cover<Cov::RAS_132_else>(counts);
        }
        if (r.DO_UNLOCK) {
            cover<Cov::RAS_144_if>(counts);
            action(kRasUnlocked, true);
        } else {
            cover<Cov::RAS_144_else>(counts);
        }
    }
    if (r.STATE == kRasUnlocked) {
        cover<Cov::RAS_157_case>(counts);
        if (r.DO_IDLE) {
            cover<Cov::RAS_159_if>(counts);
            action(kRasUnlocked, true);
        } else {
            cover<Cov::RAS_159_else>(counts);
        }
        if (r.DO_LOCK) {
            cover<Cov::RAS_171_if>(counts);
            action(kRasLocked, false);
        } else {
            cover<Cov::RAS_171_else>(counts);
        }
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

void VTWE::rasRisingEdge(uint32_t* counts) {
    using namespace twe;
    RasState& r = TWE.RAS16X48_K32;
    cover<Cov::RAS_107_block>(counts);
    cover<Cov::RAS_114_else>(counts);  // no stack write is ever active here
    if (res_n) {
        cover<Cov::RAS_108_if>(counts);
        r.STATE = r.NEXT_STATE;
    } else {
        cover<Cov::RAS_108_else>(counts);
        r.STATE = kRasLocked;
    }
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
void VTWE::stackFallingEdge(uint32_t* counts) {
    using namespace twe;
    RasState& r = TWE.RAS16X48_K32;
    StackState& s = r.RAS_STACK;
    const CData rd = r.RAS_STACK_rd;
    const CData wr = r.RAS_STACK_wr;
    CData nextHead = s.HEAD;

    cover<Cov::STACK_241_block>(counts);
    if (res_n) {
        cover<Cov::STACK_242_if>(counts);
        if (rd && !wr && !r.RAS_STACK_empty) {
            cover<Cov::STACK_243_if>(counts);
            nextHead = s.HEAD_MINUS_1;
        } else {
            cover<Cov::STACK_243_else>(counts);
        }
        if (wr && (!r.RAS_STACK_full || rd)) {
            cover<Cov::STACK_244_if>(counts);
            if (rd) {
                cover<Cov::STACK_245_if>(counts);
                writeElement(s.MEMORY, s.__Vwritten_MEMORY, s.HEAD, r.RAS_STACK_wr_data);
            } else {
                cover<Cov::STACK_245_else>(counts);
                writeElement(s.MEMORY, s.__Vwritten_MEMORY, s.HEAD_PLUS_1, r.RAS_STACK_wr_data);
                nextHead = s.HEAD_PLUS_1;
            }
        } else {
            cover<Cov::STACK_244_else>(counts);
        }
    } else {
        cover<Cov::STACK_242_else>(counts);
        nextHead = 0;
        writeElement(s.MEMORY, s.__Vwritten_MEMORY, 0, QData{0});
    }
    s.HEAD = nextHead;
    stackFlagsFromHead();
}

#endif  // TWE_DESIGN_BLOCKS_H_
