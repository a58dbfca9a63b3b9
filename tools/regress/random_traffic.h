// Constrained-random traffic for the TWE engine, from one seeded generator: translation
// requests over page tables in memory, a memory that answers each read after a random
// delay and holds the entry afterwards, withdrawals at any point of a walk, lock and
// unlock with right and wrong keys, resets, and changes of `mode`.
//
// The traffic aims at the corners a cycle-by-cycle check only sees when it is driven
// there: every bit of the root, the virtual address and the page-table entries at both
// values; requests for a cached page with one tag bit flipped; unlock keys wrong in one
// bit; resets with a request up in every state of the engine. It follows the engine's
// state and its cache's tags from what it drove and what the engine showed.
//
// The traffic is legal: a request is held stable until it is withdrawn, memory answers
// only a read the engine is still making, and lock, unlock and reset are never driven
// together (that combination ends the simulation).

#ifndef TWE_REGRESS_RANDOM_TRAFFIC_H_
#define TWE_REGRESS_RANDOM_TRAFFIC_H_

#include <array>
#include <cstdint>

#include "reference_engine.h"

namespace twe_regress {

// xorshift64*: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed);
    uint64_t next();
    // 0 to n - 1, by the high half of a 128-bit product (no division).
    uint64_t below(uint64_t n) {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }
    bool oneIn(uint64_t n) { return below(n) == 0; }

private:
    uint64_t m_state;
};

// Page tables that fill all of memory: the entry at an address is a hash of the address
// and a per-run salt, so that every walk, from any root and of any page, reads entries
// that exist, and the same address always reads the same entry. Most entries point at a
// random table or page; now and then the base is 0 or all ones. The status nibble (bits
// 39:36, never examined by the engine) takes every value.
class PageTableMemory {
public:
    explicit PageTableMemory(uint64_t salt)
        : m_salt{salt} {}

    uint64_t read(uint64_t address) const;
    // The entry a walk of `va` from `root` reads first.
    uint64_t levelZeroEntry(uint64_t root, uint64_t va) const;

private:
    uint64_t m_salt;
};

// The engine's state as the traffic follows it: the state during the cycle being driven.
enum class EngineState : uint8_t {
    Locked,
    Idle,
    Walk0,  // ST_WALK_L0 to ST_WALK_L3: reading the entry of that level
    Walk1,
    Walk2,
    Walk3,
    HitLookup,  // ST_WALK_L0 in a cycle where the cache answers the request
    Fill,
    Done
};
constexpr int kEngineStates = 9;
const char* engineStateName(EngineState state);

// How often each bit of a 48-bit field had each value. Counting is cheap: a byte of the
// value adds to eight one-byte counters at once, carried into wide counts every 255 values.
class BitTally {
public:
    void add(uint64_t value);
    uint64_t values() const { return m_values; }
    uint64_t ones(int bit) const;
    uint64_t zeros(int bit) const { return m_values - ones(bit); }

private:
    static constexpr int kBytes = 6;
    uint64_t m_values = 0;
    uint64_t m_byteCounters[kBytes] = {};  // byte i of word g counts bit 8g + i
    unsigned m_sinceCarry = 0;
    uint64_t m_carried[8 * kBytes] = {};
};

struct TrafficStats {
    uint64_t requests = 0;
    uint64_t requestsWhileLocked = 0;
    uint64_t withdrawals = 0;
    uint64_t memoryAnswers = 0;
    uint64_t longPulses = 0;        // an answer held valid for a second cycle
    uint64_t earlyAnswers = 0;      // the level-0 entry presented with the request
    uint64_t answersDuringHit = 0;  // the level-0 read raised with a hit, answered at once
    uint64_t lockRaised = 0;
    uint64_t unlockRaised = 0;
    uint64_t resets = 0;
    uint64_t modeChanges = 0;

    // The input bits the engine reads, at both values.
    BitTally rootBits;              // pte_root_addr of each request
    BitTally vaBits;                // virt_addr_in of each request
    BitTally entryBits;             // data_from_memory of each memory answer (bits 39:0)
    uint64_t rootLowBitsSet = 0;    // requests with a root whose bits 8:0 (ignored) are not 0
    uint64_t entryStatus[16] = {};  // memory answers by status nibble, bits 39:36
    uint64_t entryBaseZero = 0;     // memory answers with base (bits 35:0) 0
    uint64_t entryBaseAllOnes = 0;  // and with base all ones

    // Requests for a page the cache holds with tag bit i (virt_addr_in bit 12 + i) flipped.
    uint64_t tagNeighbours[36] = {};

    // Unlock attempts on the locked engine, with lock low.
    uint64_t rightKeys = 0;
    uint64_t wrongKeyBit[16] = {};  // the key wrong in bit i only
    uint64_t randomWrongKeys = 0;
    uint64_t keyWithoutUnlock = 0;  // the right key on `key` while locked, unlock low

    // Cycles driven, by the engine's state in them.
    uint64_t cyclesInState[kEngineStates] = {};
    // Resets with a request up, by the engine's state in the reset cycle (Idle: the request
    // is raised in it, or was held while the engine was locked).
    uint64_t resetsWithRequest[kEngineStates] = {};
};

class RandomTraffic {
public:
    explicit RandomTraffic(uint64_t seed);

    // The inputs for the next clock cycle, from what the engine showed after the last
    // rising edge.
    PortInputs next(const PortOutputs& shown);

    const TrafficStats& stats() const { return m_stats; }
    const PageTableMemory& memory() const { return m_memory; }
    // The engine's state in the cycle last driven, as the traffic follows it.
    EngineState engineState() const { return m_engine; }
    // The tags (virtual page numbers) the cache holds after the cycle last driven.
    const std::array<uint64_t, 16>& cachedPages() const { return m_cachedPages; }

private:
    static constexpr int kPoolPages = 40;  // more than the cache holds
    static constexpr int kPoolRoots = 3;

    void fillPools();
    void followEngine(const PortOutputs& shown);
    void followControllerState(const PortOutputs& shown);
    bool pageCached(uint64_t page) const;
    bool resetStarts();
    void driveReset(const PortOutputs& shown);
    void driveMemory(const PortOutputs& shown);
    void followRequest();
    void maybeStartRequest(const PortOutputs& shown);
    void startRequest(const PortOutputs& shown);
    bool chooseTagNeighbour(uint64_t& page);
    uint64_t freshPage();
    uint64_t freshRoot();
    void answerRead(uint64_t entry);
    void driveLockAndKey(const PortOutputs& shown);
    void tryUnlock();
    void withdraw();
    void followCacheWrites();

    Random m_random;
    PageTableMemory m_memory;
    PortInputs m_in;
    TrafficStats m_stats;

    // Requests draw from these pools; now and then a slot takes a fresh page or root.
    std::array<uint64_t, kPoolPages> m_pages{};  // virtual page numbers; slot 0 stays page 0
    std::array<uint64_t, kPoolRoots> m_roots{};

    EngineState m_engine = EngineState::Locked;
    std::array<uint64_t, 16> m_cachedPages{};  // FIFO like the cache; reset leaves tags 0
    unsigned m_cacheHead = 0;

    bool m_requesting = false;
    bool m_delivered = false;
    int m_withdrawIn = -1;  // cycles until the request is dropped; -1 while none is planned
    bool m_readPending = false;
    uint64_t m_readAddress = 0;
    int m_answerIn = 0;
    int m_pulseCycles = 0;      // further cycles the answer's valid stays high
    uint64_t m_modeChangeIn;    // cycles until the next change of mode
    uint64_t m_anyResetIn;      // cycles until the next reset at a random time
    uint64_t m_lockCommandIn;   // cycles until the next lock or unlock on an unlocked engine
    uint64_t m_resetBudget;     // what is left until the next aimed reset
    int m_resetCycles = 0;      // further cycles the reset lasts
    bool m_resetAimed = false;  // the reset starting now was aimed at the engine's state
};

}  // namespace twe_regress

#endif  // TWE_REGRESS_RANDOM_TRAFFIC_H_
