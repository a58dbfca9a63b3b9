#include "regression.h"

#include "VTWE.h"
#include "verilated.h"

namespace twe_regress {

namespace {
uint64_t g_tick = 0;
}  // namespace

uint64_t currentTick() { return g_tick; }

std::string Mismatch::describe() const {
    return "mismatch at tick " + std::to_string(tick) + ": " + what
           + " (inputs: " + inputs.describe() + ")";
}

Regression::Regression(uint64_t seed)
    : m_model{new VTWE{"TOP"}}
    , m_traffic{seed} {
    applyInputs(*m_model, PortInputs{});
    m_model->clk = 0;
    halfCycle(true);  // the first evaluation runs the initial blocks; the engine is locked
    m_shown = readOutputs(*m_model);
}

Regression::~Regression() {
    m_model->final();
    delete m_model;
}

void Regression::halfCycle(bool clk) {
    g_tick = ++m_tick;
    m_model->clk = clk;
    m_model->eval_step();
    m_model->eval_end_step();
}

std::optional<Mismatch> Regression::run(uint64_t lastTick,
                                        const std::function<void(uint64_t)>& progress) {
    while (m_tick + 2 <= lastTick && !Verilated::gotFinish()) {
        // Falling edge: new inputs; the outputs of the cycle settle and are checked.
        const PortInputs in = m_traffic.next(m_shown);
        applyInputs(*m_model, in);
        halfCycle(false);
        if (auto what = m_reference.cycle(in, readOutputs(*m_model)))
            return Mismatch{m_tick, in, *what};
        // Rising edge: the engine's registers take their next values.
        halfCycle(true);
        m_shown = readOutputs(*m_model);
        if (progress && (m_tick & ((1U << 20) - 1)) < 2) progress(m_tick);
    }
    return std::nullopt;
}

void Regression::finishThroughTheDesign() {
    PortInputs in = readInputs(*m_model);
    in.res_n = false;
    in.lock = true;
    in.unlock = true;
    applyInputs(*m_model, in);
    halfCycle(false);
    halfCycle(true);
}

PortInputs readInputs(const VTWE& m) {
    PortInputs in;
    in.res_n = m.res_n;
    in.lock = m.lock;
    in.unlock = m.unlock;
    in.key = m.key;
    in.virt_addr_in = m.virt_addr_in;
    in.virt_addr_in_vld = m.virt_addr_in_vld;
    in.data_from_memory = m.data_from_memory;
    in.data_from_memory_vld = m.data_from_memory_vld;
    in.mode = m.mode;
    in.pte_root_addr = m.pte_root_addr;
    return in;
}

void applyInputs(VTWE& m, const PortInputs& in) {
    m.res_n = in.res_n;
    m.lock = in.lock;
    m.unlock = in.unlock;
    m.key = in.key;
    m.virt_addr_in = in.virt_addr_in;
    m.virt_addr_in_vld = in.virt_addr_in_vld;
    m.data_from_memory = in.data_from_memory;
    m.data_from_memory_vld = in.data_from_memory_vld;
    m.mode = in.mode;
    m.pte_root_addr = in.pte_root_addr;
}

PortOutputs readOutputs(const VTWE& m) {
    PortOutputs out;
    out.locked = m.locked;
    out.phys_addr_out = m.phys_addr_out;
    out.phys_addr_out_vld = m.phys_addr_out_vld;
    out.data_to_memory = m.data_to_memory;
    out.data_to_memory_vld = m.data_to_memory_vld;
    out.twe_active = m.twe_active;
    return out;
}

}  // namespace twe_regress
