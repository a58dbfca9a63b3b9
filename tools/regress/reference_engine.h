// A reference description of the TWE engine at its ports, written from the engine's
// contract rather than from the model: a lock, a 16-entry FIFO translation cache that
// answers from its lowest matching entry, and a four-level page walk. Fed the inputs of
// each clock cycle and the outputs the model showed in it, it says what the engine must
// have shown and keeps the transaction state (request, level, entries read, cache, lock)
// across the closing clock edge.

#ifndef TWE_REGRESS_REFERENCE_ENGINE_H_
#define TWE_REGRESS_REFERENCE_ENGINE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace twe_regress {

struct PortInputs {
    bool res_n = true;
    bool lock = false;
    bool unlock = false;
    uint16_t key = 0;
    uint64_t virt_addr_in = 0;
    bool virt_addr_in_vld = false;
    uint64_t data_from_memory = 0;
    bool data_from_memory_vld = false;
    uint8_t mode = 0;
    uint64_t pte_root_addr = 0;

    std::string describe() const;
};

struct PortOutputs {
    bool locked = false;
    uint64_t phys_addr_out = 0;
    bool phys_addr_out_vld = false;
    uint64_t data_to_memory = 0;
    bool data_to_memory_vld = false;
    bool twe_active = false;

    bool operator==(const PortOutputs& o) const;
    std::string describe() const;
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
    ReferenceEngine();

    // Checks one clock cycle: `in` are the inputs applied in it, `out` the outputs the
    // engine settled to. Returns a description of the first difference, if any, and then
    // advances over the closing rising edge.
    std::optional<std::string> cycle(const PortInputs& in, const PortOutputs& out);

    const EngineStats& stats() const { return m_stats; }
    bool locked() const { return m_phase == Phase::Locked; }
    // Describes the request in progress, for failure messages.
    std::string requestText() const;

    static constexpr uint16_t kUnlockKey = 0x6D29;

private:
    enum class Phase { Locked, Idle, Walk, Fill, Done };

    struct CacheEntry {
        uint64_t tag = 0;   // virtual page number, virt_addr_in[47:12]
        uint64_t base = 0;  // page base, bits 35:0 of the last-level entry
    };

    // Address of the entry read at `level` of the current walk.
    uint64_t levelAddress(int level, uint64_t previousEntry) const;
    std::optional<uint64_t> cachedBase(uint64_t tag) const;
    PortOutputs expectedOutputs(const PortInputs& in, bool& advance, bool& hit) const;
    void clockEdge(const PortInputs& in, bool advance, bool hit);
    bool lookupHit(const PortInputs& in, bool answerTaken) const;
    void settleAfterEdge(const PortInputs& in);
    void clearCache();

    Phase m_phase = Phase::Locked;
    // The cache's hit after the last evaluation. A memory answer counts as one only if
    // the previous evaluation found no hit; at level 0 that decides between walking on
    // and looking the page up.
    bool m_hit = false;
    int m_level = 0;  // level being read while walking
    uint64_t m_va = 0;
    uint64_t m_root = 0;
    uint64_t m_lastEntry = 0;  // the entry memory answered last, which it keeps on the bus
    std::array<CacheEntry, 16> m_cache{};
    unsigned m_head = 0;  // FIFO: the entry the next fill replaces
    EngineStats m_stats;
};

}  // namespace twe_regress

#endif  // TWE_REGRESS_REFERENCE_ENGINE_H_
