// The TWE model as a SystemC module: the design's ports as signals, the clock as an
// sc_in<bool>, and the cycle-based model evaluated underneath.
//
// Port types follow the usual convention for models in SystemC: one bit is bool, up to 32
// bits uint32_t, up to 64 bits uint64_t. Bits above a port's width are cleared before the
// model sees them.
//
// Evaluation. The model is evaluated as twe_sim's testbench evaluates it: once per change
// of clk, after the inputs of that moment are applied. A change of clk or of an input
// schedules one evaluation one delta cycle later, so that the inputs a process writes
// when woken by a clock edge are those the edge is evaluated with (twe_sim applies its
// stimulus at a falling edge and then evaluates). Drive inputs at the falling edge, as
// twe_sim does, and each rising edge sees them settled. An input that changes between
// edges is evaluated too (no edge: the combinational logic settles). Outputs change one
// delta cycle after that evaluation.
//
// The first evaluation runs the design's initial blocks (it prints "[T] Model running..."
// twice); the clock value it finds is not taken as an edge. As in twe_sim, give the
// signals their start values when they are constructed and let the first change be the
// first clock edge. The design's end command (lock and unlock with res_n low at a rising
// edge) prints the design's end message and stops the simulation with sc_stop().
//
// Time: messages and waveform samples are stamped with the SystemC time in picoseconds
// (the model's time unit); a clock of 2 ps gives twe_sim's ticks.

#ifndef TWE_SC_TWE_MODULE_H_
#define TWE_SC_TWE_MODULE_H_

#include <cstdint>
#include <memory>

#include <systemc>

class VTWE;

namespace twe_sc {

class TweModule : public sc_core::sc_module {
public:
    SC_HAS_PROCESS(TweModule);

    sc_core::sc_in<bool> clk;
    sc_core::sc_in<bool> res_n;  // synchronous reset, active low
    sc_core::sc_in<bool> lock;
    sc_core::sc_in<bool> unlock;
    sc_core::sc_in<uint32_t> key;           // 16 bits
    sc_core::sc_in<uint64_t> virt_addr_in;  // 48 bits
    sc_core::sc_in<bool> virt_addr_in_vld;
    sc_core::sc_in<uint64_t> data_from_memory;  // 40 bits
    sc_core::sc_in<bool> data_from_memory_vld;
    sc_core::sc_in<uint32_t> mode;           // 2 bits
    sc_core::sc_in<uint64_t> pte_root_addr;  // 48 bits
    sc_core::sc_out<bool> locked;
    sc_core::sc_out<uint64_t> phys_addr_out;  // 48 bits
    sc_core::sc_out<bool> phys_addr_out_vld;
    sc_core::sc_out<uint64_t> data_to_memory;  // 48 bits
    sc_core::sc_out<bool> data_to_memory_vld;
    sc_core::sc_out<bool> twe_active;

    // The model's instance name (the first part of its coverage hierarchy and waveform
    // scope) is the module's basename.
    explicit TweModule(const sc_core::sc_module_name& name);
    ~TweModule() override;

    // The cycle-based model underneath, for inspection between evaluations.
    VTWE& model() { return *m_model; }

private:
    void inputChanged();
    void evaluate();
    bool applyInputs();
    void writeOutputs();
    void end_of_simulation() override;

    std::unique_ptr<VTWE> m_model;
    bool m_evaluationPending = false;
    bool m_evaluated = false;  // the model has run its initial evaluation
};

}  // namespace twe_sc

#endif  // TWE_SC_TWE_MODULE_H_
