// The TWE engine's ports as values, and the few steps every program that drives a model
// takes: idle inputs before the first evaluation, inputs applied and outputs read as a
// whole, and one half clock period evaluated.
//
// The functions are templates over the model's class: the hand-written model, the one with
// coverage counting compiled out and the RTL compiled for twe_cosim all name their ports
// alike.

#ifndef TWE_TOOLS_MODEL_PORTS_H_
#define TWE_TOOLS_MODEL_PORTS_H_

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace twe_tools {

// The engine's inputs; the defaults are the idle values (reset released, nothing asked).
struct PortInputs {
    bool res_n = true;
    bool lock = false;
    bool unlock = false;
    uint16_t key = 0;
    uint64_t virt_addr_in = 0;
    bool virt_addr_in_vld = false;
    uint64_t data_from_memory = 0;
    bool data_from_memory_vld = false;
    uint8_t mode = 0;
    uint64_t pte_root_addr = 0;

    std::string describe() const;
};

// The engine's outputs, each valid flag before the value it marks.
struct PortOutputs {
    bool locked = false;
    bool phys_addr_out_vld = false;
    uint64_t phys_addr_out = 0;
    bool data_to_memory_vld = false;
    uint64_t data_to_memory = 0;
    bool twe_active = false;

    bool operator==(const PortOutputs& o) const;
    std::string describe() const;
};

namespace detail {
inline std::string portHex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}
}  // namespace detail

inline std::string PortInputs::describe() const {
    return "res_n=" + std::to_string(res_n) + " lock=" + std::to_string(lock)
           + " unlock=" + std::to_string(unlock) + " key=" + detail::portHex(key)
           + " virt_addr_in_vld=" + std::to_string(virt_addr_in_vld) + " virt_addr_in="
           + detail::portHex(virt_addr_in) + " pte_root_addr=" + detail::portHex(pte_root_addr)
           + " data_from_memory_vld=" + std::to_string(data_from_memory_vld)
           + " data_from_memory=" + detail::portHex(data_from_memory);
}

inline bool PortOutputs::operator==(const PortOutputs& o) const {
    return locked == o.locked && phys_addr_out == o.phys_addr_out
           && phys_addr_out_vld == o.phys_addr_out_vld && data_to_memory == o.data_to_memory
           && data_to_memory_vld == o.data_to_memory_vld && twe_active == o.twe_active;
}

inline std::string PortOutputs::describe() const {
    return "locked=" + std::to_string(locked) + " phys_addr_out_vld="
           + std::to_string(phys_addr_out_vld) + " phys_addr_out=" + detail::portHex(phys_addr_out)
           + " data_to_memory_vld=" + std::to_string(data_to_memory_vld) + " data_to_memory="
           + detail::portHex(data_to_memory) + " twe_active=" + std::to_string(twe_active);
}

inline std::ostream& operator<<(std::ostream& os, const PortInputs& in) {
    return os << in.describe();
}
inline std::ostream& operator<<(std::ostream& os, const PortOutputs& out) {
    return os << out.describe();
}

// Copies every input from one holder of the engine's inputs to another: a model, the RTL's
// ports or PortInputs, which all name them alike.
template <class To, class From>
void copyInputs(To& to, const From& from) {
    to.res_n = from.res_n;
    to.lock = from.lock;
    to.unlock = from.unlock;
    to.key = from.key;
    to.virt_addr_in = from.virt_addr_in;
    to.virt_addr_in_vld = from.virt_addr_in_vld;
    to.data_from_memory = from.data_from_memory;
    to.data_from_memory_vld = from.data_from_memory_vld;
    to.mode = from.mode;
    to.pte_root_addr = from.pte_root_addr;
}

template <class Model>
void applyInputs(Model& m, const PortInputs& in) {
    copyInputs(m, in);
}

template <class Model>
PortInputs readInputs(const Model& m) {
    PortInputs in;
    copyInputs(in, m);
    return in;
}

// A model just built: clock low and every input idle, ready for its first evaluation.
template <class Model>
void setIdlePorts(Model& m) {
    m.clk = 0;
    applyInputs(m, PortInputs{});
}

template <class Model>
PortOutputs readOutputs(const Model& m) {
    PortOutputs out;
    out.locked = m.locked;
    out.phys_addr_out_vld = m.phys_addr_out_vld;
    out.phys_addr_out = m.phys_addr_out;
    out.data_to_memory_vld = m.data_to_memory_vld;
    out.data_to_memory = m.data_to_memory;
    out.twe_active = m.twe_active;
    return out;
}

// One half clock period of the hand-written model: clk takes `clk`, the model evaluates
// and ends its time step (the waveform's sample, when it traces).
template <class Model>
void evalHalfCycle(Model& m, bool clk) {
    m.clk = clk;
    m.eval_step();
    m.eval_end_step();
}

// The next half clock period: clk toggles.
template <class Model>
void evalNextHalfCycle(Model& m) {
    evalHalfCycle(m, !m.clk);
}

}  // namespace twe_tools

#endif  // TWE_TOOLS_MODEL_PORTS_H_
