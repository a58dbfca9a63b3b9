// The VA48_CAM translation cache as a block: its request inputs are driven directly and
// its lookup and rising-edge logic called one at a time.

#include <gtest/gtest.h>

#include "model_fixture.h"
#include "page_layout.h"

namespace twe_test {
namespace {

using namespace twe;

constexpr QData kTag = 0x123456789ULL;
constexpr QData kData = 0x333333333ULL;

class CacheTest : public ModelTest {
protected:
    VTWE::CamState& cam() { return m->TWE.VA48_CAM; }

    void setRequest(CData rd, CData wr, QData tag, QData data) {
        m->TWE.VA48_CAM_rd = rd;
        m->TWE.VA48_CAM_wr = wr;
        packEntry(m->TWE.VA48_CAM_wr_data, tag, data);
    }
    // The registers' rising edge; it also refreshes HEAD_PLUS_1 for the next write.
    void registerEdge() { m->_sequent__TOP__3(m->syms); }

    void write(QData tag, QData data) {
        setRequest(0, 1, tag, data);
        registerEdge();
    }
    // Tags 0x100 + i in every entry, data 0xd00 + i; HEAD is back at 0.
    void fillWithDistinctTags() {
        for (QData i = 0; i < 16; ++i) write(0x100 + i, 0xd00 + i);
    }
    void resetEdge() {
        m->res_n = 0;
        registerEdge();
        m->res_n = 1;
    }
    void lookup(QData tag, QData keyData = 0) {
        setRequest(1, 0, tag, keyData);
        m->camCompareAndLookup(counts());
    }

    QData hitTag() { return entryTag(m->TWE.VA48_CAM_rd_data); }
    QData hitData() { return entryData(m->TWE.VA48_CAM_rd_data); }
    bool readDataIsZero() {
        const auto& d = m->TWE.VA48_CAM_rd_data;
        return d[0] == 0 && d[1] == 0 && d[2] == 0;
    }
};

TEST_F(CacheTest, WritesFillEntriesInOrderAndTheSeventeenthReplacesEntryZero) {
    for (QData i = 0; i < 16; ++i) {
        write(0x100 + i, 0xd00 + i);
        EXPECT_EQ(cam().HEAD, (i + 1) % 16);
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(entryTag(cam().MEMORY[i]), 0x100u + i) << "entry " << i;
        EXPECT_EQ(entryData(cam().MEMORY[i]), 0xd00u + i) << "entry " << i;
    }

    write(kTag, kData);
    EXPECT_EQ(entryTag(cam().MEMORY[0]), kTag);
    EXPECT_EQ(entryData(cam().MEMORY[0]), kData);
    EXPECT_EQ(entryTag(cam().MEMORY[1]), 0x101u);
    EXPECT_EQ(cam().HEAD, 1);
}

TEST_F(CacheTest, DuplicateTagsAnswerFromTheLowestEntry) {
    for (QData i = 0; i < 16; ++i) {
        const bool duplicate = i == 3 || i == 9;
        write(duplicate ? kTag : 0x100 + i, 0xd00 + i);
    }
    lookup(kTag);
    EXPECT_EQ(cam().compare, (1 << 3) | (1 << 9));
    EXPECT_EQ(m->TWE.VA48_CAM_hit, 1);
    EXPECT_EQ(hitTag(), kTag);
    EXPECT_EQ(hitData(), 0xd03u);  // entry 9 was written later, entry 3 still wins
}

// One cycle of each request combination against a cache holding {kTag, kData} in entry 0.
struct RequestCase {
    const char* name;
    CData res_n;
    CData rd;
    CData wr;
    bool hits;
    CData headAfter;  // 2 after a write, 1 when nothing changed, 0 after reset
};
// Shown by its name in test output.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

constexpr RequestCase kRequestCases[] = {
    {"LookupOnly", 1, 1, 0, true, 1},
    {"WriteOnly", 1, 0, 1, false, 2},
    {"LookupAndWriteTogether", 1, 1, 1, false, 1},
    {"NoRequest", 1, 0, 0, false, 1},
    {"LookupInReset", 0, 1, 0, false, 0},
    {"WriteInReset", 0, 0, 1, false, 0},
};

class CacheRequestTest : public CacheTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(CacheRequestTest, LooksUpAndWritesOnlyWhenAlone) {
    const RequestCase& c = GetParam();
    write(kTag, kData);
    const QData newData = 0xabcdef;

    m->res_n = c.res_n;
    setRequest(c.rd, c.wr, kTag, newData);
    m->camCompareAndLookup(counts());
    EXPECT_EQ(m->TWE.VA48_CAM_hit, c.hits ? 1 : 0);
    EXPECT_EQ(cam().compare, c.hits ? 0x0001 : 0);
    if (c.hits) {
        EXPECT_EQ(hitTag(), kTag);
        EXPECT_EQ(hitData(), kData);
    } else {
        EXPECT_TRUE(readDataIsZero());
    }

    registerEdge();
    EXPECT_EQ(cam().HEAD, c.headAfter);
    EXPECT_EQ(entryTag(cam().MEMORY[0]), c.res_n ? kTag : 0);
    const bool written = c.headAfter == 2;
    EXPECT_EQ(entryData(cam().MEMORY[1]), written ? newData : 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, CacheRequestTest, ::testing::ValuesIn(kRequestCases),
                         CaseName{});

TEST_F(CacheTest, OnlyTheTagOfTheKeyIsCompared) {
    write(kTag, kData);
    constexpr QData kKeyData[] = {0, kData, 0xFFFFFFFFFULL, 0x800000000ULL, 1};
    for (QData keyData : kKeyData) {
        lookup(kTag, keyData);
        EXPECT_EQ(m->TWE.VA48_CAM_hit, 1) << std::hex << "key data " << keyData;
        EXPECT_EQ(hitData(), kData) << std::hex << "key data " << keyData;
    }
    // Every tag bit counts, including those either side of the 32-bit word boundaries.
    for (int bit : {0, 27, 28, 31, 32, 35}) {
        lookup((kTag ^ (1ULL << bit)) & twe_tools::kPageNumberMask);
        EXPECT_EQ(m->TWE.VA48_CAM_hit, 0) << "tag bit " << bit;
        EXPECT_EQ(cam().compare, 0) << "tag bit " << bit;
    }
}

TEST_F(CacheTest, ResetClearsEveryEntrySoTagZeroMatchesAll) {
    fillWithDistinctTags();
    write(kTag, kData);
    resetEdge();
    EXPECT_EQ(cam().HEAD, 0);

    lookup(0);
    EXPECT_EQ(cam().compare, 0xffff);
    EXPECT_EQ(m->TWE.VA48_CAM_hit, 1);
    EXPECT_TRUE(readDataIsZero());

    // One write after reset goes to entry 0; tag 0 is then found from entry 1.
    write(kTag, kData);
    lookup(0);
    EXPECT_EQ(cam().compare, 0xfffe);
    EXPECT_EQ(m->TWE.VA48_CAM_hit, 1);
    lookup(kTag);
    EXPECT_EQ(cam().compare, 0x0001);
    EXPECT_EQ(hitData(), kData);
}

// Coverage of the scan: entries passed over without a match are counted, the match is not.
struct ScanCase {
    const char* name;
    CData rd;
    QData keyTag;
    uint32_t unmatchedEntries;
};
// Shown by its name in test output.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

constexpr ScanCase kScanCases[] = {
    {"NoLookup", 0, 0x100, 16},       {"Miss", 1, 0x999, 16},
    {"MatchAtEntry0", 1, 0x100, 0},   {"MatchAtEntry3", 1, 0x103, 3},
    {"MatchAtEntry15", 1, 0x10f, 15},
};

class CacheScanCoverageTest : public CacheTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(CacheScanCoverageTest, CountsEntriesBeforeTheFirstMatch) {
    const ScanCase& c = GetParam();
    fillWithDistinctTags();
    setRequest(c.rd, 0, c.keyTag, 0);
    const uint32_t unmatchedBefore = count(Cov::CAM_415_block);
    const uint32_t elseBefore = count(Cov::CAM_416_else);
    const uint32_t compareBefore = count(Cov::CAM_407_block);
    const uint32_t lookupBefore = count(Cov::CAM_412_block);

    m->camCompareAndLookup(counts());

    EXPECT_EQ(count(Cov::CAM_415_block) - unmatchedBefore, c.unmatchedEntries);
    EXPECT_EQ(count(Cov::CAM_416_else) - elseBefore, c.unmatchedEntries);
    EXPECT_EQ(count(Cov::CAM_407_block) - compareBefore, 16u);
    EXPECT_EQ(count(Cov::CAM_412_block) - lookupBefore, 1u);
    EXPECT_EQ(count(Cov::CAM_416_if), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lookups, CacheScanCoverageTest, ::testing::ValuesIn(kScanCases),
                         CaseName{});

}  // namespace
}  // namespace twe_test
