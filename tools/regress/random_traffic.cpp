#include "random_traffic.h"

namespace twe_regress {

namespace {
constexpr uint64_t kBaseMask = (1ULL << 36) - 1;
constexpr uint64_t kIndexMask = 0x1FF;
constexpr int kIndexShift[4] = {39, 30, 21, 12};
}  // namespace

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

// Pages come in a few regions, so that neighbouring pages share their lower-level tables;
// page 0 is always among them (after a reset every cleared cache entry matches it). There
// are more pages than cache entries, and every page is mapped under every root, with
// different physical pages: the cache, tagged by virtual page only, answers a page from
// whichever root filled it.
PageTableMemory::PageTableMemory(Random& random, int roots, int pages) {
    for (int r = 0; r < roots; ++r) m_roots.push_back(random.next() & 0xFFFFFFFFF000ULL);
    m_pages.push_back(0);
    while (static_cast<int>(m_pages.size()) < pages) {
        const uint64_t region = random.next() & 0xFFFFFFE00ULL;  // va[47:21]
        for (int i = 0; i < 6 && static_cast<int>(m_pages.size()) < pages; ++i) {
            m_pages.push_back(region | random.below(512));
        }
    }
    for (const uint64_t root : m_roots) {
        for (const uint64_t page : m_pages) map(random, root, page);
    }
}

// Creates the entries a walk of `page` from `root` reads, where they are missing. The
// level-0 entry sits at the root with its low nine bits replaced by the index (unscaled).
void PageTableMemory::map(Random& random, uint64_t root, uint64_t page) {
    const uint64_t va = page << 12;
    uint64_t table = root;
    for (int level = 0; level < 4; ++level) {
        const uint64_t index = (va >> kIndexShift[level]) & kIndexMask;
        const uint64_t address = level == 0 ? (table & ~kIndexMask) | index : table | (index << 3);
        auto [entry, added] = m_entries.try_emplace(address, 0);
        if (added) {
            const uint64_t status = random.below(16) << 36;  // bits 39:36, never examined
            entry->second = status | (random.next() & kBaseMask);
        }
        table = (entry->second & kBaseMask) << 12;
    }
}

uint64_t PageTableMemory::read(uint64_t address) const {
    const auto it = m_entries.find(address);
    return it == m_entries.end() ? 0 : it->second;
}

uint64_t PageTableMemory::levelZeroEntry(uint64_t root, uint64_t va) const {
    return read((root & ~kIndexMask) | ((va >> kIndexShift[0]) & kIndexMask));
}

uint64_t PageTableMemory::randomRoot(Random& random) const {
    return m_roots[random.below(m_roots.size())];
}

uint64_t PageTableMemory::randomPage(Random& random) const {
    return m_pages[random.below(m_pages.size())];
}

//======================================================================
// Traffic

RandomTraffic::RandomTraffic(uint64_t seed)
    : m_random{seed}
    , m_memory{m_random, 3, 40} {}

PortInputs RandomTraffic::next(const PortOutputs& shown) {
    m_in.lock = false;
    m_in.unlock = false;
    m_in.key = 0;
    m_in.res_n = true;
    // Answers are pulses of one cycle, now and then two; the entry stays on the bus.
    m_in.data_from_memory_vld = m_pulseCycles > 0;
    if (m_pulseCycles > 0) --m_pulseCycles;

    if (m_resetCycles > 0 || m_random.oneIn(20000)) {
        if (m_resetCycles == 0) {
            m_resetCycles = 1 + static_cast<int>(m_random.below(3));
            ++m_stats.resets;
        }
        --m_resetCycles;
        m_in.res_n = false;
        m_in.data_from_memory_vld = false;
        m_pulseCycles = 0;
        m_readPending = false;
        // The requester may not know about the reset: half the time it keeps its request,
        // or it raises one; the engine serves it once it is unlocked again.
        if (m_requesting && m_random.oneIn(2)) {
            withdraw();
        } else if (!m_requesting) {
            maybeStartRequest(shown);
        }
        return m_in;
    }
    if (m_random.oneIn(50)) {  // mode is read by no logic
        m_in.mode = static_cast<uint8_t>(m_random.below(4));
        ++m_stats.modeChanges;
    }

    // A dropped request stays low for a cycle: the engine must see it go.
    const bool wasRequesting = m_requesting;
    driveMemory(shown);
    followRequest(shown);
    if (!wasRequesting) maybeStartRequest(shown);

    if (shown.locked) {
        if (m_random.oneIn(3)) {
            // The right key, a wrong one, or the right one with lock also high (no effect).
            const uint64_t choice = m_random.below(10);
            m_in.unlock = true;
            m_in.lock = choice >= 8;
            m_in.key = ReferenceEngine::kUnlockKey;
            if (choice == 6 || choice == 7)
                m_in.key ^= static_cast<uint16_t>(1 + m_random.below(0xFFFF));
            ++m_stats.unlockRaised;
        }
    } else if (m_random.oneIn(m_requesting ? 2000 : 300)) {
        m_in.lock = true;  // locks an idle engine; ignored during a request
        ++m_stats.lockRaised;
        if (m_random.oneIn(8)) m_in.unlock = true;
    } else if (m_random.oneIn(1000)) {
        m_in.unlock = true;  // no effect on an unlocked engine
        m_in.key = ReferenceEngine::kUnlockKey;
        ++m_stats.unlockRaised;
    }
    return m_in;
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
        m_in.data_from_memory = m_memory.read(m_readAddress);
        m_in.data_from_memory_vld = true;
        m_readPending = false;
        ++m_stats.memoryAnswers;
        if (m_random.oneIn(40)) {
            m_pulseCycles = 1;
            ++m_stats.longPulses;
        }
    }
}

// A request is dropped 0 to 3 cycles after its result showed, or at a random point of
// the walk. The result first shows at the rising edge into ST_FILL (or into the lookup
// cycle of a hit); dropping the request in that same cycle withdraws it there, before the
// result is delivered and the cache written.
void RandomTraffic::followRequest(const PortOutputs& shown) {
    if (!m_requesting) return;
    if (!m_delivered && shown.phys_addr_out_vld && shown.twe_active) {
        m_delivered = true;
        m_withdrawIn = static_cast<int>(m_random.below(4));
    } else if (m_withdrawIn < 0 && m_random.oneIn(150)) {
        m_withdrawIn = 0;
        ++m_stats.withdrawals;
    }
    if (m_withdrawIn >= 0 && m_withdrawIn-- == 0) withdraw();
}

void RandomTraffic::maybeStartRequest(const PortOutputs& shown) {
    if (m_requesting || !m_random.oneIn(3)) return;
    const uint64_t offset = m_random.below(0x1000);
    m_in.virt_addr_in = (m_memory.randomPage(m_random) << 12) | offset;
    m_in.pte_root_addr = m_memory.randomRoot(m_random);
    m_in.virt_addr_in_vld = true;
    if (!m_in.data_from_memory_vld && m_random.oneIn(100)) {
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
}

void RandomTraffic::withdraw() {
    m_in.virt_addr_in_vld = false;
    m_requesting = false;
    m_readPending = false;
}

}  // namespace twe_regress
