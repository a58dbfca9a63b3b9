// Bits above the width of a wide input (virt_addr_in and pte_root_addr, 48 bits;
// data_from_memory, 40 bits) are not an error, but they never reach the design: a model
// fed them runs exactly as one fed the same values without them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "design_blocks.h"
#include "model_fixture.h"
#include "model_ports.h"
#include "verilated.h"
#include "verilated_cov.h"

namespace {

constexpr QData kAbove48 = 0xA5C3000000000000ULL;  // bits 63:48
constexpr QData kAbove40 = 0xFFFFFF0000000000ULL;  // bits 63:40

TEST(WideInputs, BitsAboveTheirWidthNeverReachTheDesign) {
    VTWE* clean = twe_test::newIdleModel();
    VTWE* dirty = twe_test::newIdleModel();
    int steps = 0;
    // Applies the same inputs to both, the dirty model's wide ones with extra high bits,
    // evaluates a half clock period, and compares what the design made of them.
    const auto step = [&](const std::function<void(VTWE&)>& drive) {
        drive(*clean);
        drive(*dirty);
        dirty->virt_addr_in |= kAbove48;
        dirty->pte_root_addr |= kAbove48;
        dirty->data_from_memory |= kAbove40;
        for (VTWE* m : {clean, dirty}) twe_tools::evalNextHalfCycle(*m);
        ++steps;
        ASSERT_EQ(twe_tools::readOutputs(*dirty), twe_tools::readOutputs(*clean))
            << "step " << steps;
        EXPECT_EQ(dirty->virt_addr_in, clean->virt_addr_in) << "step " << steps;
        EXPECT_EQ(dirty->pte_root_addr, clean->pte_root_addr) << "step " << steps;
        EXPECT_EQ(dirty->data_from_memory, clean->data_from_memory) << "step " << steps;
    };
    const auto idle = [](VTWE&) {};
    const auto cycles = [&](int n, const std::function<void(VTWE&)>& drive) {
        for (int i = 0; i < 2 * n; ++i) step(i == 0 ? drive : idle);
    };

    cycles(2, [](VTWE& m) { m.res_n = 0; });
    cycles(1, [](VTWE& m) {
        m.res_n = 1;
        m.unlock = 1;
        m.key = twe::kTweKey;
    });
    cycles(1, [](VTWE& m) { m.unlock = m.key = 0; });
    // A walk of four levels, then the same page again from the cache.
    for (const QData va : {0x123456789AFFULL, 0x123456789A00ULL}) {
        cycles(2, [va](VTWE& m) {
            m.virt_addr_in = va;
            m.pte_root_addr = 0xFFFFFFFFF123ULL;
            m.virt_addr_in_vld = 1;
        });
        for (const QData entry :
             {0xA000000000ULL, 0xB111111111ULL, 0xC222222222ULL, 0xD333333333ULL}) {
            cycles(1, [entry](VTWE& m) {
                m.data_from_memory = entry;
                m.data_from_memory_vld = 1;
            });
            cycles(1, [](VTWE& m) { m.data_from_memory_vld = 0; });
        }
        cycles(2, [](VTWE& m) { m.virt_addr_in_vld = 0; });
    }

    // Every coverage counter, toggles of the wide inputs included, counted the same.
    const uint32_t* cleanCounts = clean->syms->coverage_counts;
    const uint32_t* dirtyCounts = dirty->syms->coverage_counts;
    for (size_t i = 0; i < twe::kCounterCount; ++i)
        EXPECT_EQ(dirtyCounts[i], cleanCounts[i]) << "coverage counter " << i;
    EXPECT_GT(cleanCounts[twe::counterOf(twe::Cov::TWE_238_if)], 0U) << "the second request hit";
    delete dirty;
    delete clean;
    VerilatedCov::clear();
}

}  // namespace
