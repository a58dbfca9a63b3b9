// A small virtual platform around the TWE engine's TLM-2.0 wrapper: a processor thread that
// asks for translations, and a memory holding the page tables that answers the engine's
// reads after 50 ns.

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

#include <systemc>
#include <tlm>
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include "twe_tlm.h"

using namespace sc_core;

namespace {

const uint64_t kRoot = 0xfffffffff000;

class PageTableMemory : public sc_module {
public:
    tlm_utils::simple_target_socket<PageTableMemory> socket{"socket"};

    explicit PageTableMemory(const sc_module_name& name)
        : sc_module{name} {
        socket.register_b_transport(this, &PageTableMemory::b_transport);
    }

private:
    // Entries by address, as the walk of page 0x123456789 reads them (the level-0 index
    // goes into the root's low nine bits unscaled).
    std::map<uint64_t, uint64_t> m_entries = {
        {0xfffffffff024, 0xa000000000},
        {0x000000000688, 0xb111111111},
        {0x111111111598, 0xc222222222},
        {0x222222222c48, 0xd333333333},
    };

    void b_transport(tlm::tlm_generic_payload& trans, sc_time& delay) {
        const auto entry = m_entries.find(trans.get_address());
        if (entry == m_entries.end()) {
            trans.set_response_status(tlm::TLM_ADDRESS_ERROR_RESPONSE);
            return;
        }
        std::memcpy(trans.get_data_ptr(), &entry->second, sizeof entry->second);
        trans.set_response_status(tlm::TLM_OK_RESPONSE);
        delay += sc_time{50, SC_NS};
    }
};

class Processor : public sc_module {
public:
    SC_HAS_PROCESS(Processor);
    tlm_utils::simple_initiator_socket<Processor> socket{"socket"};
    twe_sc::TweTlm* twe = nullptr;

    explicit Processor(const sc_module_name& name)
        : sc_module{name} {
        SC_THREAD(run);
    }

private:
    void translate(uint64_t va) {
        uint64_t physAddr = 0;
        twe_sc::TranslationExtension info;
        tlm::tlm_generic_payload trans;
        trans.set_read();
        trans.set_address(va);
        trans.set_data_ptr(reinterpret_cast<unsigned char*>(&physAddr));
        trans.set_data_length(sizeof physAddr);
        trans.set_streaming_width(sizeof physAddr);
        trans.set_extension(&info);
        sc_time delay = SC_ZERO_TIME;
        socket->b_transport(trans, delay);
        trans.clear_extension(&info);
        wait(delay);
        if (trans.is_response_ok()) {
            std::printf("%s: 0x%" PRIx64 " -> 0x%" PRIx64 " (%s, %" PRIu64 " cycles)\n",
                        sc_time_stamp().to_string().c_str(), va, physAddr,
                        info.hit ? "cache hit" : "walk", info.cycles);
        } else {
            std::printf("%s: 0x%" PRIx64 " failed: %s\n", sc_time_stamp().to_string().c_str(), va,
                        twe->lastError().c_str());
        }
    }

    void run() {
        twe->setPageTableRoot(kRoot);
        translate(0x123456789aff);  // refused: the engine starts locked
        twe->unlock(0x6D29);
        translate(0x123456789aff);  // four page-table reads
        translate(0x123456789a00);  // the same page, from the translation cache
    }
};

}  // namespace

int sc_main(int, char*[]) {
    sc_report_handler::set_actions("twe_tlm", SC_WARNING, SC_DO_NOTHING);  // printed above
    twe_sc::TweTlm twe{"twe", sc_time{10, SC_NS}};
    PageTableMemory memory{"memory"};
    Processor cpu{"cpu"};
    cpu.twe = &twe;
    cpu.socket.bind(twe.translate);
    twe.memory.bind(memory.socket);
    sc_start();
    return 0;
}
