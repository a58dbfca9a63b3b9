// Fixtures for tests of the TWE model at its ports and at its design blocks.
//
// Each test gets its own model, built with every power-up value 0 so that runs repeat
// exactly. The test owns the clock: it rests low between calls, and inputs are changed
// there, as the testbench changes them at falling edges.

#ifndef TWE_TESTS_UNIT_MODEL_FIXTURE_H_
#define TWE_TESTS_UNIT_MODEL_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "design_blocks.h"
#include "model_ports.h"
#include "verilated.h"
#include "verilated_cov.h"

namespace twe_test {

// The controller's ports and its next state, compared as a whole.
struct Outputs {
    twe_tools::PortOutputs ports;
    unsigned next_state = 0;

    bool operator==(const Outputs& o) const {
        return ports == o.ports && next_state == o.next_state;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Outputs& o) {
    return os << "{" << o.ports << " next_state=" << o.next_state << "}";
}

// Names a parameterised test after the `name` field of its case.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// A new model with every power-up value 0 and idle inputs, not evaluated yet.
inline VTWE* newIdleModel() {
    Verilated::gotFinish(false);  // an earlier test may have ended the simulation
    Verilated::randReset(0);
    // The initial blocks look for +trace; none is given.
    static const char* noArgs[] = {"twe_unit_tests"};
    Verilated::commandArgs(1, noArgs);
    VTWE* const model = new VTWE{"TOP"};
    twe_tools::setIdlePorts(*model);
    return model;
}

// A powered-up model with idle inputs and no clock edge yet.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        build();
        powerUp();
    }

    void TearDown() override {
        delete m;
        m = nullptr;
        // The coverage database holds pointers to the deleted model's counters.
        VerilatedCov::clear();
        Verilated::gotFinish(false);
    }

    // Constructs the model without evaluating it: power-up values are still in place.
    void build() { m = newIdleModel(); }

    // The first evaluation runs the initial blocks and settles the design.
    void powerUp() { m->eval_step(); }

    // Evaluates after inputs changed, without a clock edge.
    void settle() { m->eval_step(); }
    void risingEdge() { twe_tools::evalHalfCycle(*m, true); }
    void fallingEdge() { twe_tools::evalHalfCycle(*m, false); }
    // One clock period from the low phase: the inputs set there, then both edges.
    void cycle() {
        settle();
        risingEdge();
        fallingEdge();
    }

    // A reset edge; the engine comes out of it locked.
    void reset() {
        m->res_n = 0;
        cycle();
        m->res_n = 1;
        settle();
    }

    // Presents `key` with unlock for one edge.
    void unlockEngine(SData key = twe::kTweKey) {
        m->unlock = 1;
        m->key = key;
        cycle();
        m->unlock = 0;
        m->key = 0;
        settle();
    }

    // Raises a translation request; the caller is in the cycle in which it is seen.
    void request(QData virtAddr, QData rootTable) {
        m->virt_addr_in = virtAddr;
        m->pte_root_addr = rootTable;
        m->virt_addr_in_vld = 1;
        settle();
    }
    void withdrawRequest() {
        m->virt_addr_in_vld = 0;
        settle();
    }

    // Page-table memory: puts `entry` on the bus with the valid pulse, in the current cycle.
    void presentEntry(QData entry) {
        m->data_from_memory = entry;
        m->data_from_memory_vld = 1;
        settle();
    }
    // Ends the pulse at the next edge. The entry stays on the bus, as the engine forms
    // later addresses from it.
    void endAnswer() {
        cycle();
        m->data_from_memory_vld = 0;
        settle();
    }
    // Answers the outstanding page-table read with `entry`.
    void answerRead(QData entry) {
        presentEntry(entry);
        endAnswer();
    }

    Outputs outputs() const { return {twe_tools::readOutputs(*m), m->TWE.NEXT_STATE}; }

    uint32_t* counts() { return m->syms->coverage_counts; }
    uint32_t count(twe::Cov point) { return counts()[twe::counterOf(point)]; }

    VTWE* m = nullptr;
};

// A model that has been reset and unlocked with the right key: the engine is idle.
class UnlockedModelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        reset();
        unlockEngine();
        ASSERT_EQ(m->TWE.STATE, twe::ST_IDLE);
    }
};

}  // namespace twe_test

#endif  // TWE_TESTS_UNIT_MODEL_FIXTURE_H_
