#include "random_traffic.h"

#include "page_layout.h"

namespace twe_regress {

namespace {
using twe_tools::kAddressMask;
using twe_tools::kEntryBaseMask;
using twe_tools::kIndexMask;
using twe_tools::kIndexShift;
using twe_tools::kPageNumberMask;
using twe_tools::pageAddress;
using twe_tools::pageNumber;

// Resets aimed at a request, per million cycles of each engine state: many in the states
// of one cycle (lookup, fill), few in the ones that last, so that a run of two million
// ticks meets every state many times and still walks and hits mostly undisturbed (a
// reset empties the cache). Each cycle with a request up spends its state's rate from a
// budget of a million on average; the aimed reset comes when the budget runs out.
constexpr uint64_t kResetsPerMillion[kEngineStates] = {
    11000,  // Locked
    1000,   // Idle
    830,    // Walk0
    830,    // Walk1
    830,    // Walk2
    830,    // Walk3
    6700,   // HitLookup
    5900,   // Fill
    2500,   // Done
};
constexpr uint64_t kResetBudget = 1000000;

// Rare events come after a random number of cycles, drawn when the last one came (one
// draw per event rather than one per cycle): mode changes, resets at any time, and lock
// or unlock commands on an unlocked engine.
constexpr uint64_t kModeChangeEvery = 50;
constexpr uint64_t kAnyResetEvery = 20000;
constexpr uint64_t kLockCommandEvery = 90;

// Mixes every bit of `x` into every bit of the result.
uint64_t mix(uint64_t x) {
    x ^= x >> 31;
    x *= 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    x *= 0xD6E8FEB86659FD93ULL;
    return x ^ (x >> 32);
}

// Byte b with bit i moved to bit 0 of byte i, for each of its eight bits.
struct ByteSpread {
    uint64_t of[256];
    constexpr ByteSpread()
        : of{} {
        for (int b = 0; b < 256; ++b) {
            for (int i = 0; i < 8; ++i) of[b] |= static_cast<uint64_t>((b >> i) & 1) << (8 * i);
        }
    }
};
constexpr ByteSpread kByteSpread;
}  // namespace

const char* engineStateName(EngineState state) {
    static const char* const kNames[kEngineStates] = {
        "locked", "idle", "level 0", "level 1", "level 2", "level 3", "hit", "fill", "done"};
    return kNames[static_cast<int>(state)];
}

void BitTally::add(uint64_t value) {
    ++m_values;
    for (int g = 0; g < kBytes; ++g) m_byteCounters[g] += kByteSpread.of[(value >> (8 * g)) & 0xFF];
    if (++m_sinceCarry < 255) return;
    m_sinceCarry = 0;
    for (int bit = 0; bit < 8 * kBytes; ++bit) m_carried[bit] = ones(bit);
    for (uint64_t& counters : m_byteCounters) counters = 0;
}

uint64_t BitTally::ones(int bit) const {
    return m_carried[bit] + ((m_byteCounters[bit / 8] >> (8 * (bit % 8))) & 0xFF);
}

//======================================================================
// Random

Random::Random(uint64_t seed)
    : m_state{seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL} {
    if (!m_state) m_state = 1;
}

uint64_t Random::next() {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return m_state * 0x2545F4914F6CDD1DULL;
}

//======================================================================
// Page tables

// Bits 63:60 of the hash give the status nibble, 59:52 the kind of base, 35:0 the base.
uint64_t PageTableMemory::read(uint64_t address) const {
    const uint64_t hash = mix(address ^ m_salt);
    const uint64_t status = (hash >> 60) << 36;
    const uint64_t kind = (hash >> 52) & 0xFF;
    if (kind < 8) return status;
    if (kind < 16) return status | kEntryBaseMask;
    return status | (hash & kEntryBaseMask);
}

// The level-0 entry sits at the root with its low nine bits replaced by the index
// (unscaled).
uint64_t PageTableMemory::levelZeroEntry(uint64_t root, uint64_t va) const {
    return read((root & ~kIndexMask) | ((va >> kIndexShift[0]) & kIndexMask));
}

//======================================================================
// Traffic

RandomTraffic::RandomTraffic(uint64_t seed)
    : m_random{seed}
    , m_memory{m_random.next()}
    , m_modeChangeIn{m_random.below(2 * kModeChangeEvery)}
    , m_anyResetIn{m_random.below(2 * kAnyResetEvery)}
    , m_lockCommandIn{m_random.below(2 * kLockCommandEvery)}
    , m_resetBudget{m_random.below(2 * kResetBudget)} {
    fillPools();
}

// Pages come in regions of six, so that neighbouring pages share their upper tables;
// page 0 is always among them (after a reset every cleared cache entry matches it). The
// same pages are walked from every root: the cache, tagged by virtual page only, answers
// a page from whichever root filled it.
void RandomTraffic::fillPools() {
    for (uint64_t& root : m_roots) root = freshRoot();
    m_pages[0] = 0;
    for (int slot = 1; slot < kPoolPages;) {
        const uint64_t region = m_random.next() & kPageNumberMask & ~kIndexMask;
        for (int i = 0; i < 6 && slot < kPoolPages; ++i)
            m_pages[slot++] = region | m_random.below(512);
    }
}

PortInputs RandomTraffic::next(const PortOutputs& shown) {
    followEngine(shown);
    ++m_stats.cyclesInState[static_cast<int>(m_engine)];
    m_in.lock = false;
    m_in.unlock = false;
    m_in.key = 0;
    m_in.res_n = true;
    // Answers are pulses of one cycle, now and then two; the entry stays on the bus.
    m_in.data_from_memory_vld = m_pulseCycles > 0;
    if (m_pulseCycles > 0) --m_pulseCycles;

    if (resetStarts()) {
        driveReset(shown);
    } else {
        if (m_modeChangeIn-- == 0) {  // mode is read by no logic
            m_in.mode = static_cast<uint8_t>(m_random.below(4));
            m_modeChangeIn = m_random.below(2 * kModeChangeEvery);
            ++m_stats.modeChanges;
        }
        // A dropped request stays low for a cycle: the engine must see it go.
        const bool wasRequesting = m_requesting;
        driveMemory(shown);
        followRequest();
        if (!wasRequesting) maybeStartRequest(shown);
        driveLockAndKey(shown);
    }
    followCacheWrites();
    return m_in;
}

// The state the engine is in for the cycle about to be driven, from the outputs it showed
// after the rising edge (with the last cycle's inputs still applied), those inputs, and
// the state before. What the outputs leave open is the walk's level, which rises with each
// answer taken, and a hit hidden behind an answer still on the bus when the engine
// entered ST_WALK_L0: once the answer's pulse is over, a cached page hits.
void RandomTraffic::followEngine(const PortOutputs& shown) {
    followControllerState(shown);
    if (m_engine == EngineState::Walk0 && m_pulseCycles == 0
        && pageCached(pageNumber(m_in.virt_addr_in)))
        m_engine = EngineState::HitLookup;
}

void RandomTraffic::followControllerState(const PortOutputs& shown) {
    using S = EngineState;
    if (shown.locked) {
        m_engine = S::Locked;
    } else if (!(m_in.res_n && m_in.virt_addr_in_vld)) {
        m_engine = S::Idle;
    } else if (shown.phys_addr_out_vld) {
        m_engine = shown.data_to_memory_vld ? S::HitLookup : S::Fill;
    } else if (!shown.twe_active) {
        m_engine = S::Done;
    } else if (m_engine == S::Locked) {
        m_engine = S::Idle;  // unlocked with the request up
    } else if (m_engine == S::Walk0 || m_engine == S::Walk1 || m_engine == S::Walk2) {
        if (m_in.data_from_memory_vld) m_engine = static_cast<S>(static_cast<int>(m_engine) + 1);
    } else if (m_engine == S::HitLookup) {
        m_engine = m_in.data_from_memory_vld ? S::Walk1 : S::Walk0;
    } else if (m_engine != S::Walk3) {
        m_engine = S::Walk0;  // the request was taken up
    }
}

bool RandomTraffic::pageCached(uint64_t page) const {
    for (const uint64_t cached : m_cachedPages) {
        if (cached == page) return true;
    }
    return false;
}

// Besides a rare reset at any time, a reset aimed at the engine's state while a request
// is up (in the idle state, one is raised with it).
bool RandomTraffic::resetStarts() {
    if (m_resetCycles > 0) return true;
    m_resetAimed = false;
    if (m_requesting || m_engine == EngineState::Idle) {
        const uint64_t rate = kResetsPerMillion[static_cast<int>(m_engine)];
        m_resetAimed = m_resetBudget < rate;
        m_resetBudget = m_resetAimed ? m_random.below(2 * kResetBudget) : m_resetBudget - rate;
    }
    if (m_anyResetIn-- == 0) {
        m_anyResetIn = m_random.below(2 * kAnyResetEvery);
        return true;
    }
    return m_resetAimed;
}

// Reset lasts one to three cycles. An aimed reset keeps the request up through it; after
// another, the requester, who may not know about the reset, keeps its request half the
// time, or raises one. The engine serves a request held through a reset once it is
// unlocked again.
void RandomTraffic::driveReset(const PortOutputs& shown) {
    m_in.res_n = false;
    m_in.data_from_memory_vld = false;
    m_pulseCycles = 0;
    m_readPending = false;
    if (m_resetCycles > 0) {
        --m_resetCycles;
        return;
    }
    m_resetCycles = static_cast<int>(m_random.below(3));
    ++m_stats.resets;
    if (m_resetAimed && !m_requesting) {
        startRequest(shown);
    } else if (!m_resetAimed && m_requesting && m_random.oneIn(2)) {
        withdraw();
    } else if (!m_requesting) {
        maybeStartRequest(shown);
    }
    if (m_requesting) ++m_stats.resetsWithRequest[static_cast<int>(m_engine)];
    m_delivered = false;
    m_withdrawIn = -1;
}

// Memory answers the read the engine makes after 0 to 5 cycles, now and then after up to
// 60, and only while the engine still makes it: a withdrawn read, and the level-0 read
// raised alongside a cache hit, go unanswered. A pulse held for a second cycle is taken
// again as the next level's answer.
void RandomTraffic::driveMemory(const PortOutputs& shown) {
    if (m_in.data_from_memory_vld) return;  // a long pulse is still up
    if (m_requesting && shown.phys_addr_out_vld && shown.data_to_memory_vld && m_random.oneIn(20)) {
        // Now and then memory answers the read raised alongside a hit; the hit wins.
        m_in.data_from_memory = m_memory.read(shown.data_to_memory);
        m_in.data_from_memory_vld = true;
        ++m_stats.answersDuringHit;
        return;
    }
    const bool reading = m_requesting && shown.data_to_memory_vld && !shown.phys_addr_out_vld;
    if (m_readPending && !(reading && shown.data_to_memory == m_readAddress)) {
        m_readPending = false;
    }
    if (!m_readPending && reading) {
        m_readPending = true;
        m_readAddress = shown.data_to_memory;
        m_answerIn = static_cast<int>(m_random.oneIn(20) ? m_random.below(60) : m_random.below(6));
    }
    if (m_readPending && m_answerIn-- == 0) {
        m_readPending = false;
        answerRead(m_memory.read(m_readAddress));
        if (m_random.oneIn(40)) {
            m_pulseCycles = 1;
            ++m_stats.longPulses;
        }
    }
}

void RandomTraffic::answerRead(uint64_t entry) {
    m_in.data_from_memory = entry;
    m_in.data_from_memory_vld = true;
    ++m_stats.memoryAnswers;
    m_stats.entryBits.add(entry);
    ++m_stats.entryStatus[entry >> 36];
    const uint64_t base = entry & kEntryBaseMask;
    m_stats.entryBaseZero += base == 0;
    m_stats.entryBaseAllOnes += base == kEntryBaseMask;
}

// A request is dropped 0 to 3 cycles after its result showed, or at a random point of
// the walk. The result first shows at the rising edge into ST_FILL (or into the lookup
// cycle of a hit); dropping the request in that same cycle withdraws it there, before the
// result is delivered and the cache written. A hit behind an answer on the bus never
// shows after an edge: the engine is then found done.
void RandomTraffic::followRequest() {
    if (!m_requesting) return;
    const bool resultDue = m_engine == EngineState::Fill || m_engine == EngineState::HitLookup
                           || m_engine == EngineState::Done;
    if (!m_delivered && resultDue) {
        m_delivered = true;
        m_withdrawIn = static_cast<int>(m_random.below(4));
    } else if (m_withdrawIn < 0 && m_random.oneIn(150)) {
        m_withdrawIn = 0;
        ++m_stats.withdrawals;
    }
    if (m_withdrawIn >= 0 && m_withdrawIn-- == 0) withdraw();
}

void RandomTraffic::maybeStartRequest(const PortOutputs& shown) {
    if (!m_requesting && m_random.oneIn(3)) startRequest(shown);
}

// Requests are for a page of the pool or one the cache holds, from a root of the pool;
// now and then a pool slot first takes a fresh page or root, which is then requested.
// One in eight requests is for a cached page with one tag bit flipped.
void RandomTraffic::startRequest(const PortOutputs& shown) {
    uint64_t page = 0;
    const bool neighbour = chooseTagNeighbour(page);
    if (!neighbour) {
        const uint64_t choice = m_random.below(16);
        const int slot = 1 + static_cast<int>(m_random.below(kPoolPages - 1));
        if (choice == 0) {
            m_pages[slot] = freshPage();
            page = m_pages[slot];
        } else if (choice < 6) {
            page = m_cachedPages[m_random.below(16)];
        } else {
            if (choice == 6) m_roots[m_random.below(kPoolRoots)] = freshRoot();
            page = m_pages[m_random.below(kPoolPages)];
        }
    }
    m_in.virt_addr_in = pageAddress(page) | m_random.below(twe_tools::kPageSize);
    m_in.pte_root_addr = m_roots[m_random.below(kPoolRoots)];
    m_in.virt_addr_in_vld = true;
    if (!neighbour && !m_in.data_from_memory_vld && m_random.oneIn(100)) {
        // Memory presents the level-0 entry with the request and holds it into the first
        // lookup cycle: the engine takes it and walks without looking the page up, so a
        // cached page is filled again and its tag ends up in the cache twice.
        m_in.data_from_memory = m_memory.levelZeroEntry(m_in.pte_root_addr, m_in.virt_addr_in);
        m_in.data_from_memory_vld = true;
        m_pulseCycles = 1;
        ++m_stats.earlyAnswers;
    }
    m_requesting = true;
    m_delivered = false;
    m_withdrawIn = -1;
    ++m_stats.requests;
    if (shown.locked) ++m_stats.requestsWhileLocked;
    m_stats.rootBits.add(m_in.pte_root_addr);
    m_stats.vaBits.add(m_in.virt_addr_in);
    m_stats.rootLowBitsSet += (m_in.pte_root_addr & kIndexMask) != 0;
}

// A page the cache holds with one tag bit flipped, unless that page is cached too: a
// cache whose compare ignores or misreads the bit answers it with the wrong page. Now and
// then the neighbour joins the pool, so that both end up cached.
bool RandomTraffic::chooseTagNeighbour(uint64_t& page) {
    if (!m_random.oneIn(8)) return false;
    const int bit = static_cast<int>(m_random.below(36));
    const uint64_t neighbour = m_cachedPages[m_random.below(16)] ^ (1ULL << bit);
    if (pageCached(neighbour)) return false;
    if (m_random.oneIn(4)) m_pages[1 + m_random.below(kPoolPages - 1)] = neighbour;
    page = neighbour;
    ++m_stats.tagNeighbours[bit];
    return true;
}

// A fresh page: mostly random in all 36 bits, else beside a pool page (sharing its upper
// tables), now and then all ones.
uint64_t RandomTraffic::freshPage() {
    const uint64_t choice = m_random.below(16);
    if (choice == 0) return kPageNumberMask;
    if (choice < 6)
        return (m_pages[m_random.below(kPoolPages)] & ~kIndexMask) | m_random.below(512);
    return m_random.next() & kPageNumberMask;
}

// A fresh root, random in all 48 bits (the engine ignores bits 8:0), now and then 0 or
// all ones.
uint64_t RandomTraffic::freshRoot() {
    const uint64_t choice = m_random.below(32);
    if (choice == 0) return 0;
    if (choice == 1) return kAddressMask;
    return m_random.next() & kAddressMask;
}

// On an unlocked engine, now and then a command: mostly a lock, which locks an idle engine
// and is ignored during a request (so most of those are left out), now and then with
// unlock also high; else an unlock with the right key (no effect).
void RandomTraffic::driveLockAndKey(const PortOutputs& shown) {
    if (shown.locked) {
        tryUnlock();
        return;
    }
    if (m_lockCommandIn-- > 0) return;
    m_lockCommandIn = m_random.below(2 * kLockCommandEvery);
    const uint64_t choice = m_random.below(40);
    if (choice < 4) {
        m_in.unlock = true;
        m_in.key = ReferenceEngine::kUnlockKey;
        ++m_stats.unlockRaised;
    } else if (!m_requesting || choice < 6) {
        m_in.lock = true;
        ++m_stats.lockRaised;
        if (m_random.oneIn(8)) m_in.unlock = true;
    }
}

// On a locked engine: in one cycle of three an unlock, with the right key, a key wrong in
// one bit, a random wrong key, or the right key with lock also high (no effect). Between
// attempts the right key now and then waits on `key` with unlock low.
void RandomTraffic::tryUnlock() {
    if (!m_random.oneIn(3)) {
        if (m_random.oneIn(4)) {
            m_in.key = ReferenceEngine::kUnlockKey;
            ++m_stats.keyWithoutUnlock;
        }
        return;
    }
    m_in.unlock = true;
    m_in.key = ReferenceEngine::kUnlockKey;
    ++m_stats.unlockRaised;
    const uint64_t choice = m_random.below(20);
    if (choice < 6) {
        ++m_stats.rightKeys;
    } else if (choice < 14) {
        const int bit = static_cast<int>(m_random.below(16));
        m_in.key ^= static_cast<uint16_t>(1U << bit);
        ++m_stats.wrongKeyBit[bit];
    } else if (choice < 17) {
        m_in.key ^= static_cast<uint16_t>(1 + m_random.below(0xFFFF));
        ++m_stats.randomWrongKeys;
    } else {
        m_in.lock = true;
    }
}

void RandomTraffic::withdraw() {
    m_in.virt_addr_in_vld = false;
    m_requesting = false;
    m_readPending = false;
}

// The cache as this cycle leaves it: reset clears every entry to tag 0; the fill cycle
// of a request still up writes the page at the head.
void RandomTraffic::followCacheWrites() {
    if (!m_in.res_n) {
        m_cachedPages.fill(0);
        m_cacheHead = 0;
    } else if (m_engine == EngineState::Fill && m_in.virt_addr_in_vld) {
        m_cachedPages[m_cacheHead] = pageNumber(m_in.virt_addr_in);
        m_cacheHead = (m_cacheHead + 1) % m_cachedPages.size();
    }
}

}  // namespace twe_regress
