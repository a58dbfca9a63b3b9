// The TWE model as a SystemC module: deferred evaluation on clock and input changes.

// The runtime's headers come before SystemC's (see model_time.cpp).
#include "VTWE.h"
#include "verilated.h"

#include "model_time.h"
#include "page_layout.h"
#include "twe_module.h"

namespace twe_sc {

TweModule::TweModule(const sc_core::sc_module_name& name)
    : sc_core::sc_module{name}
    , clk{"clk"}
    , res_n{"res_n"}
    , lock{"lock"}
    , unlock{"unlock"}
    , key{"key"}
    , virt_addr_in{"virt_addr_in"}
    , virt_addr_in_vld{"virt_addr_in_vld"}
    , data_from_memory{"data_from_memory"}
    , data_from_memory_vld{"data_from_memory_vld"}
    , mode{"mode"}
    , pte_root_addr{"pte_root_addr"}
    , locked{"locked"}
    , phys_addr_out{"phys_addr_out"}
    , phys_addr_out_vld{"phys_addr_out_vld"}
    , data_to_memory{"data_to_memory"}
    , data_to_memory_vld{"data_to_memory_vld"}
    , twe_active{"twe_active"}
    , m_model{(detail::prepareRuntime(), std::make_unique<VTWE>(basename()))} {
    SC_METHOD(inputChanged);
    sensitive << clk << res_n << lock << unlock << key << virt_addr_in << virt_addr_in_vld
              << data_from_memory << data_from_memory_vld << mode << pte_root_addr;
    dont_initialize();
}

TweModule::~TweModule() = default;

// Woken by a change of clk or an input: evaluate one delta cycle later, when what the
// processes woken together with this one have written is visible.
void TweModule::inputChanged() {
    if (!m_evaluationPending) {
        m_evaluationPending = true;
        next_trigger(sc_core::SC_ZERO_TIME);
        return;
    }
    m_evaluationPending = false;
    evaluate();
}

void TweModule::evaluate() {
    if (!applyInputs() && m_evaluated) return;  // nothing changed since the last evaluation
    m_evaluated = true;
    m_model->eval_step();
    m_model->eval_end_step();
    writeOutputs();
    if (Verilated::gotFinish()) sc_core::sc_stop();
}

// Copies the input signals into the model; true when any of them changed.
bool TweModule::applyInputs() {
    VTWE& m = *m_model;
    bool changed = false;
    const auto set = [&changed](auto& port, auto value) {
        using Port = std::remove_reference_t<decltype(port)>;
        const Port v = static_cast<Port>(value);
        changed |= port != v;
        port = v;
    };
    set(m.clk, clk.read());
    set(m.res_n, res_n.read());
    set(m.lock, lock.read());
    set(m.unlock, unlock.read());
    set(m.key, key.read() & 0xFFFFU);
    set(m.virt_addr_in, virt_addr_in.read() & twe_tools::kAddressMask);
    set(m.virt_addr_in_vld, virt_addr_in_vld.read());
    set(m.data_from_memory, data_from_memory.read() & twe_tools::kEntryMask);
    set(m.data_from_memory_vld, data_from_memory_vld.read());
    set(m.mode, mode.read() & 0x3U);
    set(m.pte_root_addr, pte_root_addr.read() & twe_tools::kAddressMask);
    return changed;
}

void TweModule::writeOutputs() {
    const VTWE& m = *m_model;
    locked.write(m.locked);
    phys_addr_out.write(m.phys_addr_out);
    phys_addr_out_vld.write(m.phys_addr_out_vld);
    data_to_memory.write(m.data_to_memory);
    data_to_memory_vld.write(m.data_to_memory_vld);
    twe_active.write(m.twe_active);
}

void TweModule::end_of_simulation() { m_model->final(); }

}  // namespace twe_sc
