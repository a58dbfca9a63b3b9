// Toggle coverage at the model's members: what a change of a net adds to its counters,
// and at which places of the evaluation each kind of net is sampled.

#include <gtest/gtest.h>

#include "coverage_points.h"
#include "model_fixture.h"

namespace twe_test {
namespace {

class ToggleTest : public UnlockedModelTest {
protected:
    uint32_t bitCount(twe::Net net, unsigned bit) { return counts()[twe::counterOf(net, bit)]; }

    std::vector<uint32_t> netCounts(twe::Net net) {
        std::vector<uint32_t> result;
        for (unsigned bit = 0; bit < twe::kToggleNets[static_cast<size_t>(net)].width; ++bit) {
            result.push_back(bitCount(net, bit));
        }
        return result;
    }

    static std::vector<uint32_t> plus(std::vector<uint32_t> counts, uint32_t n) {
        for (uint32_t& c : counts) c += n;
        return counts;
    }
};

// Every bit that changes counts once, in either direction; the alias on the cache's
// port reads the same counters.
TEST_F(ToggleTest, EachChangedBitCountsOnceInEitherDirection) {
    const auto before = netCounts(twe::Net::TWE_pte_root_addr);
    m->pte_root_addr = 0xFFFFFFFFFFFFULL;
    settle();
    EXPECT_EQ(netCounts(twe::Net::TWE_pte_root_addr), plus(before, 1));
    m->pte_root_addr = 0;
    settle();
    EXPECT_EQ(netCounts(twe::Net::TWE_pte_root_addr), plus(before, 2));

    const auto lowBefore = bitCount(twe::Net::TWE_pte_root_addr, 0);
    const auto highBefore = bitCount(twe::Net::TWE_pte_root_addr, 47);
    m->pte_root_addr = 1ULL << 47;
    settle();
    EXPECT_EQ(bitCount(twe::Net::TWE_pte_root_addr, 0), lowBefore);
    EXPECT_EQ(bitCount(twe::Net::TWE_pte_root_addr, 47), highBefore + 1);
}

// A step without a change of a net adds nothing to it, however many passes it takes.
TEST_F(ToggleTest, UnchangedNetsCountNothing) {
    settle();
    std::vector<uint32_t> before(counts(), counts() + twe::kCounterCount);
    settle();
    settle();
    // Only the line and branch points of the passes moved.
    for (size_t net = 0; net < twe::kToggleNetCount; ++net) {
        const auto& info = twe::kToggleNets[net];
        for (unsigned bit = 0; bit < info.width; ++bit) {
            const uint16_t counter = twe::counterOf(static_cast<twe::Net>(net), bit);
            EXPECT_EQ(counts()[counter], before[counter]) << info.name << "[" << bit << "]";
        }
    }
}

// Combinational nets are sampled in every pass: a net that takes two new values in two
// passes counts twice.
TEST_F(ToggleTest, CombinationalNetsCountInEveryPass) {
    const uint32_t before = bitCount(twe::Net::TWE_twe_active, 0);
    m->virt_addr_in_vld = 1;
    m->_eval(m->syms);  // request seen in idle: twe_active rises
    EXPECT_EQ(m->twe_active, 1);
    m->virt_addr_in_vld = 0;
    m->_eval(m->syms);  // withdrawn again before any edge
    EXPECT_EQ(m->twe_active, 0);
    EXPECT_EQ(bitCount(twe::Net::TWE_twe_active, 0), before + 2);
}

// Registers are sampled only in passes that see their clock edge.
TEST_F(ToggleTest, RegistersCountOnlyAtTheirEdge) {
    const auto camHead = netCounts(twe::Net::CAM_HEAD);
    const auto stackHead = netCounts(twe::Net::STACK_HEAD);
    m->TWE.VA48_CAM.HEAD = 5;                // bits 0 and 2
    m->TWE.RAS16X48_K32.RAS_STACK.HEAD = 3;  // bits 0 and 1
    settle();
    EXPECT_EQ(netCounts(twe::Net::CAM_HEAD), camHead);
    EXPECT_EQ(netCounts(twe::Net::STACK_HEAD), stackHead);

    risingEdge();
    EXPECT_EQ(netCounts(twe::Net::CAM_HEAD),
              (std::vector<uint32_t>{camHead[0] + 1, camHead[1], camHead[2] + 1, camHead[3]}));
    EXPECT_EQ(netCounts(twe::Net::STACK_HEAD), stackHead);

    fallingEdge();
    EXPECT_EQ(
        netCounts(twe::Net::STACK_HEAD),
        (std::vector<uint32_t>{stackHead[0] + 1, stackHead[1] + 1, stackHead[2], stackHead[3]}));
}

// The nets tied to constants are compared only in the settle pass of the first step.
TEST_F(ToggleTest, ConstantNetsAreSampledOnlyWhenSettling) {
    const uint32_t tied = counts()[twe::kCounters.tied];
    const uint32_t keyMatch = bitCount(twe::Net::RAS_IS_KEY_MATCH, 0);
    const twe::ShadowSlot tiedShadow = twe::kShadowLayout.tied;
    const twe::ShadowSlot keyMatchShadow = twe::kShadowLayout.of(twe::Net::RAS_IS_KEY_MATCH);
    m->__Vtoggle[tiedShadow.word] ^= uint64_t{1} << tiedShadow.shift;
    m->__Vtoggle[keyMatchShadow.word] ^= uint64_t{1} << keyMatchShadow.shift;
    cycle();
    EXPECT_EQ(counts()[twe::kCounters.tied], tied);
    EXPECT_EQ(bitCount(twe::Net::RAS_IS_KEY_MATCH, 0), keyMatch);
    m->_settle__TOP__1(m->syms);
    EXPECT_EQ(counts()[twe::kCounters.tied], tied + 1);
    EXPECT_EQ(bitCount(twe::Net::RAS_IS_KEY_MATCH, 0), keyMatch + 1);
}

}  // namespace
}  // namespace twe_test
