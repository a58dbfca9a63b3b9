#include "reference_engine.h"

#include "page_layout.h"

#include <cinttypes>
#include <cstdio>

namespace twe_regress {

namespace {
using twe_tools::kEntryBaseMask;
using twe_tools::kIndexMask;
using twe_tools::kIndexShift;
using twe_tools::kPageOffsetMask;
using twe_tools::pageAddress;
using twe_tools::pageNumber;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

// The walk controller's state register for each phase of a request.
constexpr uint8_t kIdle = 0, kFirstWalkState = 1, kFill = 5, kDone = 6, kLocked = 7;
}  // namespace

//======================================================================
// Ports and state

CacheWords packCacheEntry(uint64_t tag, uint64_t base) {
    return {static_cast<uint32_t>(base),
            static_cast<uint32_t>((base >> 32) & 0xF) | static_cast<uint32_t>(tag << 4),
            static_cast<uint32_t>(tag >> 28) & 0xFF};
}

uint64_t cacheEntryTag(const CacheWords& words) {
    return (static_cast<uint64_t>(words[2]) << 28) | (words[1] >> 4);
}

uint64_t cacheEntryBase(const CacheWords& words) {
    return (static_cast<uint64_t>(words[1] & 0xF) << 32) | words[0];
}

bool DesignState::operator==(const DesignState& o) const {
    return controllerState == o.controllerState && cache == o.cache && cacheHead == o.cacheHead
           && stackControllerLocked == o.stackControllerLocked && stackLockedOut == o.stackLockedOut
           && stackEmptyOut == o.stackEmptyOut && stackFullOut == o.stackFullOut
           && stackAddrValidOut == o.stackAddrValidOut && stackAddrOut == o.stackAddrOut
           && stackWriteActiveOut == o.stackWriteActiveOut && stackHead == o.stackHead
           && stackEmpty == o.stackEmpty && stackFull == o.stackFull;
}

namespace {

std::string entryText(const CacheWords& words) {
    return "tag " + hex(cacheEntryTag(words)) + " base " + hex(cacheEntryBase(words));
}

// "NAME: expected X, got Y" when the two differ.
template <class T>
bool differs(std::string& text, const char* name, T expected, T actual) {
    if (expected == actual) return false;
    text = std::string{name} + ": expected " + hex(expected) + ", got " + hex(actual);
    return true;
}

}  // namespace

std::string DesignState::firstDifference(const DesignState& a) const {
    std::string text;
    if (differs(text, "TWE.STATE", controllerState, a.controllerState)) return text;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i] != a.cache[i]) {
            return "TWE.VA48_CAM.MEMORY[" + std::to_string(i) + "]: expected " + entryText(cache[i])
                   + ", got " + entryText(a.cache[i]);
        }
    }
    // Registers first, then what follows from them.
    if (differs(text, "TWE.VA48_CAM.HEAD", cacheHead, a.cacheHead)
        || differs(text, "TWE.RAS16X48_K32.STATE", stackControllerLocked, a.stackControllerLocked)
        || differs(text, "TWE.RAS16X48_K32.RAS_STACK.HEAD", stackHead, a.stackHead)
        || differs(text, "TWE.RAS16X48_K32.RAS_STACK_empty", stackEmpty, a.stackEmpty)
        || differs(text, "TWE.RAS16X48_K32.RAS_STACK_full", stackFull, a.stackFull)
        || differs(text, "TWE.ras_locked_int", stackLockedOut, a.stackLockedOut)
        || differs(text, "TWE.ras_empty_int", stackEmptyOut, a.stackEmptyOut)
        || differs(text, "TWE.ras_full_int", stackFullOut, a.stackFullOut)
        || differs(text, "TWE.ras_out_addr_val_int", stackAddrValidOut, a.stackAddrValidOut)
        || differs(text, "TWE.ras_out_addr_int", stackAddrOut, a.stackAddrOut)
        || differs(text, "TWE.ras_write_active_int", stackWriteActiveOut, a.stackWriteActiveOut))
        return text;
    return "";
}

//======================================================================
// The engine

ReferenceEngine::ReferenceEngine() { clearCache(); }

void ReferenceEngine::clearCache() {
    m_cache.fill(CacheWords{});  // a cleared entry has tag 0: page 0 hits with base 0
    m_head = 0;
}

std::string ReferenceEngine::requestText() const {
    switch (m_phase) {
    case Phase::Walk:
    case Phase::Fill:
    case Phase::Done:
        return "request va=" + hex(m_va) + " root=" + hex(m_root)
               + (m_phase == Phase::Walk   ? " reading level " + std::to_string(m_level)
                  : m_phase == Phase::Fill ? " delivering the walk's result"
                                           : " delivered");
    case Phase::Idle:
        return "engine idle";
    case Phase::Locked:
        return "engine locked";
    }
    return "";
}

// The level-0 index replaces the root's low nine bits as it is, unscaled; the other
// levels index a table of 8-byte entries at the page the previous entry points to.
uint64_t ReferenceEngine::levelAddress(int level, uint64_t previousEntry) const {
    const uint64_t index = (m_va >> kIndexShift[level]) & kIndexMask;
    if (level == 0) return (m_root & ~kIndexMask) | index;
    return pageAddress(previousEntry & kEntryBaseMask) | index * twe_tools::kEntryBytes;
}

// The lowest-index entry whose tag matches wins, as in the hardware.
std::optional<uint64_t> ReferenceEngine::cachedBase(uint64_t tag) const {
    for (const CacheWords& entry : m_cache) {
        if (cacheEntryTag(entry) == tag) return cacheEntryBase(entry);
    }
    return std::nullopt;
}

PortOutputs ReferenceEngine::expectedOutputs(const PortInputs& in, bool& advance, bool& hit) const {
    PortOutputs out;
    advance = false;
    hit = false;
    const bool request = in.res_n && in.virt_addr_in_vld;
    switch (m_phase) {
    case Phase::Locked:
        out.locked = true;
        break;
    case Phase::Idle:
        out.twe_active = request;
        break;
    case Phase::Walk: {
        out.twe_active = true;
        // Addresses are formed from the entry on the bus in this cycle: memory holds the
        // last answer there (checked in cycle()), or presents a new one.
        const uint64_t here = levelAddress(m_level, in.data_from_memory);
        if (request && in.data_from_memory_vld && !m_hit) {
            // The answer is taken at once: the read drops and the next address shows. At
            // level 0 no lookup is made, even for a cached page.
            advance = true;
            out.data_to_memory = m_level < 3 ? levelAddress(m_level + 1, in.data_from_memory) : 0;
            break;
        }
        out.data_to_memory_vld = true;  // the read stays up, also when withdrawn
        out.data_to_memory = here;
        if (request && lookupHit(in, false)) {
            // Answered in the lookup cycle; the level-0 read raised with it goes unanswered.
            hit = true;
            out.phys_addr_out_vld = true;
            out.phys_addr_out =
                pageAddress(*cachedBase(pageNumber(m_va))) | (m_va & kPageOffsetMask);
        }
        break;
    }
    case Phase::Fill:
        if (request) {
            out.twe_active = true;
            out.phys_addr_out_vld = true;
            out.phys_addr_out =
                pageAddress(in.data_from_memory & kEntryBaseMask) | (m_va & kPageOffsetMask);
        }
        break;
    case Phase::Done:
        break;
    }
    return out;
}

// The lookup runs at level 0 unless an answer is being taken; reset disables it.
bool ReferenceEngine::lookupHit(const PortInputs& in, bool answerTaken) const {
    return m_phase == Phase::Walk && m_level == 0 && !answerTaken && in.res_n
           && cachedBase(pageNumber(m_va)).has_value();
}

void ReferenceEngine::clockEdge(const PortInputs& in, bool advance, bool hit) {
    const bool lockCommand = in.lock && !in.unlock;
    if (!in.res_n) {
        ++m_stats.resets;
        if (m_phase == Phase::Walk || m_phase == Phase::Fill) ++m_stats.resetsDuringRequest;
        m_phase = Phase::Locked;
        clearCache();
        return;
    }
    const bool request = in.virt_addr_in_vld;
    if (m_phase != Phase::Locked && in.unlock && !in.lock) ++m_stats.unlockWhileUnlocked;
    if (lockCommand && (m_phase != Phase::Idle || request)) ++m_stats.lockIgnored;
    if (in.lock && in.unlock && m_phase != Phase::Locked) ++m_stats.lockIgnored;

    switch (m_phase) {
    case Phase::Locked:
        if (!in.unlock) break;
        if (in.lock) {
            ++m_stats.unlockWithLock;
        } else if (in.key == kUnlockKey) {
            ++m_stats.unlocked;
            m_phase = Phase::Idle;
        } else {
            ++m_stats.wrongKeyUnlocks;
        }
        break;
    case Phase::Idle:
        if (request) {  // a request wins over a lock command
            m_phase = Phase::Walk;
            m_level = 0;
            m_va = in.virt_addr_in;
            m_root = in.pte_root_addr;
        } else if (lockCommand) {
            ++m_stats.lockCommands;
            m_phase = Phase::Locked;
        }
        break;
    case Phase::Walk:
        if (!request) {
            ++m_stats.withdrawnInWalk[m_level];
            m_phase = Phase::Idle;
        } else if (hit) {
            ++m_stats.hits;
            ++m_stats.translations;
            m_phase = Phase::Done;
        } else if (advance) {
            ++m_stats.pageTableReads;
            m_lastEntry = in.data_from_memory;
            if (m_level == 3) {
                m_phase = Phase::Fill;
            } else {
                ++m_level;
            }
        }
        break;
    case Phase::Fill:
        if (!request) {
            ++m_stats.withdrawnInFill;
            m_phase = Phase::Idle;
            break;
        }
        m_cache[m_head] = packCacheEntry(pageNumber(m_va), in.data_from_memory & kEntryBaseMask);
        m_head = (m_head + 1) % m_cache.size();
        ++m_stats.walks;
        ++m_stats.translations;
        m_phase = Phase::Done;
        break;
    case Phase::Done:
        if (!request) m_phase = Phase::Idle;
        break;
    }
}

// The hit as the evaluation after the rising edge leaves it: the new state with this
// cycle's inputs, the answer taken again if the pulse is still up.
void ReferenceEngine::settleAfterEdge(const PortInputs& in) {
    const bool request = in.res_n && in.virt_addr_in_vld;
    const bool answerTaken = request && in.data_from_memory_vld && !m_hit;
    m_hit = lookupHit(in, answerTaken);
}

//======================================================================
// The stack controller beside the walk

// The controller's combinational block: while locked, stay locked or (unlock without
// lock; the walk engine presents the controller's own key) unlock; while unlocked, stay
// (neither lock nor unlock) or lock (lock without unlock). Unlocking and staying unlocked
// show the stack, locking and staying locked hide it; every action reports the current
// state as locked. With unlock high in the unlocked state nothing runs and all holds.
void ReferenceEngine::evaluateStackController(const PortInputs& in) {
    const bool unlockCommand = in.unlock && !in.lock;
    bool next;
    if (m_stackLocked) {
        next = !unlockCommand;
    } else if (!in.lock && !in.unlock) {
        next = false;
    } else if (in.lock && !in.unlock) {
        next = true;
    } else {
        return;
    }
    m_stackNextLocked = next;
    m_stackShown = !next;
    m_stackLockedOut = m_stackLocked;
}

void ReferenceEngine::stackControllerEdge(const PortInputs& in) {
    m_stackLocked = in.res_n ? m_stackNextLocked : true;
}

uint8_t ReferenceEngine::controllerState() const {
    switch (m_phase) {
    case Phase::Locked:
        return kLocked;
    case Phase::Idle:
        return kIdle;
    case Phase::Walk:
        return static_cast<uint8_t>(kFirstWalkState + m_level);
    case Phase::Fill:
        return kFill;
    case Phase::Done:
        return kDone;
    }
    return kLocked;
}

// The stack is never pushed or popped: it stays empty, and no read shows an entry; while
// the controller lets it through, the walk controller sees it empty.
DesignState ReferenceEngine::expectedState() const {
    DesignState state;
    state.controllerState = controllerState();
    state.cache = m_cache;
    state.cacheHead = static_cast<uint8_t>(m_head);
    state.stackControllerLocked = m_stackLocked;
    state.stackHead = 0;
    state.stackEmpty = true;
    state.stackFull = false;
    state.stackLockedOut = m_stackLockedOut;
    state.stackEmptyOut = m_stackShown;
    state.stackFullOut = false;
    state.stackAddrOut = 0;
    state.stackAddrValidOut = false;
    state.stackWriteActiveOut = false;
    return state;
}

//======================================================================
// One clock cycle

std::optional<std::string> ReferenceEngine::cycle(const PortInputs& in, const PortOutputs& out,
                                                  const DesignState& state) {
    // The walk relies on memory keeping its last answer on the bus until the next one.
    const bool afterAnswer = (m_phase == Phase::Walk && m_level > 0) || m_phase == Phase::Fill;
    if (afterAnswer && !in.data_from_memory_vld && in.data_from_memory != m_lastEntry) {
        return requestText() + ": memory no longer holds the entry it answered (" + hex(m_lastEntry)
               + "), it shows " + hex(in.data_from_memory);
    }
    bool advance = false;
    bool hit = false;
    const PortOutputs expected = expectedOutputs(in, advance, hit);
    std::optional<std::string> mismatch;
    evaluateStackController(in);
    if (!(expected == out)) {
        mismatch = requestText() + ": expected " + expected.describe() + ", got " + out.describe();
    } else if (const DesignState held = expectedState(); !(held == state)) {
        mismatch = requestText() + ": " + held.firstDifference(state);
    }
    m_hit = lookupHit(in, advance);  // after this cycle's evaluation
    clockEdge(in, advance, hit);
    stackControllerEdge(in);
    settleAfterEdge(in);
    evaluateStackController(in);  // the evaluation after the edge, with the new state
    return mismatch;
}

}  // namespace twe_regress
