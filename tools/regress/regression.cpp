/*
 * Drives the model half a clock cycle per tick and checks each cycle against the reference engine.
 * The constructor's start-up evaluation is tick 1; after it, each falling edge (even tick) applies
 * the traffic's next inputs and then checks outputs and design state, and each odd-tick rising
 * edge records the outputs the traffic reacts to next. g_tick mirrors the run's tick count so that
 * currentTick can serve the runtime.
 */
#include "regression.h"

#include <utility>

#include "VTWE.h"
#include "verilated.h"

namespace twe_regress {

namespace {
uint64_t g_tick = 0;
}  // namespace

uint64_t currentTick() { return g_tick; }

int startUpSeed(uint64_t seed) {
    // The seed's bits are mixed so that nearby run seeds give unrelated start-up values, then
    // masked to 31 bits to fit a positive int.
    uint64_t x = seed + 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    const int runtimeSeed = static_cast<int>(x & 0x7FFFFFFF);
    // Zero is replaced by 1, because the runtime takes 0 as a seed of its own choice.
    return runtimeSeed ? runtimeSeed : 1;
}

std::string Failure::describe() const {
    if (endedEarly) return "ended early at tick " + std::to_string(tick) + ": " + what;
    return "mismatch at tick " + std::to_string(tick) + ": " + what
           + " (inputs: " + inputs.describe() + ")";
}

Regression::Regression(uint64_t seed, TickObserver afterEveryTick)
    : m_afterEveryTick{std::move(afterEveryTick)}
    , m_model{new VTWE{"TOP"}}
    , m_traffic{seed} {
    twe_tools::setIdlePorts(*m_model);
    halfCycle(true);  // the first evaluation runs the initial blocks; the engine is locked
    m_shown = twe_tools::readOutputs(*m_model);
}

Regression::~Regression() {
    // The model is finalized before it is freed.
    m_model->final();
    delete m_model;
}

void Regression::halfCycle(bool clk) {
    g_tick = ++m_tick;
    twe_tools::evalHalfCycle(*m_model, clk);
    if (m_afterEveryTick) m_afterEveryTick(*m_model, m_tick);
}

// The traffic's next inputs (or the end command the run was told to drive), evaluated.
void Regression::applyNextInputs() {
    m_inputs = m_traffic.next(m_shown);
    // m_tick + 1 is the tick this falling edge is about to become. With m_endCommandTick 10, the
    // edge that becomes tick 10 carries reset with lock and unlock, and so does every later one.
    if (VL_UNLIKELY(m_tick + 1 >= m_endCommandTick)) {
        m_inputs.res_n = false;
        m_inputs.lock = true;
        m_inputs.unlock = true;
    }
    twe_tools::applyInputs(*m_model, m_inputs);
    halfCycle(false);
}

std::optional<Failure> Regression::run(uint64_t lastTick,
                                       const std::function<void(uint64_t)>& progress) {
    while (m_tick < lastTick && !Verilated::gotFinish()) {
        if (m_tick % 2 == 0) {  // after a falling edge
            risingEdge();
            // Rising edges land on odd ticks, so only a remainder of 1 passes: tick 1048577 calls
            // progress, which happens once per 2^20 ticks.
            if (progress && (m_tick & ((1U << 20) - 1)) < 2) progress(m_tick);
        } else if (auto failure = fallingEdge()) {
            return failure;
        }
    }
    if (Verilated::gotError()) {
        return Failure{m_tick, m_inputs, "the simulation stopped on the error above", true};
    }
    // This is tested before the finish flag, so a finish ahead of lastTick reports the tick it
    // stopped at, and a finish exactly at lastTick gets its own message.
    if (m_tick < lastTick) {
        return Failure{m_tick, m_inputs,
                       "the simulation finished before tick " + std::to_string(lastTick)
                           + ", which this run did not ask for",
                       true};
    }
    if (Verilated::gotFinish()) {
        return Failure{m_tick, m_inputs,
                       "the simulation finished at its last tick, which this run did not ask for",
                       true};
    }
    return std::nullopt;
}

std::optional<Failure> Regression::fallingEdge() {
    applyNextInputs();
    // An error stops the run here, before a $finish at the next edge would be the
    // runtime's second one (which exits the process with status 0).
    if (VL_UNLIKELY(Verilated::gotFinish())) return std::nullopt;
    // The check reads outputs and state after the falling edge's evaluation; the reference then
    // steps over the coming rising edge itself, so it must see every cycle in order.
    if (auto what =
            m_reference.cycle(m_inputs, twe_tools::readOutputs(*m_model), readState(*m_model)))
        return Failure{m_tick, m_inputs, *what};
    return std::nullopt;
}

// The engine's registers take their next values; the traffic sees the new outputs.
void Regression::risingEdge() {
    halfCycle(true);
    m_shown = twe_tools::readOutputs(*m_model);
}

void Regression::continueUnchecked(uint64_t lastTick) {
    while (m_tick < lastTick && !Verilated::gotFinish()) {
        if (m_tick % 2 == 0) {
            risingEdge();
        } else {
            applyNextInputs();
        }
    }
}

void Regression::finishThroughTheDesign() {
    if (m_tick % 2 == 0) risingEdge();
    if (VL_UNLIKELY(Verilated::gotFinish())) return;  // stopped on an error, as in run()
    // The last applied inputs are kept, and only reset, lock and unlock are forced on top of them.
    PortInputs in = twe_tools::readInputs(*m_model);
    in.res_n = false;
    in.lock = true;
    in.unlock = true;
    twe_tools::applyInputs(*m_model, in);
    halfCycle(false);
    if (VL_UNLIKELY(Verilated::gotFinish())) return;
    halfCycle(true);
}

DesignState readState(const VTWE& m) {
    const VTWE::CamState& cam = m.TWE.VA48_CAM;
    const VTWE::RasState& ras = m.TWE.RAS16X48_K32;
    DesignState state;
    state.controllerState = m.TWE.STATE;
    for (size_t i = 0; i < state.cache.size(); ++i) {
        // Each cache entry is copied as its three 32-bit words, least significant first.
        for (size_t w = 0; w < 3; ++w) state.cache[i][w] = cam.MEMORY[i][w];
    }
    state.cacheHead = cam.HEAD;
    state.stackControllerLocked = ras.STATE;
    state.stackLockedOut = m.TWE.ras_locked_int;
    state.stackEmptyOut = m.TWE.ras_empty_int;
    state.stackFullOut = m.TWE.ras_full_int;
    state.stackAddrValidOut = m.TWE.ras_out_addr_val_int;
    state.stackAddrOut = m.TWE.ras_out_addr_int;
    state.stackWriteActiveOut = m.TWE.ras_write_active_int;
    state.stackHead = ras.RAS_STACK.HEAD;
    state.stackEmpty = ras.RAS_STACK_empty;
    state.stackFull = ras.RAS_STACK_full;
    return state;
}

}  // namespace twe_regress
