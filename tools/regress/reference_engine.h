// A reference description of the TWE engine, written from the engine's contract rather
// than from the model: a lock, a 16-entry FIFO translation cache that answers from its
// lowest matching entry, a four-level page walk, and the lockable stack beside it, which
// is never pushed or popped. Fed the inputs of each clock cycle, the outputs the model
// showed in it and the state it held, it says what the engine must have shown and held,
// and keeps the transaction state (request, level, entries read, cache, locks) across the
// closing clock edge.

#ifndef TWE_REGRESS_REFERENCE_ENGINE_H_
#define TWE_REGRESS_REFERENCE_ENGINE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model_ports.h"

namespace twe_regress {

using twe_tools::PortInputs;
using twe_tools::PortOutputs;

// A translation-cache entry as the hardware stores it: the tag (virtual page number,
// virt_addr_in[47:12]) in bits 71:36 and the page base (bits 35:0 of the last-level
// entry) below, in three 32-bit words, least significant first.
using CacheWords = std::array<uint32_t, 3>;

CacheWords packCacheEntry(uint64_t tag, uint64_t base);
uint64_t cacheEntryTag(const CacheWords& words);
uint64_t cacheEntryBase(const CacheWords& words);

// The design state an engineer checks besides the ports, as it stands in a clock cycle
// once the cycle's inputs have settled.
struct DesignState {
    uint8_t controllerState =
        0;  // TWE.STATE: 0 idle, 1-4 reading levels 0-3, 5 fill, 6 done, 7 locked
    std::array<CacheWords, 16> cache{};  // TWE.VA48_CAM.MEMORY
    uint8_t cacheHead = 0;               // TWE.VA48_CAM.HEAD
    bool stackControllerLocked = false;  // TWE.RAS16X48_K32.STATE
    // What the stack controller gives the walk controller: TWE.ras_*_int.
    bool stackLockedOut = false;
    bool stackEmptyOut = false;
    bool stackFullOut = false;
    bool stackAddrValidOut = false;
    uint64_t stackAddrOut = 0;
    bool stackWriteActiveOut = false;
    // The stack: TWE.RAS16X48_K32.RAS_STACK.HEAD and the controller's copies of its flags.
    uint8_t stackHead = 0;
    bool stackEmpty = false;
    bool stackFull = false;

    bool operator==(const DesignState& o) const;
    // "NAME: expected X, got Y" for the first value that differs from `actual`.
    std::string firstDifference(const DesignState& actual) const;
};

// What the engine does with a request, for the summary.
struct EngineStats {
    uint64_t translations = 0;
    uint64_t hits = 0;                 // answered from the cache in the first lookup cycle
    uint64_t walks = 0;                // answered after reading four levels
    uint64_t pageTableReads = 0;       // levels answered by memory
    uint64_t withdrawnInWalk[4] = {};  // a request dropped while a level was being read
    uint64_t withdrawnInFill = 0;
    uint64_t lockCommands = 0;  // accepted: the engine locked
    uint64_t lockIgnored = 0;   // lock raised while busy, or together with unlock or a request
    uint64_t unlocked = 0;
    uint64_t wrongKeyUnlocks = 0;
    uint64_t unlockWithLock = 0;  // unlock with lock also high: no effect
    uint64_t unlockWhileUnlocked = 0;
    uint64_t resets = 0;
    uint64_t resetsDuringRequest = 0;
};

class ReferenceEngine {
public:
    // The engine as the design's initial blocks leave it, whatever its start-up values:
    // locked, the stack controller locked, every cache entry 0 (tag 0, base 0), the stack
    // empty.
    ReferenceEngine();

    // Checks one clock cycle: `in` are the inputs applied in it, `out` the outputs the
    // engine settled to and `state` the state it held. Returns a description of the first
    // difference, if any (outputs first), and then advances over the closing rising edge.
    std::optional<std::string> cycle(const PortInputs& in, const PortOutputs& out,
                                     const DesignState& state);

    // The state the engine must hold in the current cycle, once its inputs have settled.
    DesignState expectedState() const;

    const EngineStats& stats() const { return m_stats; }
    bool locked() const { return m_phase == Phase::Locked; }
    // Describes the request in progress, for failure messages.
    std::string requestText() const;

    static constexpr uint16_t kUnlockKey = 0x6D29;

private:
    enum class Phase { Locked, Idle, Walk, Fill, Done };

    // Address of the entry read at `level` of the current walk.
    uint64_t levelAddress(int level, uint64_t previousEntry) const;
    std::optional<uint64_t> cachedBase(uint64_t tag) const;
    PortOutputs expectedOutputs(const PortInputs& in, bool& advance, bool& hit) const;
    void clockEdge(const PortInputs& in, bool advance, bool hit);
    bool lookupHit(const PortInputs& in, bool answerTaken) const;
    void settleAfterEdge(const PortInputs& in);
    void clearCache();
    void evaluateStackController(const PortInputs& in);
    void stackControllerEdge(const PortInputs& in);
    uint8_t controllerState() const;

    Phase m_phase = Phase::Locked;
    // The cache's hit after the last evaluation. A memory answer counts as one only if
    // the previous evaluation found no hit; at level 0 that decides between walking on
    // and looking the page up.
    bool m_hit = false;
    int m_level = 0;  // level being read while walking
    uint64_t m_va = 0;
    uint64_t m_root = 0;
    uint64_t m_lastEntry = 0;  // the entry memory answered last, which it keeps on the bus
    std::array<CacheWords, 16> m_cache{};
    unsigned m_head = 0;  // FIFO: the entry the next fill replaces

    // The stack controller: locked or not, the next state its combinational block last
    // chose, and what it last gave the walk controller. In the unlocked state with unlock
    // high no action of the block runs, and all of these keep their values.
    bool m_stackLocked = true;
    bool m_stackNextLocked = true;
    bool m_stackShown = false;  // the stack's top and flags let through
    bool m_stackLockedOut = true;
    EngineStats m_stats;
};

}  // namespace twe_regress

#endif  // TWE_REGRESS_REFERENCE_ENGINE_H_
