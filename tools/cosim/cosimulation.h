// Lock-step co-simulation of the TWE RTL, compiled by the verilator compiler (Vtwe_rtl),
// against the hand-written model (VTWE): one random traffic generator drives both with
// the same inputs and the same clock, and after every tick each output port and the
// compared design state must hold the same value in both.

#ifndef TWE_COSIM_COSIMULATION_H_
#define TWE_COSIM_COSIMULATION_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "random_traffic.h"
#include "reference_engine.h"
#include "verilated.h"

class VTWE;
class Vtwe_rtl;

namespace twe_cosim {

// The two sides of the comparison; "model" and "rtl" on the command line.
enum class Side : uint8_t { Model, Rtl };

// How a shared value is stored: both sides use the same type for it.
enum class Storage : uint8_t { Bits8, Bits64, Bits72 };

// A value both sides hold, under its name in the design.
struct SharedValue {
    std::string name;  // a port ("phys_addr_out") or a hierarchical name ("TWE.VA48_CAM.HEAD")
    unsigned width;    // bits
    Storage storage;
    void* model;
    void* rtl;

    void* on(Side side) const { return side == Side::Model ? model : rtl; }
};

struct ValueDifference {
    std::string name;
    std::string modelValue;  // hex
    std::string rtlValue;
};

// The first tick at which the two sides differ.
struct Divergence {
    uint64_t tick;
    twe_tools::PortInputs inputs;         // of the cycle: applied at its falling edge
    std::vector<ValueDifference> values;  // every value that differs, in table order

    std::string describe() const;
};

// Testing aid: invert one bit of one side's value after the evaluation of `tick`.
struct BitFlip {
    Side side = Side::Model;
    std::string name;
    unsigned bit = 0;
    uint64_t tick = 0;
};

class CoSimulation {
public:
    // Constructs both models; the runtime's command line must already be set. Nothing is
    // evaluated before run().
    explicit CoSimulation(uint64_t seed);
    ~CoSimulation();
    CoSimulation(const CoSimulation&) = delete;
    CoSimulation& operator=(const CoSimulation&) = delete;

    // Runs up to and including tick `lastTick`. Stops early at the first tick where the
    // sides differ (returned), or when the simulation finished ($finish: ticks() is then
    // below `lastTick`). `progress` is called every 2^20 ticks.
    std::optional<Divergence> run(uint64_t lastTick,
                                  const std::function<void(uint64_t tick)>& progress = {});

    // Testing aids. flipBit's name and bit must be one of values(), within its width.
    void flipBit(const BitFlip& flip) { m_flip = flip; }
    // From the first falling edge at or after `tick`, drive the design's end command
    // (lock and unlock high in reset): both sides finish at the next rising edge.
    void driveEndCommandFrom(uint64_t tick) { m_endCommandTick = tick; }

    const std::vector<SharedValue>& values() const { return m_values; }
    const SharedValue* findValue(const std::string& name) const;

    uint64_t ticks() const { return m_tick; }
    uint64_t translations() const { return m_translations; }  // cycles with phys_addr_out_vld
    const twe_regress::TrafficStats& traffic() const { return m_traffic.stats(); }

private:
    template <class T>
    struct Pair {
        const T* model;
        const T* rtl;
    };
    // Consecutive 32-bit words: wide values, and arrays of them.
    struct WordBlock {
        const EData* model;
        const EData* rtl;
        size_t words;
    };

    void shareValues();
    void share(const std::string& name, unsigned width, CData& model, CData& rtl);
    void share(const std::string& name, unsigned width, QData& model, QData& rtl);
    void shareEntries(const std::string& name, VlWide<3>* model, VlWide<3>* rtl, int entries);

    void halfCycle(bool clk);
    void applyFlip();
    bool sidesAgree() const;
    Divergence divergence() const;

    VTWE* m_model;
    Vtwe_rtl* m_rtl;
    twe_regress::RandomTraffic m_traffic;
    twe_tools::PortInputs m_inputs;  // applied at the last falling edge
    twe_tools::PortOutputs m_shown;  // outputs after the last rising edge, as traffic sees them
    uint64_t m_tick = 0;
    uint64_t m_translations = 0;

    std::vector<SharedValue> m_values;  // in the order differences are reported
    // The same values by storage, for the per-tick check.
    std::vector<Pair<CData>> m_bytes;
    std::vector<Pair<QData>> m_quads;
    std::vector<WordBlock> m_wordBlocks;

    std::optional<BitFlip> m_flip;
    uint64_t m_endCommandTick = UINT64_MAX;
};

// Simulation time for the runtime: the current tick, for both sides.
uint64_t currentTick();

}  // namespace twe_cosim

#endif  // TWE_COSIM_COSIMULATION_H_
