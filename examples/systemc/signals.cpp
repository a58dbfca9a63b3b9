// The TWE model as a SystemC module: a 10 ns clock, the design's ports on signals, and a
// driver that resets and unlocks the engine and has it translate one address, answering
// its page-table reads from a small memory. The driver changes inputs at falling edges.

#include <cinttypes>
#include <cstdio>
#include <map>

#include <systemc>

#include "twe_module.h"

using namespace sc_core;

namespace {

const uint64_t kRoot = 0xfffffffff000;
const std::map<uint64_t, uint64_t> kPageTables = {
    {0xfffffffff024, 0xa000000000},  // level 0: the index in the root's low bits, unscaled
    {0x000000000688, 0xb111111111},
    {0x111111111598, 0xc222222222},
    {0x222222222c48, 0xd333333333},
};

class Driver : public sc_module {
public:
    SC_HAS_PROCESS(Driver);
    sc_in<bool> clk{"clk"};
    sc_signal<bool> res_n{"res_n", true}, lock{"lock"}, unlock{"unlock"};
    sc_signal<uint32_t> key{"key"}, mode{"mode"};
    sc_signal<uint64_t> virt_addr_in{"virt_addr_in"}, pte_root_addr{"pte_root_addr"};
    sc_signal<bool> virt_addr_in_vld{"virt_addr_in_vld"};
    sc_signal<uint64_t> data_from_memory{"data_from_memory"};
    sc_signal<bool> data_from_memory_vld{"data_from_memory_vld"};
    sc_signal<bool> locked{"locked"}, phys_addr_out_vld{"phys_addr_out_vld"};
    sc_signal<bool> data_to_memory_vld{"data_to_memory_vld"}, twe_active{"twe_active"};
    sc_signal<uint64_t> phys_addr_out{"phys_addr_out"}, data_to_memory{"data_to_memory"};

    explicit Driver(const sc_module_name& name)
        : sc_module{name} {
        SC_THREAD(run);
    }

    void connect(twe_sc::TweModule& twe) {
        twe.res_n(res_n);
        twe.lock(lock);
        twe.unlock(unlock);
        twe.key(key);
        twe.virt_addr_in(virt_addr_in);
        twe.virt_addr_in_vld(virt_addr_in_vld);
        twe.data_from_memory(data_from_memory);
        twe.data_from_memory_vld(data_from_memory_vld);
        twe.mode(mode);
        twe.pte_root_addr(pte_root_addr);
        twe.locked(locked);
        twe.phys_addr_out(phys_addr_out);
        twe.phys_addr_out_vld(phys_addr_out_vld);
        twe.data_to_memory(data_to_memory);
        twe.data_to_memory_vld(data_to_memory_vld);
        twe.twe_active(twe_active);
    }

private:
    void fallingEdge() { wait(clk.negedge_event()); }

    void run() {
        fallingEdge();  // two cycles of reset: the engine comes out of it locked
        res_n = false;
        fallingEdge();
        fallingEdge();
        res_n = true;
        unlock = true;
        key = 0x6D29;
        fallingEdge();
        unlock = false;
        key = 0;
        pte_root_addr = kRoot;
        virt_addr_in = 0x123456789aff;
        virt_addr_in_vld = true;
        for (;;) {  // a read is answered in the cycle after it shows, for one cycle
            fallingEdge();
            if (phys_addr_out_vld) break;
            const bool answering = data_to_memory_vld && !data_from_memory_vld;
            if (answering) data_from_memory = kPageTables.at(data_to_memory);
            data_from_memory_vld = answering;
        }
        std::printf("%s: 0x%" PRIx64 " -> 0x%" PRIx64 "\n", sc_time_stamp().to_string().c_str(),
                    virt_addr_in.read(), phys_addr_out.read());
        fallingEdge();             // held through the cycle that shows the address: its rising edge
        virt_addr_in_vld = false;  // stores the translation in the cache
        fallingEdge();
        sc_stop();
    }
};

}  // namespace

int sc_main(int, char*[]) {
    sc_report_handler::set_actions(SC_INFO, SC_DO_NOTHING);  // no word of sc_stop()
    sc_clock clk{"clk", 10, SC_NS};
    twe_sc::TweModule twe{"twe"};
    Driver driver{"driver"};
    twe.clk(clk);
    driver.clk(clk);
    driver.connect(twe);
    sc_start();
    return 0;
}
