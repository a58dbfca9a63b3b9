// One constrained-random regression run: the model driven by random traffic, every
// clock cycle checked against the reference engine.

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

struct Mismatch {
    uint64_t tick;  // the falling edge at which the cycle's outputs were checked
    PortInputs inputs;
    std::string what;  // the request, and expected against actual outputs

    std::string describe() const;
};

class Regression {
public:
    // Constructs the model; the runtime's command line must already be set.
    explicit Regression(uint64_t seed);
    ~Regression();
    Regression(const Regression&) = delete;
    Regression& operator=(const Regression&) = delete;

    // Runs until tick `lastTick` or until a cycle differs from the reference;
    // `progress` is called every 2^20 ticks.
    std::optional<Mismatch> run(uint64_t lastTick,
                                const std::function<void(uint64_t tick)>& progress = {});
    // Ends the run with the design's own end-of-simulation command (lock and unlock with
    // reset at a rising edge).
    void finishThroughTheDesign();

    uint64_t ticks() const { return m_tick; }
    bool engineLocked() const { return m_reference.locked(); }
    const EngineStats& engine() const { return m_reference.stats(); }
    const TrafficStats& traffic() const { return m_traffic.stats(); }
    VTWE& model() { return *m_model; }

private:
    void halfCycle(bool clk);

    VTWE* m_model;
    RandomTraffic m_traffic;
    ReferenceEngine m_reference;
    PortOutputs m_shown;  // outputs after the last rising edge, as traffic sees them
    uint64_t m_tick = 0;
};

// Simulation time for the runtime (time stamps of messages and waveform samples).
uint64_t currentTick();

// The model's ports as the reference sees them.
PortInputs readInputs(const VTWE& model);
PortOutputs readOutputs(const VTWE& model);
void applyInputs(VTWE& model, const PortInputs& in);

}  // namespace twe_regress

#endif  // TWE_REGRESS_REGRESSION_H_
