// The TWE engine for TLM-2.0 virtual platforms: translation requests in, page-table reads
// out, the cycle-accurate model underneath.
//
// Translation. A request on `translate` is a generic-payload read: the virtual address is
// the payload's address, the data is 8 bytes, and the physical address comes back in
// them (host byte order, as TLM-2.0 carries data), with the response status set. The
// engine walks from the root set by setPageTableRoot(). Attach a TranslationExtension to
// learn whether the cache answered and how many page-table reads the walk made.
//
// Page-table reads. Each read the engine makes goes out on `memory` as an 8-byte
// generic-payload read of the entry's address; bits 39:0 of the data (host byte order)
// are the entry. The addresses are the design's, quirks included: the level-0 entry is
// read at the root's address with the index in its low nine bits, unscaled (the other
// levels scale by the 8-byte entry size), so a memory must answer unaligned reads there.
//
// Time. The model runs cycle by cycle on a clock of the period given to the constructor:
// falling edges at whole multiples of the period, where the wrapper applies inputs and
// reads outputs as twe_sim's testbench does, rising edges half a period later, where the
// engine's registers change. A request arriving at sc_time_stamp() + delay starts at the
// next falling edge once the engine is free. A page-table read goes out, time annotated,
// at the falling edge where the engine shows it; its answer is presented at the first
// falling edge at or after the time the memory returns it (sc_time_stamp() + the delay it
// annotated), one cycle after the read at the earliest, and stays on the bus. The
// response is annotated at the end of the cycle in which the engine shows the physical
// address; the engine takes one more cycle to drop the request before the next one.
// Cycles in which the engine waits on memory are evaluated one by one; idle time between
// requests is skipped (the engine's state cannot change in it).
//
// What blocks. b_transport on `translate` calls wait() only when another request is
// already in progress (it waits for it to end) and when the memory's b_transport does;
// the wrapper itself never synchronises. lock() and unlock() never wait: they run the
// engine for the cycles the command takes, at the wrapper's local time.
//
// Errors end the request with an error response and a warning report (message type
// "twe_tlm"), and lastError() keeps the message: a request that is not an 8-byte read
// without byte enables, or whose address is wider than 48 bits; a request while the
// engine is locked; a page-table read answered with an error response; and a translation
// that takes longer than a walk can take (more than four page-table reads, or the engine
// showing neither a read nor a result the cycle after a request or an answer). The
// engine's request is withdrawn and it returns to idle.

#ifndef TWE_SC_TWE_TLM_H_
#define TWE_SC_TWE_TLM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <systemc>
#include <tlm>
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

class VTWE;

namespace twe_sc {

// Optional extension of a translation request, filled in by the engine.
struct TranslationExtension : tlm::tlm_extension<TranslationExtension> {
    bool hit = false;             // answered from the translation cache
    unsigned pageTableReads = 0;  // reads answered by memory
    uint64_t cycles = 0;          // from the request's first cycle to the result's

    tlm::tlm_extension_base* clone() const override { return new TranslationExtension{*this}; }
    void copy_from(const tlm::tlm_extension_base& other) override {
        *this = static_cast<const TranslationExtension&>(other);
    }
};

class TweTlm : public sc_core::sc_module {
public:
    tlm_utils::simple_target_socket<TweTlm> translate;
    tlm_utils::simple_initiator_socket<TweTlm> memory;

    // The model's instance name (coverage hierarchy, waveform scope) is the module's
    // basename. The engine powers up at the first request, lock() or unlock(): start-up
    // values, two cycles of reset, and it is locked.
    TweTlm(const sc_core::sc_module_name& name, const sc_core::sc_time& clockPeriod);
    ~TweTlm() override;

    // The physical address of the root page table for the requests that follow.
    void setPageTableRoot(uint64_t root) { m_root = root & kAddressMask; }

    // Presents `key` with unlock for one cycle; true when the engine is unlocked after it.
    bool unlock(uint16_t key);
    // Presents lock for one cycle; true when the engine is locked after it (it ignores
    // lock while it translates).
    bool lock();
    bool locked();

    struct Stats {
        uint64_t translations = 0;  // requests answered with a physical address
        uint64_t hits = 0;
        uint64_t pageTableReads = 0;
        uint64_t errors = 0;  // requests ended with an error response
        uint64_t cycles = 0;  // clock cycles the model ran
    };
    const Stats& stats() const { return m_stats; }
    const std::string& lastError() const { return m_lastError; }
    // The start of the next cycle the engine is free in: the wrapper's local time.
    sc_core::sc_time localTime() const { return m_period * static_cast<double>(m_cycle); }

    // For checks of the engine beside the platform (and fault injection in tests): called
    // after the falling-edge evaluation of every cycle, when the cycle's inputs are applied
    // and its outputs settled, before the rising edge.
    using CycleObserver = std::function<void(VTWE& model)>;
    void observeCycles(CycleObserver observer) { m_observer = std::move(observer); }

    // The cycle-based model underneath.
    VTWE& model() { return *m_model; }

    static constexpr uint64_t kAddressMask = (1ULL << 48) - 1;

private:
    struct Walk;
    // What the engine shows once a cycle's inputs have settled.
    struct Shown {
        bool result = false;  // phys_addr_out_vld with twe_active
        uint64_t physAddr = 0;
        bool read = false;  // data_to_memory_vld
        uint64_t readAddress = 0;
    };

    void b_transport(tlm::tlm_generic_payload& trans, sc_core::sc_time& delay);
    bool checkRequest(tlm::tlm_generic_payload& trans);
    void translateAddress(tlm::tlm_generic_payload& trans, sc_core::sc_time& delay);
    void stepWalk(Walk& walk);
    void readPageTable(Walk& walk, uint64_t address, uint64_t cycle);
    void withdrawRequest();
    void fail(tlm::tlm_generic_payload& trans, tlm::tlm_response_status status,
              const std::string& message);
    void report(const std::string& message);

    void powerUp();
    void startAt(const sc_core::sc_time& time);
    Shown runCycle();
    uint64_t firstCycleAtOrAfter(const sc_core::sc_time& time) const;
    sc_core::sc_time timeOfCycle(uint64_t cycle) const;

    std::unique_ptr<VTWE> m_model;
    sc_core::sc_time m_period;
    double m_periodPicoseconds;  // the runtime's time unit
    uint64_t m_cycle = 0;        // the next cycle to run; cycle c's falling edge is at c * period
    bool m_poweredUp = false;
    bool m_busy = false;  // a request is in progress (in a page-table read that waits)
    sc_core::sc_event m_free;
    uint64_t m_root = 0;
    tlm::tlm_generic_payload m_read;
    unsigned char m_readData[8] = {};
    CycleObserver m_observer;
    Stats m_stats;
    std::string m_lastError;
};

}  // namespace twe_sc

#endif  // TWE_SC_TWE_TLM_H_
