// One constrained-random regression run: the model driven by random traffic, every
// clock cycle's outputs and design state checked against the reference engine. A run that
// ends before its ticks without having asked for it fails too.

#ifndef TWE_REGRESS_REGRESSION_H_
#define TWE_REGRESS_REGRESSION_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "random_traffic.h"
#include "reference_engine.h"

class VTWE;

namespace twe_regress {

// Why a run failed: a cycle whose outputs or state differ from the reference, or a
// simulation that ended before its ticks (the design's end command, or an error such as a
// waveform it could not write).
struct Failure {
    uint64_t tick;  // the falling edge at which the cycle was checked, or the last tick run
    PortInputs inputs;
    std::string what;  // the request, and expected against actual values
    bool endedEarly = false;

    std::string describe() const;
};

class Regression {
public:
    // Called after the evaluation of every tick, from the first (a waveform samples it).
    using TickObserver = std::function<void(VTWE& model, uint64_t tick)>;

    // Constructs the model; the runtime's command line must already be set.
    explicit Regression(uint64_t seed, TickObserver afterEveryTick = {});
    ~Regression();
    Regression(const Regression&) = delete;
    Regression& operator=(const Regression&) = delete;

    // Runs up to and including tick `lastTick`, or until a cycle differs from the
    // reference; the simulation ending (which a run never asks for: see
    // finishThroughTheDesign) or stopping on an error is a failure too. Tick 1 is the start-up
    // evaluation (the constructor's); then each clock cycle takes two ticks, its falling edge
    // (even: new inputs, the cycle checked) and its rising edge (odd). An even `lastTick` ends
    // after a falling edge: that cycle is checked, its rising edge is the next run's first tick.
    // `progress` is called every 2^20 ticks.
    std::optional<Failure> run(uint64_t lastTick,
                               const std::function<void(uint64_t tick)>& progress = {});
    // After a failure: simulates on with the same traffic, unchecked, to tick `lastTick` or
    // until the simulation ends, so that a waveform shows what followed.
    void continueUnchecked(uint64_t lastTick);
    // Testing aid: from the first falling edge at or after `tick`, drive the design's
    // end-of-simulation command, which this run did not ask for.
    void driveEndCommandFrom(uint64_t tick) { m_endCommandTick = tick; }
    // Ends the run with the design's own end-of-simulation command (lock and unlock with
    // reset at a rising edge): after a falling edge the cycle's rising edge comes first,
    // then a cycle with the command.
    void finishThroughTheDesign();

    uint64_t ticks() const { return m_tick; }
    bool engineLocked() const { return m_reference.locked(); }
    const EngineStats& engine() const { return m_reference.stats(); }
    const TrafficStats& traffic() const { return m_traffic.stats(); }
    VTWE& model() { return *m_model; }

private:
    void halfCycle(bool clk);
    // The traffic's next inputs, evaluated at a falling edge.
    void applyNextInputs();
    // The falling edge of a cycle: its inputs, and the check once it has settled.
    std::optional<Failure> fallingEdge();
    void risingEdge();

    TickObserver m_afterEveryTick;
    VTWE* m_model;
    RandomTraffic m_traffic;
    ReferenceEngine m_reference;
    PortOutputs m_shown;  // outputs after the last rising edge, as traffic sees them
    PortInputs m_inputs;  // applied at the last falling edge
    uint64_t m_tick = 0;
    uint64_t m_endCommandTick = UINT64_MAX;
};

// Simulation time for the runtime (time stamps of messages and waveform samples).
uint64_t currentTick();

// The runtime's random seed for the start-up values of a run of `seed` under reset policy
// 2: a seed gives its run its own start-up values, and repeats them. Never 0, which the
// runtime takes for a seed of its own choice.
int startUpSeed(uint64_t seed);

// The model's design state as the reference sees it.
DesignState readState(const VTWE& model);

}  // namespace twe_regress

#endif  // TWE_REGRESS_REGRESSION_H_
