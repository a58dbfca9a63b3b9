// The TWE walk controller at its ports: the lock, the four-level page walk, answers from
// the translation cache, withdrawn requests and the end-of-simulation command.

#include <gtest/gtest.h>

#include <array>

#include "model_fixture.h"
#include "page_layout.h"

namespace twe_test {
namespace {

using namespace twe;

// The walk the testbench makes: root table, address and the entry of each level.
constexpr QData kRootTable = 0xfffffffff000ULL;
constexpr QData kVirtAddr = 0x123456789affULL;
constexpr QData kSamePageAddr = 0x123456789a00ULL;
constexpr std::array<QData, 4> kEntries = {0xa000000000ULL, 0xb111111111ULL, 0xc222222222ULL,
                                           0xd333333333ULL};
// The level-0 index replaces the root's low nine bits unscaled: 0x...024, not 0x...120.
constexpr QData kLevel0Read = 0xfffffffff024ULL;
constexpr QData kPhysAddr = 0x333333333affULL;

// Walks kVirtAddr through the four levels; the caller is in ST_FILL.
class WalkTest : public UnlockedModelTest {
protected:
    void walkToFill(QData virtAddr = kVirtAddr) {
        request(virtAddr, kRootTable);
        cycle();
        for (QData entry : kEntries) answerRead(entry);
    }
    // A full translation of kVirtAddr, taken and withdrawn: back in ST_IDLE, cache filled.
    void completeWalk() {
        walkToFill();
        cycle();
        withdrawRequest();
        cycle();
    }
};

//----------------------------------------------------------------------
// Lock and unlock

struct LockCase {
    const char* name;
    bool startUnlocked;
    CData lock;
    CData unlock;
    SData key;
    bool lockedAfter;
};
// Shown by its name in test output.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

constexpr LockCase kLockCases[] = {
    {"UnlockWithKey", false, 0, 1, kTweKey, false},
    {"UnlockWithWrongKey", false, 0, 1, 0x6D28, true},
    {"UnlockWithSwappedKeyBytes", false, 0, 1, 0x296D, true},
    {"UnlockWithLockAlsoHigh", false, 1, 1, kTweKey, true},
    {"KeyWithoutUnlock", false, 0, 0, kTweKey, true},
    {"LockWhileLocked", false, 1, 0, 0, true},
    {"LockInIdle", true, 1, 0, 0, true},
    {"LockInIdleWithKey", true, 1, 0, kTweKey, true},
    {"UnlockInIdleDoesNothing", true, 0, 1, kTweKey, false},
    {"LockAndUnlockInIdleDoNeither", true, 1, 1, kTweKey, false},
    {"NoCommandInIdle", true, 0, 0, 0, false},
};

class LockCommandTest : public ModelTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockCommandTest, OneEdgeWithResetHigh) {
    const LockCase& c = GetParam();
    reset();
    if (c.startUnlocked) unlockEngine();
    ASSERT_EQ(m->locked, c.startUnlocked ? 0 : 1);

    m->lock = c.lock;
    m->unlock = c.unlock;
    m->key = c.key;
    cycle();

    EXPECT_EQ(m->locked, c.lockedAfter ? 1 : 0);
    EXPECT_EQ(m->TWE.STATE, c.lockedAfter ? ST_LOCKED : ST_IDLE);
    EXPECT_FALSE(Verilated::gotFinish());
}

INSTANTIATE_TEST_SUITE_P(Commands, LockCommandTest, ::testing::ValuesIn(kLockCases), CaseName{});

TEST_F(ModelTest, WrongKeysDoNotPreventALaterUnlock) {
    reset();
    for (SData wrongKey : {0x0000, 0xFFFF, 0x6D2B}) unlockEngine(wrongKey);
    ASSERT_EQ(m->locked, 1);
    unlockEngine();
    EXPECT_EQ(m->locked, 0);
}

TEST_F(ModelTest, LockedEngineServesNoRequestUntilUnlocked) {
    reset();
    request(kVirtAddr, kRootTable);
    m->data_from_memory = kEntries[0];
    m->data_from_memory_vld = 1;
    for (int i = 0; i < 3; ++i) {
        cycle();
        EXPECT_EQ(outputs(), (Outputs{{1, 0, 0, 0, 0, 0}, ST_LOCKED}));
    }
    m->data_from_memory_vld = 0;

    unlockEngine();  // the request is still held
    EXPECT_EQ(m->TWE.STATE, ST_IDLE);
    EXPECT_EQ(m->twe_active, 1);
    EXPECT_EQ(m->TWE.NEXT_STATE, ST_WALK_L0);
}

TEST_F(UnlockedModelTest, RequestWinsOverLockInTheSameCycle) {
    m->lock = 1;
    request(kVirtAddr, kRootTable);
    EXPECT_EQ(m->twe_active, 1);
    EXPECT_EQ(m->TWE.NEXT_STATE, ST_WALK_L0);
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_WALK_L0);
    EXPECT_EQ(m->locked, 0);
}

TEST_F(WalkTest, LockDuringAWalkWaitsForIdleWithoutRequest) {
    request(kVirtAddr, kRootTable);
    cycle();
    m->lock = 1;  // held from ST_WALK_L0 to the end
    for (QData entry : kEntries) {
        answerRead(entry);
        EXPECT_EQ(m->locked, 0);
    }
    EXPECT_EQ(m->phys_addr_out, kPhysAddr);
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_DONE);

    withdrawRequest();
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_IDLE);
    EXPECT_EQ(m->locked, 0);
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_LOCKED);
    EXPECT_EQ(m->locked, 1);
}

//----------------------------------------------------------------------
// The page walk

struct LevelStep {
    const char* level;
    WalkState state;
    QData readAddress;  // data_to_memory while the read waits
    QData nextAddress;  // data_to_memory in the answer cycle
    WalkState nextState;
};

constexpr LevelStep kWorkedWalk[] = {
    {"L0", ST_WALK_L0, kLevel0Read, 0x000000000688ULL, ST_WALK_L1},
    {"L1", ST_WALK_L1, 0x000000000688ULL, 0x111111111598ULL, ST_WALK_L2},
    {"L2", ST_WALK_L2, 0x111111111598ULL, 0x222222222c48ULL, ST_WALK_L3},
    {"L3", ST_WALK_L3, 0x222222222c48ULL, 0, ST_FILL},
};

TEST_F(WalkTest, WorkedWalkReadsEveryLevelAndFillsTheCache) {
    request(kVirtAddr, kRootTable);
    EXPECT_EQ(outputs(), (Outputs{{0, 0, 0, 0, 0, 1}, ST_WALK_L0}));  // active while idle
    cycle();

    for (size_t level = 0; level < kEntries.size(); ++level) {
        const LevelStep& step = kWorkedWalk[level];
        SCOPED_TRACE(step.level);
        cycle();  // memory is slow: the read is held
        EXPECT_EQ(m->TWE.STATE, step.state);
        EXPECT_EQ(outputs(), (Outputs{{0, 0, 0, 1, step.readAddress, 1}, step.state}));

        presentEntry(kEntries[level]);
        EXPECT_EQ(outputs(), (Outputs{{0, 0, 0, 0, step.nextAddress, 1}, step.nextState}));
        endAnswer();
    }

    ASSERT_EQ(m->TWE.STATE, ST_FILL);
    EXPECT_EQ(outputs(), (Outputs{{0, 1, kPhysAddr, 0, 0, 1}, ST_DONE}));
    EXPECT_EQ(m->TWE.VA48_CAM_wr, 1);
    cycle();

    EXPECT_EQ(m->TWE.STATE, ST_DONE);
    EXPECT_EQ(outputs(), (Outputs{{0, 0, 0, 0, 0, 0}, ST_DONE}));
    const auto& cam = m->TWE.VA48_CAM;
    EXPECT_EQ(entryTag(cam.MEMORY[0]), twe_tools::pageNumber(kVirtAddr));
    EXPECT_EQ(entryData(cam.MEMORY[0]), 0x333333333ULL);
    EXPECT_EQ(cam.HEAD, 1);

    withdrawRequest();
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_IDLE);
}

TEST_F(WalkTest, CachedPageIsAnsweredInTheFirstLookupCycle) {
    completeWalk();
    request(kSamePageAddr, kRootTable);
    cycle();

    EXPECT_EQ(m->TWE.STATE, ST_WALK_L0);
    // The level-0 read is still requested alongside the answer.
    EXPECT_EQ(outputs(), (Outputs{{0, 1, 0x333333333a00ULL, 1, kLevel0Read, 1}, ST_DONE}));
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_DONE);
    EXPECT_EQ(outputs(), (Outputs{{0, 0, 0, 0, 0, 0}, ST_DONE}));
}

TEST_F(WalkTest, AnswerArrivingDuringAHitIsIgnored) {
    completeWalk();
    request(kSamePageAddr, kRootTable);
    cycle();
    ASSERT_EQ(m->TWE.VA48_CAM_hit, 1);

    presentEntry(kEntries[0]);
    EXPECT_EQ(outputs(), (Outputs{{0, 1, 0x333333333a00ULL, 1, kLevel0Read, 1}, ST_DONE}));
    endAnswer();
    EXPECT_EQ(m->TWE.STATE, ST_DONE);
}

TEST_F(WalkTest, AnswerInTheFirstLookupPassWalksEvenIfCached) {
    completeWalk();
    // The valid pulse is already high when ST_WALK_L0 begins, before any lookup.
    m->data_from_memory = kEntries[0];
    m->data_from_memory_vld = 1;
    request(kSamePageAddr, kRootTable);
    cycle();

    EXPECT_EQ(m->TWE.STATE, ST_WALK_L0);
    EXPECT_EQ(m->TWE.VA48_CAM_rd, 0);
    EXPECT_EQ(outputs(), (Outputs{{0, 0, 0, 0, 0x688, 1}, ST_WALK_L1}));
    endAnswer();
    EXPECT_EQ(m->TWE.STATE, ST_WALK_L1);
}

TEST_F(WalkTest, ResetEmptiesTheCacheSoPageZeroHits) {
    completeWalk();
    reset();
    for (const auto& entry : m->TWE.VA48_CAM.MEMORY) {
        EXPECT_EQ(entryTag(entry), 0u);
        EXPECT_EQ(entryData(entry), 0u);
    }
    EXPECT_EQ(m->TWE.VA48_CAM.HEAD, 0);
    unlockEngine();

    request(0xabc, kRootTable);  // page number 0 matches every cleared entry
    cycle();
    EXPECT_EQ(outputs(), (Outputs{{0, 1, 0xabc, 1, kRootTable, 1}, ST_DONE}));
    cycle();
    withdrawRequest();
    cycle();

    request(kVirtAddr, kRootTable);  // the page cached before the reset now walks
    cycle();
    EXPECT_EQ(outputs(), (Outputs{{0, 0, 0, 1, kLevel0Read, 1}, ST_WALK_L0}));
}

TEST_F(WalkTest, ModeChangesNothing) {
    // Mode is stepped through every value in each cycle and left at 3 across the edges.
    const auto expectModeIgnored = [this] {
        m->mode = 0;
        settle();
        const Outputs reference = outputs();
        for (CData mode = 1; mode <= 3; ++mode) {
            m->mode = mode;
            settle();
            EXPECT_EQ(outputs(), reference) << "mode " << unsigned{mode};
        }
    };
    request(kVirtAddr, kRootTable);
    expectModeIgnored();
    cycle();
    for (QData entry : kEntries) {
        expectModeIgnored();
        presentEntry(entry);
        expectModeIgnored();
        endAnswer();
    }
    expectModeIgnored();
    EXPECT_EQ(outputs(), (Outputs{{0, 1, kPhysAddr, 0, 0, 1}, ST_DONE}));
}

//----------------------------------------------------------------------
// Withdrawn requests

struct WithdrawCase {
    const char* name;
    size_t answersBefore;  // levels answered before the request drops
    WalkState state;
    CData readStillRequested;  // a walk state keeps its read for the cycle
};
// Shown by its name in test output.
void PrintTo(const WithdrawCase& c, std::ostream* os) { *os << c.name; }

constexpr WithdrawCase kWithdrawCases[] = {
    {"InWalkL0", 0, ST_WALK_L0, 1}, {"InWalkL1", 1, ST_WALK_L1, 1}, {"InWalkL2", 2, ST_WALK_L2, 1},
    {"InWalkL3", 3, ST_WALK_L3, 1}, {"InFill", 4, ST_FILL, 0},
};

class WithdrawTest : public WalkTest, public ::testing::WithParamInterface<WithdrawCase> {};

TEST_P(WithdrawTest, ReturnsToIdleWithoutResultOrCacheWrite) {
    const WithdrawCase& c = GetParam();
    request(kVirtAddr, kRootTable);
    cycle();
    for (size_t level = 0; level < c.answersBefore; ++level) answerRead(kEntries[level]);
    ASSERT_EQ(m->TWE.STATE, c.state);

    withdrawRequest();
    EXPECT_EQ(m->TWE.NEXT_STATE, ST_IDLE);
    EXPECT_EQ(m->data_to_memory_vld, c.readStillRequested);
    EXPECT_EQ(m->phys_addr_out_vld, 0);
    EXPECT_EQ(m->TWE.VA48_CAM_wr, 0);
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_IDLE);

    // A late answer is ignored.
    presentEntry(kEntries[0]);
    cycle();
    EXPECT_EQ(m->TWE.STATE, ST_IDLE);
    EXPECT_EQ(m->phys_addr_out_vld, 0);
    EXPECT_EQ(m->TWE.VA48_CAM.HEAD, 0);
    EXPECT_EQ(entryTag(m->TWE.VA48_CAM.MEMORY[0]), 0u);
}

INSTANTIATE_TEST_SUITE_P(Points, WithdrawTest, ::testing::ValuesIn(kWithdrawCases), CaseName{});

//----------------------------------------------------------------------
// End of simulation: lock and unlock together with reset at a rising edge

struct FinishCase {
    const char* name;
    CData lock;
    CData unlock;
    CData res_n;
    bool finishes;
    WalkState stateAfter;
};
// Shown by its name in test output.
void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

constexpr FinishCase kFinishCases[] = {
    {"LockUnlockInReset", 1, 1, 0, true, ST_LOCKED},
    {"LockUnlockOutOfReset", 1, 1, 1, false, ST_IDLE},
    {"LockInReset", 1, 0, 0, false, ST_LOCKED},
    {"UnlockInReset", 0, 1, 0, false, ST_LOCKED},
};

class FinishTest : public UnlockedModelTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTest, OneRisingEdge) {
    const FinishCase& c = GetParam();
    m->lock = c.lock;
    m->unlock = c.unlock;
    m->key = kTweKey;
    m->res_n = c.res_n;
    cycle();
    EXPECT_EQ(Verilated::gotFinish(), c.finishes);
    EXPECT_EQ(m->TWE.STATE, c.stateAfter);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FinishTest, ::testing::ValuesIn(kFinishCases), CaseName{});

}  // namespace
}  // namespace twe_test
