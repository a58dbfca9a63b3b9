// The TWE engine for TLM-2.0 platforms: a translation request run cycle by cycle on the
// model, with its page-table reads as TLM reads.

// The runtime's headers come before SystemC's (see model_time.cpp).
#include "VTWE.h"
#include "verilated.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "model_ports.h"
#include "model_time.h"
#include "page_layout.h"
#include "twe_tlm.h"

namespace twe_sc {

namespace {

constexpr const char* kMessageType = "twe_tlm";
// The engine shows a page-table read or the result in the cycle after the request was
// raised or an answer presented; later than that, it has stopped walking.
constexpr uint64_t kCyclesToNextStep = 1;
constexpr uint64_t kResetCycles = 2;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

}  // namespace

// One translation in progress.
struct TweTlm::Walk {
    uint64_t va = 0;
    uint64_t firstCycle = 0;
    uint64_t nextStepBy = 0;  // the cycle by which the engine must show a read or the result
    unsigned reads = 0;       // page-table reads issued
    bool answerPending = false;
    uint64_t answerCycle = 0;
    uint64_t entry = 0;
    bool done = false;
    uint64_t physAddr = 0;
    uint64_t resultCycle = 0;
    std::string error;  // why the walk ended without a result
};

TweTlm::TweTlm(const sc_core::sc_module_name& name, const sc_core::sc_time& clockPeriod)
    : sc_core::sc_module{name}
    , translate{"translate"}
    , memory{"memory"}
    , m_model{(detail::prepareRuntime(), std::make_unique<VTWE>(basename()))}
    , m_period{clockPeriod}
    , m_periodPicoseconds{clockPeriod / sc_core::sc_time{1, sc_core::SC_PS}} {
    if (m_period == sc_core::SC_ZERO_TIME) {
        SC_REPORT_FATAL(kMessageType, "the clock period must be longer than zero");
    }
    translate.register_b_transport(this, &TweTlm::b_transport);
}

TweTlm::~TweTlm() = default;

//======================================================================
// Requests

void TweTlm::b_transport(tlm::tlm_generic_payload& trans, sc_core::sc_time& delay) {
    while (m_busy) sc_core::wait(m_free);  // one request at a time, as the engine takes them
    m_busy = true;
    if (checkRequest(trans)) translateAddress(trans, delay);
    m_busy = false;
    m_free.notify();
}

bool TweTlm::checkRequest(tlm::tlm_generic_payload& trans) {
    const auto refuse = [&](tlm::tlm_response_status status, const std::string& why) {
        fail(trans, status, "translation request for " + hex(trans.get_address()) + ": " + why);
        return false;
    };
    if (trans.get_command() != tlm::TLM_READ_COMMAND) {
        return refuse(tlm::TLM_COMMAND_ERROR_RESPONSE, "not a read");
    }
    if (trans.get_data_length() != 8 || trans.get_streaming_width() < 8) {
        return refuse(tlm::TLM_BURST_ERROR_RESPONSE,
                      "the physical address needs 8 bytes of data, not "
                          + std::to_string(trans.get_data_length()));
    }
    if (trans.get_byte_enable_ptr()) {
        return refuse(tlm::TLM_BYTE_ENABLE_ERROR_RESPONSE, "byte enables are not supported");
    }
    if (trans.get_address() > kAddressMask) {
        return refuse(tlm::TLM_ADDRESS_ERROR_RESPONSE, "virtual addresses have 48 bits");
    }
    return true;
}

void TweTlm::translateAddress(tlm::tlm_generic_payload& trans, sc_core::sc_time& delay) {
    powerUp();
    startAt(sc_core::sc_time_stamp() + delay);
    const uint64_t va = trans.get_address();
    if (m_model->locked) {
        fail(trans, tlm::TLM_GENERIC_ERROR_RESPONSE,
             "translation of " + hex(va) + " requested while the engine is locked");
        return;
    }

    Walk walk;
    walk.va = va;
    walk.firstCycle = m_cycle;
    walk.nextStepBy = m_cycle + kCyclesToNextStep;
    m_model->virt_addr_in = va;
    m_model->virt_addr_in_vld = 1;
    m_model->pte_root_addr = m_root;
    while (!walk.done && walk.error.empty()) stepWalk(walk);
    withdrawRequest();
    m_stats.pageTableReads += walk.reads;
    if (!walk.error.empty()) {
        fail(trans, tlm::TLM_GENERIC_ERROR_RESPONSE, walk.error);
        return;
    }

    std::memcpy(trans.get_data_ptr(), &walk.physAddr, sizeof walk.physAddr);
    trans.set_response_status(tlm::TLM_OK_RESPONSE);
    trans.set_dmi_allowed(false);
    // The result is there at the end of the cycle that shows it.
    const sc_core::sc_time now = sc_core::sc_time_stamp();
    delay = std::max(timeOfCycle(walk.resultCycle + 1), now) - now;
    ++m_stats.translations;
    if (walk.reads == 0) ++m_stats.hits;
    if (auto* info = trans.get_extension<TranslationExtension>()) {
        info->hit = walk.reads == 0;
        info->pageTableReads = walk.reads;
        info->cycles = walk.resultCycle - walk.firstCycle + 1;
    }
}

// One cycle of a walk: a due answer is presented, and what the engine shows decides what
// comes next.
void TweTlm::stepWalk(Walk& walk) {
    const bool answerNow = walk.answerPending && m_cycle == walk.answerCycle;
    m_model->data_from_memory_vld = answerNow;
    if (answerNow) {  // the entry stays on the bus after the cycle
        m_model->data_from_memory = walk.entry;
        walk.answerPending = false;
        walk.nextStepBy = m_cycle + kCyclesToNextStep;
    }
    const uint64_t cycle = m_cycle;
    const Shown shown = runCycle();

    if (shown.result) {
        walk.done = true;
        walk.physAddr = shown.physAddr;
        walk.resultCycle = cycle;
    } else if (walk.answerPending) {
        // the engine holds its read until the answer comes
    } else if (shown.read && !answerNow) {
        if (walk.reads == twe_tools::kLevels) {
            walk.error = "translation of " + hex(walk.va)
                         + " takes longer than a walk can take: the engine reads a fifth "
                           "page-table entry, at "
                         + hex(shown.readAddress);
        } else {
            readPageTable(walk, shown.readAddress, cycle);
        }
    } else if (cycle >= walk.nextStepBy) {
        walk.error = "translation of " + hex(walk.va) + " takes longer than a walk can take: after "
                     + std::to_string(walk.reads)
                     + " page-table reads the engine shows neither a read nor a result";
    }
}

// The read the engine shows in `cycle`, sent to memory at that cycle's falling edge.
void TweTlm::readPageTable(Walk& walk, uint64_t address, uint64_t cycle) {
    ++walk.reads;
    std::memset(m_readData, 0, sizeof m_readData);
    m_read.set_command(tlm::TLM_READ_COMMAND);
    m_read.set_address(address);
    m_read.set_data_ptr(m_readData);
    m_read.set_data_length(sizeof m_readData);
    m_read.set_streaming_width(sizeof m_readData);
    m_read.set_byte_enable_ptr(nullptr);
    m_read.set_dmi_allowed(false);
    m_read.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
    const sc_core::sc_time sent = std::max(timeOfCycle(cycle), sc_core::sc_time_stamp());
    sc_core::sc_time delay = sent - sc_core::sc_time_stamp();
    memory->b_transport(m_read, delay);

    if (m_read.is_response_error()) {
        walk.error = "translation of " + hex(walk.va) + ": the page-table read at " + hex(address)
                     + " (level " + std::to_string(walk.reads - 1) + ") was answered with "
                     + m_read.get_response_string();
        return;
    }
    uint64_t data = 0;
    std::memcpy(&data, m_readData, sizeof data);
    walk.entry = data & twe_tools::kEntryMask;
    walk.answerPending = true;
    walk.answerCycle = std::max(cycle + 1, firstCycleAtOrAfter(sc_core::sc_time_stamp() + delay));
}

// The request is dropped for one cycle, after which the engine is idle. The address stays
// on the bus, and memory keeps its last entry there, as a requester and a memory do.
void TweTlm::withdrawRequest() {
    m_model->virt_addr_in_vld = 0;
    m_model->data_from_memory_vld = 0;
    runCycle();
}

void TweTlm::fail(tlm::tlm_generic_payload& trans, tlm::tlm_response_status status,
                  const std::string& message) {
    trans.set_response_status(status);
    ++m_stats.errors;
    report(message);
}

void TweTlm::report(const std::string& message) {
    m_lastError = message;
    SC_REPORT_WARNING(kMessageType, (std::string{name()} + ": " + message).c_str());
}

//======================================================================
// Lock and unlock

bool TweTlm::unlock(uint16_t key) {
    powerUp();
    if (m_busy) return true;  // translating: unlocked already
    startAt(sc_core::sc_time_stamp());
    m_model->unlock = 1;
    m_model->key = key;
    runCycle();
    m_model->unlock = 0;
    m_model->key = 0;
    return !m_model->locked;
}

bool TweTlm::lock() {
    powerUp();
    if (m_busy) {
        report("lock() during a translation is ignored, as the engine ignores lock while busy");
        return false;
    }
    startAt(sc_core::sc_time_stamp());
    m_model->lock = 1;
    runCycle();
    m_model->lock = 0;
    return m_model->locked;
}

bool TweTlm::locked() {
    powerUp();
    return m_model->locked;
}

//======================================================================
// Clock

// Start-up values, the initial evaluation (on a high clock, which is not an edge, as in
// twe_sim), and reset: the engine comes out of it locked.
void TweTlm::powerUp() {
    if (m_poweredUp) return;
    m_poweredUp = true;
    VTWE& m = *m_model;
    twe_tools::setIdlePorts(m);
    detail::setLocalTime(0);
    twe_tools::evalHalfCycle(m, true);
    detail::clearLocalTime();
    m.res_n = 0;
    for (uint64_t i = 0; i < kResetCycles; ++i) runCycle();
    m.res_n = 1;
}

// Idle time up to `time` passes without evaluation: with the request down the engine's
// state cannot change.
void TweTlm::startAt(const sc_core::sc_time& time) {
    m_cycle = std::max(m_cycle, firstCycleAtOrAfter(time));
}

TweTlm::Shown TweTlm::runCycle() {
    VTWE& m = *m_model;
    const double fallingEdge = static_cast<double>(m_cycle) * m_periodPicoseconds;
    detail::setLocalTime(fallingEdge);
    twe_tools::evalHalfCycle(m, false);
    if (m_observer) m_observer(m);
    const Shown shown{m.phys_addr_out_vld && m.twe_active, m.phys_addr_out,
                      m.data_to_memory_vld != 0, m.data_to_memory};
    detail::setLocalTime(fallingEdge + m_periodPicoseconds / 2);
    twe_tools::evalHalfCycle(m, true);
    detail::clearLocalTime();
    ++m_cycle;
    ++m_stats.cycles;
    return shown;
}

uint64_t TweTlm::firstCycleAtOrAfter(const sc_core::sc_time& time) const {
    const sc_core::sc_time::value_type period = m_period.value();
    return (time.value() + period - 1) / period;
}

sc_core::sc_time TweTlm::timeOfCycle(uint64_t cycle) const {
    return m_period * static_cast<double>(cycle);
}

}  // namespace twe_sc
