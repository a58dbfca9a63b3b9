// Constrained-random traffic for the TWE engine, from one seeded generator: translation
// requests over page tables held in a sparse memory, a memory that answers each read
// after a random delay and holds the entry afterwards, withdrawals at any point of a
// walk, lock and unlock with right and wrong keys, resets, and changes of `mode`.
//
// The traffic is legal: a request is held stable until it is withdrawn, memory answers
// only a read the engine is still making, and lock, unlock and reset are never driven
// together (that combination ends the simulation).

#ifndef TWE_REGRESS_RANDOM_TRAFFIC_H_
#define TWE_REGRESS_RANDOM_TRAFFIC_H_

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "reference_engine.h"

namespace twe_regress {

// xorshift64*: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed);
    uint64_t next();
    uint64_t below(uint64_t n) { return next() % n; }
    bool oneIn(uint64_t n) { return below(n) == 0; }

private:
    uint64_t m_state;
};

// Page tables in a sparse memory: every address that a walk of a known page reads holds
// an entry; other addresses read as 0.
class PageTableMemory {
public:
    PageTableMemory(Random& random, int roots, int pages);

    uint64_t read(uint64_t address) const;
    uint64_t randomRoot(Random& random) const;
    uint64_t randomPage(Random& random) const;  // a virtual page number (va[47:12])
    // The entry a walk of `va` from `root` reads first.
    uint64_t levelZeroEntry(uint64_t root, uint64_t va) const;
    size_t entryCount() const { return m_entries.size(); }

private:
    void map(Random& random, uint64_t root, uint64_t page);

    std::unordered_map<uint64_t, uint64_t> m_entries;
    std::vector<uint64_t> m_roots;
    std::vector<uint64_t> m_pages;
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
};

class RandomTraffic {
public:
    RandomTraffic(uint64_t seed);

    // The inputs for the next clock cycle, from what the engine showed in the last one.
    PortInputs next(const PortOutputs& shown);

    const TrafficStats& stats() const { return m_stats; }
    const PageTableMemory& memory() const { return m_memory; }

private:
    void driveMemory(const PortOutputs& shown);
    void followRequest(const PortOutputs& shown);
    void maybeStartRequest(const PortOutputs& shown);
    void withdraw();

    Random m_random;
    PageTableMemory m_memory;
    PortInputs m_in;
    TrafficStats m_stats;

    bool m_requesting = false;
    bool m_delivered = false;
    int m_withdrawIn = -1;  // cycles until the request is dropped; -1 while none is planned
    bool m_readPending = false;
    uint64_t m_readAddress = 0;
    int m_answerIn = 0;
    int m_pulseCycles = 0;  // further cycles the answer's valid stays high
    int m_resetCycles = 0;
};

}  // namespace twe_regress

#endif  // TWE_REGRESS_RANDOM_TRAFFIC_H_
