// The TWE model in a program of its own: reset, unlock, and two translations of one page
// answered by a small page-table memory. The program owns the clock; inputs change before
// falling edges, as twe_sim's testbench changes them, and outputs are read after them.

#include <cinttypes>
#include <cstdio>
#include <map>

#include "VTWE.h"
#include "verilated.h"

namespace {

uint64_t ticks = 0;  // half clock periods: the runtime's time

const uint64_t kRoot = 0xfffffffff000;
// The four entries the walk of page 0x123456789 reads (the level-0 index goes into the
// root's low nine bits unscaled; the other levels' are scaled by the entry size).
const std::map<uint64_t, uint64_t> kPageTables = {
    {0xfffffffff024, 0xa000000000},
    {0x000000000688, 0xb111111111},
    {0x111111111598, 0xc222222222},
    {0x222222222c48, 0xd333333333},
};

// A clock edge: the falling edge applies the inputs set before it and settles what the
// engine shows in the cycle; at the rising edge the engine's registers change.
void edge(VTWE& m, bool rising) {
    ++ticks;
    m.clk = rising;
    m.eval_step();
    m.eval_end_step();
}

void cycle(VTWE& m) {
    edge(m, false);
    edge(m, true);
}

// Holds the request up, answers each page-table read in the cycle after the engine shows
// it, and drops the request after the cycle that shows the physical address (whose
// rising edge stores the translation in the cache).
void translate(VTWE& m, uint64_t va) {
    m.pte_root_addr = kRoot;
    m.virt_addr_in = va;
    m.virt_addr_in_vld = 1;
    int reads = 0;
    for (int cycles = 0; cycles < 100; ++cycles) {
        edge(m, false);
        if (m.phys_addr_out_vld) {
            std::printf("0x%" PRIx64 " -> 0x%" PRIx64 " after %d page-table reads\n", va,
                        m.phys_addr_out, reads);
            edge(m, true);
            break;
        }
        const bool read = m.data_to_memory_vld && !m.data_from_memory_vld;
        const uint64_t address = m.data_to_memory;
        edge(m, true);
        m.data_from_memory_vld = read;
        if (read) {
            m.data_from_memory = kPageTables.at(address);  // stays on the bus afterwards
            ++reads;
        }
    }
    m.virt_addr_in_vld = 0;
    m.data_from_memory_vld = 0;
    cycle(m);
}

}  // namespace

// The runtime's time, for its messages and waveform samples.
double sc_time_stamp() { return static_cast<double>(ticks); }

int main(int argc, char** argv) {
    Verilated::commandArgs(argc, argv);  // +trace writes logs/vlt_dump.vcd
    VTWE m{"TOP"};
    m.res_n = 1;
    m.clk = 1;
    ++ticks;
    m.eval_step();  // the design's initial blocks; this clock value is not an edge

    m.res_n = 0;  // two cycles of reset; the engine comes out locked
    cycle(m);
    cycle(m);
    m.res_n = 1;
    m.unlock = 1;
    m.key = 0x6D29;
    cycle(m);
    m.unlock = 0;
    m.key = 0;
    std::printf("locked=%d\n", m.locked);

    translate(m, 0x123456789aff);  // walks the four levels
    translate(m, 0x123456789a00);  // the same page, from the translation cache
    m.final();
    return 0;
}
