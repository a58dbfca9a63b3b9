// The regression's random traffic against the model: in a run of two million ticks it
// meets every corner the cycle-by-cycle check relies on many times (every input bit the
// engine reads at both values, requests one tag bit away from a cached page, unlock keys
// wrong in each bit, resets with a request up in every engine state), the run still
// walks and hits, and the traffic's picture of the engine's state and cache, from which
// it aims at those corners, is the model's own.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "VTWE.h"
#include "model_ports.h"
#include "random_traffic.h"
#include "regression.h"
#include "verilated.h"
#include "verilated_cov.h"

namespace {

using twe_regress::EngineState;
using twe_regress::TrafficStats;

constexpr uint64_t kTicks = 2000000;

void setUpRuntime() {
    static const char* argv[] = {"traffic_test"};
    Verilated::commandArgs(1, argv);
    Verilated::randReset(0);
}

// A corner, or a family of them (one per bit, value or engine state), and how often each
// member must be met in a run of kTicks.
struct Corner {
    const char* name;
    int members;
    uint64_t minimum;
    std::function<uint64_t(const TrafficStats&, int member)> met;
    bool membersAreStates = false;
};

const Corner kCorners[] = {
    {"pte_root_addr bit at 1", 48, 5000,
     [](const TrafficStats& t, int b) { return t.rootBits.ones(b); }},
    {"pte_root_addr bit at 0", 48, 5000,
     [](const TrafficStats& t, int b) { return t.rootBits.zeros(b); }},
    {"pte_root_addr with bits 8:0 not 0", 1, 5000,
     [](const TrafficStats& t, int) { return t.rootLowBitsSet; }},
    {"virt_addr_in bit at 1", 48, 5000,
     [](const TrafficStats& t, int b) { return t.vaBits.ones(b); }},
    {"virt_addr_in bit at 0", 48, 5000,
     [](const TrafficStats& t, int b) { return t.vaBits.zeros(b); }},
    {"entry bit at 1", 40, 5000, [](const TrafficStats& t, int b) { return t.entryBits.ones(b); }},
    {"entry bit at 0", 40, 5000, [](const TrafficStats& t, int b) { return t.entryBits.zeros(b); }},
    {"entry status nibble", 16, 2000,
     [](const TrafficStats& t, int v) { return t.entryStatus[v]; }},
    {"entry base 0", 1, 1000, [](const TrafficStats& t, int) { return t.entryBaseZero; }},
    {"entry base all ones", 1, 1000, [](const TrafficStats& t, int) { return t.entryBaseAllOnes; }},
    {"cached page with tag bit flipped", 36, 60,
     [](const TrafficStats& t, int b) { return t.tagNeighbours[b]; }},
    {"unlock with the key wrong in bit", 16, 60,
     [](const TrafficStats& t, int b) { return t.wrongKeyBit[b]; }},
    {"unlock with a random wrong key", 1, 300,
     [](const TrafficStats& t, int) { return t.randomWrongKeys; }},
    {"unlock with the right key", 1, 600, [](const TrafficStats& t, int) { return t.rightKeys; }},
    {"right key without unlock", 1, 600,
     [](const TrafficStats& t, int) { return t.keyWithoutUnlock; }},
    {"reset with a request up, engine", twe_regress::kEngineStates, 60,
     [](const TrafficStats& t, int s) { return t.resetsWithRequest[s]; }, true},
};

std::string memberName(const Corner& corner, int member) {
    if (corner.members == 1) return corner.name;
    if (corner.membersAreStates)
        return std::string{corner.name} + " " + engineStateName(static_cast<EngineState>(member));
    return std::string{corner.name} + " " + std::to_string(member);
}

//======================================================================
// Corners met, with the reference agreeing on every cycle

class TrafficCorners : public ::testing::TestWithParam<uint64_t> {};

TEST_P(TrafficCorners, EachMetManyTimesWhileWalksAndHitsGoOn) {
    setUpRuntime();
    twe_regress::Regression run{GetParam()};
    const auto failure = run.run(kTicks);
    ASSERT_FALSE(failure) << failure->describe();
    ASSERT_GE(run.ticks() + 2, kTicks);  // every whole clock cycle up to kTicks

    const TrafficStats& traffic = run.traffic();
    for (const Corner& corner : kCorners) {
        for (int member = 0; member < corner.members; ++member) {
            EXPECT_GE(corner.met(traffic, member), corner.minimum) << memberName(corner, member);
        }
    }
    // The resets and the aimed requests leave most of the run to ordinary work.
    EXPECT_GE(run.engine().walks, 15000U);
    EXPECT_GE(run.engine().hits, 10000U);
    EXPECT_LE(traffic.resets, 3000U);
    VerilatedCov::clear();  // the database holds the model's counters, which go with it
}

INSTANTIATE_TEST_SUITE_P(Seeds, TrafficCorners, ::testing::Values(1, 2),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

//======================================================================
// The traffic's picture of the engine

// TWE.STATE for each state the traffic follows, in the order of EngineState: ST_LOCKED,
// ST_IDLE, ST_WALK_L0 to ST_WALK_L3, ST_WALK_L0 (the lookup of a hit), ST_FILL, ST_DONE.
constexpr unsigned kControllerState[twe_regress::kEngineStates] = {7, 0, 1, 2, 3, 4, 1, 5, 6};

unsigned controllerState(EngineState state) { return kControllerState[static_cast<int>(state)]; }

// The tag of a 72-bit cache entry of the model, read as the reference reads entries.
uint64_t entryTag(const VlWide<3>& entry) {
    return twe_regress::cacheEntryTag({entry[0], entry[1], entry[2]});
}

// In every cycle the state the traffic believes the engine in is the controller's state,
// a hit is shown exactly when the traffic believes one, and after every rising edge the
// traffic's copy of the cache tags is the cache's.
TEST(TrafficPicture, EngineStateAndCacheTagsAreTheModels) {
    setUpRuntime();
    VTWE* const model = new VTWE{"TOP"};
    twe_regress::RandomTraffic traffic{3};
    twe_tools::setIdlePorts(*model);
    twe_tools::evalHalfCycle(*model, false);
    twe_tools::evalHalfCycle(*model, true);  // the first evaluation runs the initial blocks
    twe_tools::PortOutputs shown = twe_tools::readOutputs(*model);

    uint64_t statesWrong = 0;
    uint64_t cachesWrong = 0;
    for (uint64_t tick = 2; tick + 2 <= kTicks; tick += 2) {
        twe_tools::applyInputs(*model, traffic.next(shown));
        twe_tools::evalHalfCycle(*model, false);
        const EngineState believed = traffic.engineState();
        const bool hitShown = model->phys_addr_out_vld && model->data_to_memory_vld;
        const bool requestUp = model->res_n && model->virt_addr_in_vld;
        if (model->TWE.STATE != controllerState(believed)
            || hitShown != (believed == EngineState::HitLookup && requestUp)) {
            if (statesWrong++ == 0)
                ADD_FAILURE() << "tick " << tick << ": traffic follows "
                              << engineStateName(believed) << ", TWE.STATE is "
                              << unsigned{model->TWE.STATE} << (hitShown ? " with a hit" : "");
        }
        twe_tools::evalHalfCycle(*model, true);
        shown = twe_tools::readOutputs(*model);
        for (int i = 0; i < 16; ++i) {
            if (entryTag(model->TWE.VA48_CAM.MEMORY[i]) == traffic.cachedPages()[i]) continue;
            if (cachesWrong++ == 0)
                ADD_FAILURE() << "tick " << tick << ": cache entry " << i << " holds tag 0x"
                              << std::hex << entryTag(model->TWE.VA48_CAM.MEMORY[i])
                              << ", traffic has 0x" << traffic.cachedPages()[i];
            break;
        }
    }
    EXPECT_EQ(statesWrong, 0U);
    EXPECT_EQ(cachesWrong, 0U);
    model->final();
    delete model;
    VerilatedCov::clear();
}

}  // namespace
