// The return-address stack: the RAS_STACK memory as a block (its requests are tied off in
// this design, so they are driven directly), and the RAS16X48_K32 lock controller at the
// model's clock.

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "model_fixture.h"

namespace twe_test {
namespace {

using namespace twe;

using StackEntries = std::array<QData, 16>;

// A distinct 48-bit value per entry.
constexpr QData valueFor(int i) { return 0xA5A500000000ULL + 0x1111ULL * (i + 1); }

// Gives the tests direct handles on the lock controller and its stack memory, and lets a test run
// the stack's edge logic by itself, one edge at a time.
class StackTest : public ModelTest {
protected:
    VTWE::RasState& ras() { return m->TWE.RAS16X48_K32; }
    VTWE::StackState& stack() { return ras().RAS_STACK; }

    // One falling edge with the given request, made directly at the stack's inputs.
    void stackEdge(CData rd, CData wr, QData data = 0) {
        ras().RAS_STACK_rd = rd;
        ras().RAS_STACK_wr = wr;
        ras().RAS_STACK_wr_data = data;
        // Calls the falling-edge block directly, without a full evaluation, so only the inputs set
        // just above decide what the edge does.
        m->_sequent__TOP__4(m->syms);
        // The request is dropped again so that a later stackEdge or read-port call does not see
        // it; wr_data stays on the input.
        ras().RAS_STACK_rd = 0;
        ras().RAS_STACK_wr = 0;
    }
    void push(QData value) { stackEdge(0, 1, value); }
    // Each push writes the entry above HEAD, so after n pushes from empty entry i (1 to n) holds
    // valueFor(i - 1): n = 3 fills entries 1, 2 and 3 with valueFor(0), valueFor(1) and
    // valueFor(2).
    void pushValues(int n) {
        for (int i = 0; i < n; ++i) push(valueFor(i));
    }

    // Copies MEMORY into a std::array so that whole-stack states can be kept as a before-picture
    // and compared with one EXPECT_EQ.
    StackEntries entries() {
        StackEntries copy;
        for (int i = 0; i < 16; ++i) copy[i] = stack().MEMORY[i];
        return copy;
    }
};

//----------------------------------------------------------------------
// RAS_STACK memory

// Power-up values are left in place until the first evaluation runs the initial blocks.
class StackPowerUpTest : public StackTest {
protected:
    // Only builds the model, so a test can plant values before powerUp runs the initial block.
    void SetUp() override { build(); }
};

TEST_F(StackPowerUpTest, InitialBlockEmptiesTheStack) {
    // Planted values in every entry, in HEAD and in the loop variable i show whether the initial
    // block overwrites each of them.
    for (int i = 0; i < 16; ++i) stack().MEMORY[i] = valueFor(i);
    stack().HEAD = 9;
    stack().i = 3;
    powerUp();

    EXPECT_EQ(entries(), StackEntries{});
    EXPECT_EQ(stack().HEAD, 0);
    // i ends at 16 after the clearing loop, and HEAD_MINUS_1 of HEAD 0 wraps to 15.
    EXPECT_EQ(stack().i, 16u);
    EXPECT_EQ(ras().RAS_STACK_empty, 1);
    EXPECT_EQ(ras().RAS_STACK_full, 0);
    EXPECT_EQ(stack().HEAD_PLUS_1, 1);
    EXPECT_EQ(stack().HEAD_MINUS_1, 15);
    // The loop body counts once per entry and the block around it counts once.
    EXPECT_EQ(count(Cov::STACK_228_block), 16u);
    EXPECT_EQ(count(Cov::STACK_227_block), 1u);
}

TEST_F(StackTest, FirstPushWritesEntryOne) {
    push(valueFor(0));
    EXPECT_EQ(stack().MEMORY[1], valueFor(0));
    // Entry 0 lies below the first push; only a replace-top on an empty stack writes it.
    EXPECT_EQ(stack().MEMORY[0], 0u);
    EXPECT_EQ(stack().HEAD, 1);
    EXPECT_EQ(ras().RAS_STACK_empty, 0);
}

TEST_F(StackTest, FifteenPushesFillItAndTheSixteenthIsDropped) {
    pushValues(15);
    EXPECT_EQ(stack().HEAD, 15);
    EXPECT_EQ(ras().RAS_STACK_full, 1);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(stack().MEMORY[i], valueFor(i - 1)) << "entry " << i;

    // With HEAD at 15 the push has nowhere to go, so neither HEAD nor any entry may change.
    const StackEntries before = entries();
    push(0xDEADBEEF);
    EXPECT_EQ(stack().HEAD, 15);
    EXPECT_EQ(entries(), before);
}

// One falling edge with a request on a stack of the given depth.
struct EdgeCase {
    const char* name;
    int depth;  // entries pushed before the edge
    CData rd;
    CData wr;
    // Empty and full are judged from this value: empty at 0 and full at 15.
    int headAfter;
    int writtenEntry;  // -1: no entry written
    Cov popBranch;     // point of line 243 that counts
    Cov writeBranch;   // point of line 244 or 245 that counts
};
// Shown by its name in test output.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// Read as traces: Push at depth 2 moves HEAD from 2 to 3 and writes entry 3. ReplaceTop writes
// entry 2 at HEAD without moving it. A pop on empty and a push on full change nothing and count
// only not-taken branches.
constexpr EdgeCase kEdgeCases[] = {
    {"NoRequest", 2, 0, 0, 2, -1, Cov::STACK_243_else, Cov::STACK_244_else},
    {"Pop", 2, 1, 0, 1, -1, Cov::STACK_243_if, Cov::STACK_244_else},
    {"PopFromEmpty", 0, 1, 0, 0, -1, Cov::STACK_243_else, Cov::STACK_244_else},
    {"Push", 2, 0, 1, 3, 3, Cov::STACK_243_else, Cov::STACK_245_else},
    {"PushOnFull", 15, 0, 1, 15, -1, Cov::STACK_243_else, Cov::STACK_244_else},
    {"ReplaceTop", 2, 1, 1, 2, 2, Cov::STACK_243_else, Cov::STACK_245_if},
    {"ReplaceTopOnEmpty", 0, 1, 1, 0, 0, Cov::STACK_243_else, Cov::STACK_245_if},
    {"ReplaceTopOnFull", 15, 1, 1, 15, 15, Cov::STACK_243_else, Cov::STACK_245_if},
};

// All six branch points of the edge, so a point that counts when it should not also fails.
constexpr Cov kEdgeBranches[] = {Cov::STACK_243_if,   Cov::STACK_243_else, Cov::STACK_244_if,
                                 Cov::STACK_244_else, Cov::STACK_245_if,   Cov::STACK_245_else};

class StackEdgeTest : public StackTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(StackEdgeTest, MovesHeadWritesAndCounts) {
    const EdgeCase& c = GetParam();
    pushValues(c.depth);
    StackEntries expected = entries();
    std::map<Cov, uint32_t> expectedCounts;
    // Expected totals start from the current counts, because the pushes that built the depth have
    // already counted.
    for (Cov point : kEdgeBranches) expectedCounts[point] = count(point);
    ++expectedCounts[c.popBranch];
    ++expectedCounts[c.writeBranch];
    // The STACK_245 decision is only reached on the taken side of STACK_244, so either STACK_245
    // outcome also adds one to STACK_244_if.
    if (c.writeBranch != Cov::STACK_244_else) ++expectedCounts[Cov::STACK_244_if];

    const QData value = 0x0000CAFEF00DULL;
    stackEdge(c.rd, c.wr, value);

    EXPECT_EQ(stack().HEAD, c.headAfter);
    EXPECT_EQ(ras().RAS_STACK_empty, c.headAfter == 0 ? 1 : 0);
    EXPECT_EQ(ras().RAS_STACK_full, c.headAfter == 15 ? 1 : 0);
    // Only the written entry is expected to change; with -1 the before-picture must hold exactly.
    if (c.writtenEntry >= 0) expected[c.writtenEntry] = value;
    EXPECT_EQ(entries(), expected);
    for (Cov point : kEdgeBranches) {
        EXPECT_EQ(count(point), expectedCounts[point]) << "point " << static_cast<int>(point);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, StackEdgeTest, ::testing::ValuesIn(kEdgeCases), CaseName{});

struct ReadCase {
    const char* name;
    CData rd;
    CData res_n;
    bool showsTop;
};
// Shown by its name in test output.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

constexpr ReadCase kReadCases[] = {
    {"ReadOutOfReset", 1, 1, true},
    {"NoRead", 0, 1, false},
    {"ReadInReset", 1, 0, false},
    {"NoReadInReset", 0, 0, false},
};

class StackReadTest : public StackTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StackReadTest, ShowsTheTopOnlyWhileReadAndOutOfReset) {
    const ReadCase& c = GetParam();
    pushValues(2);
    ras().RAS_STACK_rd = c.rd;
    m->res_n = c.res_n;
    // Evaluates only the stack's read port, so rd and res_n take effect without a clock edge.
    m->stackReadPort();
    // After two pushes the top is entry 2, holding valueFor(1); every other case must show 0.
    EXPECT_EQ(ras().RAS_STACK_rd_data, c.showsTop ? valueFor(1) : 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, StackReadTest, ::testing::ValuesIn(kReadCases), CaseName{});

TEST_F(StackTest, ResetEdgeClearsEntryZeroOnly) {
    stackEdge(1, 1, valueFor(9));  // replace-top on the empty stack writes entry 0
    pushValues(3);
    // Compared as a difference, since earlier edges may already have counted this point.
    const uint32_t resetEdgesBefore = count(Cov::STACK_242_else);

    m->res_n = 0;
    stackEdge(0, 1, 0xBAD);  // requests are ignored in reset
    m->res_n = 1;
    EXPECT_EQ(stack().HEAD, 0);
    EXPECT_EQ(ras().RAS_STACK_empty, 1);
    // Reset moves HEAD to 0 and clears entry 0 only; entries 1 to 3 keep valueFor(0) to
    // valueFor(2).
    EXPECT_EQ(stack().MEMORY[0], 0u);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(stack().MEMORY[i], valueFor(i - 1)) << "entry " << i;
    EXPECT_EQ(count(Cov::STACK_242_else), resetEdgesBefore + 1);

    // The first push after reset overwrites entry 1, while entry 2 still holds what it had before
    // reset.
    push(valueFor(7));
    EXPECT_EQ(stack().MEMORY[1], valueFor(7));
    EXPECT_EQ(stack().MEMORY[2], valueFor(1));
}

TEST_F(StackTest, RisingEdgeLeavesTheStackAlone) {
    pushValues(2);
    const StackEntries before = entries();
    ras().RAS_STACK_wr = 1;
    ras().RAS_STACK_wr_data = 0xBAD;
    // This is the rising-edge block; the stack acts only at falling edges, so wr high changes
    // nothing here.
    m->_sequent__TOP__3(m->syms);
    EXPECT_EQ(stack().HEAD, 2);
    EXPECT_EQ(entries(), before);
}

//----------------------------------------------------------------------
// RAS16X48_K32 lock controller, with the model clocked

class RasControllerTest : public StackTest {
protected:
    // TWE's own copies of the controller's locked, empty and full outputs.
    CData rasLocked() { return m->TWE.ras_locked_int; }
    CData rasEmpty() { return m->TWE.ras_empty_int; }
    CData rasFull() { return m->TWE.ras_full_int; }
    // No key is set: unlock alone moves the controller, and only the controller's STATE is
    // checked, not the engine's.
    void unlockRas() {
        m->unlock = 1;
        cycle();
        m->unlock = 0;
        settle();
        ASSERT_EQ(ras().STATE, kRasUnlocked);
    }
};

TEST_F(RasControllerTest, LockedAndHiddenBeforeTheFirstEdge) {
    EXPECT_EQ(ras().STATE, kRasLocked);
    EXPECT_EQ(ras().NEXT_STATE, kRasLocked);
    EXPECT_EQ(rasLocked(), 1);
    EXPECT_EQ(m->TWE.ras_out_addr_int, 0u);
    EXPECT_EQ(rasEmpty(), 0);  // the stack itself is empty, but hidden
    EXPECT_EQ(rasFull(), 0);
}

TEST_F(RasControllerTest, UnlockShowsTheStackAtOnceButLockedFollowsUnlockFalling) {
    m->unlock = 1;  // any key: the design ties the right one
    settle();
    EXPECT_EQ(ras().NEXT_STATE, kRasUnlocked);
    // Empty follows unlock combinationally, before any edge, while locked keeps its value.
    EXPECT_EQ(rasEmpty(), 1);
    EXPECT_EQ(rasLocked(), 1);

    // Unlocked, but while unlock stays high no action runs and locked keeps its value.
    for (int i = 0; i < 2; ++i) {
        risingEdge();
        EXPECT_EQ(ras().STATE, kRasUnlocked);
        EXPECT_EQ(rasLocked(), 1);
        fallingEdge();
    }
    m->unlock = 0;
    settle();
    // Locked drops only once unlock has fallen, even though STATE changed at the first edge.
    EXPECT_EQ(rasLocked(), 0);
    EXPECT_EQ(rasEmpty(), 1);
}

TEST_F(RasControllerTest, LockHidesTheStackAtOnceAndLocksAtTheEdge) {
    unlockRas();
    m->lock = 1;
    settle();
    EXPECT_EQ(ras().NEXT_STATE, kRasLocked);
    // Lock hides empty and full at once, but locked stays 0 until the rising edge.
    EXPECT_EQ(rasEmpty(), 0);
    EXPECT_EQ(rasFull(), 0);
    EXPECT_EQ(rasLocked(), 0);

    risingEdge();
    EXPECT_EQ(ras().STATE, kRasLocked);
    EXPECT_EQ(rasLocked(), 1);
}

TEST_F(RasControllerTest, UnlockRaisedAfterLockKeepsTheLock) {
    unlockRas();
    m->lock = 1;
    settle();
    m->unlock = 1;  // neither action runs now, so the lock action's next state stands
    settle();
    EXPECT_EQ(ras().NEXT_STATE, kRasLocked);
    risingEdge();
    EXPECT_EQ(ras().STATE, kRasLocked);
}

TEST_F(RasControllerTest, LockAndUnlockTogetherWhileLockedStayLocked) {
    m->lock = 1;
    m->unlock = 1;
    cycle();
    EXPECT_EQ(ras().STATE, kRasLocked);
    EXPECT_EQ(rasLocked(), 1);
    EXPECT_EQ(rasEmpty(), 0);
}

TEST_F(RasControllerTest, ResetLocksWhateverTheNextState) {
    unlockRas();
    ASSERT_EQ(ras().NEXT_STATE, kRasUnlocked);
    m->res_n = 0;
    // Settling first makes res_n low at the edge, so the edge locks even though NEXT_STATE still
    // says unlocked.
    settle();
    risingEdge();
    EXPECT_EQ(ras().STATE, kRasLocked);
}

TEST_F(RasControllerTest, UnreachableWriteBranchNeverCounts) {
    int risingEdges = 0;
    // Each call is one full cycle with the given inputs, so it adds exactly one rising edge.
    const auto run = [&](CData res_n, CData lock, CData unlock) {
        m->res_n = res_n;
        m->lock = lock;
        m->unlock = unlock;
        cycle();
        ++risingEdges;
    };
    // In order: reset, unlock, idle, lock, lock with unlock, and reset with unlock. This visits
    // both controller states and each input combination shown.
    run(0, 0, 0);
    run(1, 0, 1);
    run(1, 0, 0);
    run(1, 1, 0);
    run(1, 1, 1);
    run(0, 0, 1);
    // The totals are absolute, so the test relies on power-up having counted neither point;
    // RAS_114_else must count once per rising edge.
    EXPECT_EQ(count(Cov::RAS_114_if), 0u);
    EXPECT_EQ(count(Cov::RAS_114_else), static_cast<uint32_t>(risingEdges));
}

}  // namespace
}  // namespace twe_test
