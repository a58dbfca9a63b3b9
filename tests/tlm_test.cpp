// The TLM-2.0 wrapper in a small platform: a requester that asks for translations and a
// memory target holding page tables. Every cycle the model runs is checked against
// twe_regress's reference engine, and every answer against what the engine showed.
// SystemC elaborates once per process, so each test runs its platform in a child.

// The runtime's headers come before SystemC's (see systemc/model_time.cpp).
#include "VTWE.h"
#include "verilated.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <systemc>
#include <tlm>
#include <tlm_utils/multi_passthrough_target_socket.h>
#include <tlm_utils/simple_initiator_socket.h>
#include <tlm_utils/simple_target_socket.h>

#include "child_process.h"
#include "model_ports.h"
#include "page_layout.h"
#include "random_traffic.h"
#include "reference_engine.h"
#include "regression.h"
#include "twe_tlm.h"

namespace {

using sc_core::sc_module;
using sc_core::sc_module_name;
using sc_core::SC_NS;
using sc_core::SC_PS;
using sc_core::sc_time;
using sc_core::SC_ZERO_TIME;
using twe_sc::TranslationExtension;

const sc_time kPeriod{10, SC_NS};
constexpr uint16_t kKey = twe_regress::ReferenceEngine::kUnlockKey;

//======================================================================
// Platform

// Page tables over all of memory (twe_regress's: every address holds an entry), answered
// after a latency that is either annotated or waited for.
class PageTableTarget : public sc_module {
public:
    tlm_utils::simple_target_socket<PageTableTarget> socket{"socket"};

    std::function<sc_time()> latency = [] { return SC_ZERO_TIME; };
    std::function<bool()> waitsForLatency = [] { return false; };
    std::optional<size_t> failingRead;  // this read (from 0) is answered with an error
    std::vector<uint64_t> reads;        // every address read

    PageTableTarget(const sc_module_name& name, uint64_t salt)
        : sc_module{name}
        , m_tables{salt} {
        socket.register_b_transport(this, &PageTableTarget::b_transport);
    }

    const twe_regress::PageTableMemory& tables() const { return m_tables; }

private:
    void b_transport(tlm::tlm_generic_payload& trans, sc_time& delay) {
        reads.push_back(trans.get_address());
        if (failingRead == reads.size() - 1) {
            trans.set_response_status(tlm::TLM_ADDRESS_ERROR_RESPONSE);
            return;
        }
        EXPECT_EQ(trans.get_command(), tlm::TLM_READ_COMMAND);
        EXPECT_EQ(trans.get_data_length(), 8U);
        const uint64_t entry = m_tables.read(trans.get_address());
        std::memcpy(trans.get_data_ptr(), &entry, sizeof entry);
        trans.set_response_status(tlm::TLM_OK_RESPONSE);
        if (waitsForLatency()) {
            sc_core::wait(delay + latency());
            delay = SC_ZERO_TIME;
        } else {
            delay += latency();
        }
    }

    twe_regress::PageTableMemory m_tables;
};

// Lets several requesters reach the engine's one target socket, as a platform's bus does.
class Bus : public sc_module {
public:
    tlm_utils::multi_passthrough_target_socket<Bus> targets{"targets"};
    tlm_utils::simple_initiator_socket<Bus> initiator{"initiator"};

    explicit Bus(const sc_module_name& name)
        : sc_module{name} {
        targets.register_b_transport(this, &Bus::b_transport);
    }

private:
    void b_transport(int, tlm::tlm_generic_payload& trans, sc_time& delay) {
        initiator->b_transport(trans, delay);
    }
};

struct Answer {
    tlm::tlm_response_status status = tlm::TLM_INCOMPLETE_RESPONSE;
    uint64_t physAddr = 0;
    TranslationExtension info;
    sc_time delay;  // as annotated
    // What the engine showed for it, taken when the request returns (another requester's
    // may follow while this one waits out its delay).
    uint64_t shownAddress = 0;
    bool shownHit = false;
    bool shownWalk = false;
};

// Asks for translations from a thread of its own, running `script`.
class Requester : public sc_module {
public:
    SC_HAS_PROCESS(Requester);
    tlm_utils::simple_initiator_socket<Requester> socket{"socket"};
    std::function<void(Requester&)> script;
    std::function<void(Answer&)> onReturn;  // called as b_transport returns

    explicit Requester(const sc_module_name& name)
        : sc_module{name} {
        SC_THREAD(run);
    }

    // One request, time annotated and then waited for.
    Answer translate(uint64_t va, tlm::tlm_command command = tlm::TLM_READ_COMMAND,
                     unsigned length = 8) {
        Answer answer;
        unsigned char data[16] = {};
        tlm::tlm_generic_payload trans;
        trans.set_command(command);
        trans.set_address(va);
        trans.set_data_ptr(data);
        trans.set_data_length(length);
        trans.set_streaming_width(length);
        trans.set_response_status(tlm::TLM_INCOMPLETE_RESPONSE);
        trans.set_extension(&answer.info);
        sc_time delay = SC_ZERO_TIME;
        socket->b_transport(trans, delay);
        trans.clear_extension(&answer.info);
        answer.status = trans.get_response_status();
        std::memcpy(&answer.physAddr, data, sizeof answer.physAddr);
        answer.delay = delay;
        if (onReturn) onReturn(answer);
        sc_core::wait(delay);
        return answer;
    }

private:
    void run() {
        if (script) script(*this);
    }
};

// The engine and its memory, with every cycle the model runs checked by the reference.
struct Platform {
    twe_sc::TweTlm engine{"TOP", kPeriod};
    PageTableTarget memory;
    twe_regress::ReferenceEngine reference;
    std::string firstDifference;
    // The result the engine showed last, and how the reference counted it.
    uint64_t shownAddress = 0;
    bool shownHit = false;
    bool shownWalk = false;

    explicit Platform(uint64_t salt)
        : memory{"memory", salt} {
        engine.memory.bind(memory.socket);
        engine.observeCycles([this](VTWE& model) { check(model); });
    }

    void check(const VTWE& model) {
        const twe_regress::EngineStats before = reference.stats();
        const twe_tools::PortOutputs out = twe_tools::readOutputs(model);
        const auto difference =
            reference.cycle(twe_tools::readInputs(model), out, twe_regress::readState(model));
        if (difference && firstDifference.empty()) {
            firstDifference = "cycle " + std::to_string(engine.stats().cycles) + ": " + *difference;
        }
        if (out.phys_addr_out_vld && out.twe_active) {
            shownAddress = out.phys_addr_out;
            shownHit = reference.stats().hits > before.hits;
            shownWalk = reference.stats().walks > before.walks;
        }
    }
};

// Elaborates and simulates in a child process; a failed expectation or an exception
// there fails the child.
twe_test::ChildResult inSystemC(const std::function<void()>& body) {
    setenv("SC_COPYRIGHT_MESSAGE", "DISABLE", 1);
    return twe_test::runInChild([&] {
        try {
            body();
        } catch (const std::exception& e) {
            std::printf("exception: %s\n", e.what());
            std::fflush(nullptr);
            _exit(1);
        }
        if (::testing::Test::HasFailure()) {
            std::fflush(nullptr);
            _exit(1);
        }
    });
}

//======================================================================
// Random traffic against the reference engine

struct TrafficCase {
    const char* name;
    uint64_t seed;
    int requesters;     // threads asking at the same time share the engine
    bool memoryWaits;   // the memory calls wait() for some reads instead of annotating
    bool lockCommands;  // lock, wrong-key and right-key unlock now and then
    int translations;   // per requester
};

void PrintTo(const TrafficCase& c, std::ostream* os) { *os << c.name; }

class TlmTraffic : public ::testing::TestWithParam<TrafficCase> {};

// Translations of pages from a pool larger than the cache, from changing roots, at random
// times, with memory latencies that are not whole cycles.
void randomRequests(Requester& r, Platform& p, const TrafficCase& c, int index, bool& done) {
    twe_regress::Random random{c.seed * 31 + static_cast<uint64_t>(index)};
    uint64_t pages[40];
    for (uint64_t& page : pages) page = random.next() >> 28;  // 36-bit virtual page numbers
    uint64_t roots[3];
    for (uint64_t& root : roots) root = random.next() & twe_sc::TweTlm::kAddressMask;
    if (index == 0) {
        EXPECT_TRUE(p.engine.unlock(kKey));
    }
    for (int i = 0; i < c.translations; ++i) {
        if (c.lockCommands && random.oneIn(50)) {
            EXPECT_TRUE(p.engine.lock());
            EXPECT_EQ(r.translate(random.next() >> 16).status, tlm::TLM_GENERIC_ERROR_RESPONSE);
            EXPECT_FALSE(p.engine.unlock(kKey ^ (1U << random.below(16))));
            EXPECT_TRUE(p.engine.unlock(kKey));
        }
        if (c.requesters == 1) p.engine.setPageTableRoot(roots[random.below(3)]);
        const uint64_t va =
            twe_tools::pageAddress(pages[random.below(40)]) | random.below(twe_tools::kPageSize);
        const Answer answer = r.translate(va);
        ASSERT_EQ(answer.status, tlm::TLM_OK_RESPONSE) << p.engine.lastError();
        EXPECT_EQ(answer.physAddr, answer.shownAddress);
        EXPECT_EQ(answer.info.hit, answer.shownHit);
        EXPECT_EQ(!answer.info.hit, answer.shownWalk);
        EXPECT_EQ(answer.info.pageTableReads, answer.info.hit ? 0U : 4U);
        if (random.oneIn(8)) pages[random.below(40)] = random.next() >> 28;
        sc_core::wait(kPeriod * static_cast<double>(random.below(4))
                      + sc_time{static_cast<double>(random.below(7000)), SC_PS});
    }
    done = true;
}

TEST_P(TlmTraffic, EveryCycleAndAnswerAsTheReferenceSays) {
    const TrafficCase c = GetParam();
    const auto result = inSystemC([&] {
        Platform p{c.seed};
        Bus bus{"bus"};
        bus.initiator.bind(p.engine.translate);
        twe_regress::Random latency{c.seed};
        p.memory.latency = [&] {
            return sc_time{static_cast<double>(latency.below(60000)), SC_PS};
        };
        p.memory.waitsForLatency = [&] { return c.memoryWaits && latency.oneIn(3); };
        std::vector<std::unique_ptr<Requester>> requesters;
        std::vector<char> done(c.requesters, 0);
        for (int i = 0; i < c.requesters; ++i) {
            requesters.push_back(std::make_unique<Requester>(("cpu" + std::to_string(i)).c_str()));
            requesters.back()->socket.bind(bus.targets);
            requesters.back()->onReturn = [&p](Answer& a) {
                a.shownAddress = p.shownAddress;
                a.shownHit = p.shownHit;
                a.shownWalk = p.shownWalk;
            };
        }
        p.engine.setPageTableRoot(0x7f1234567000ULL);
        for (int i = 0; i < c.requesters; ++i) {
            requesters[i]->script = [&, i](Requester& r) {
                bool finished = false;
                randomRequests(r, p, c, i, finished);
                done[i] = finished;
            };
        }
        sc_core::sc_start();
        EXPECT_EQ(p.firstDifference, "");
        for (int i = 0; i < c.requesters; ++i) EXPECT_TRUE(done[i]) << "requester " << i;
        const twe_sc::TweTlm::Stats& stats = p.engine.stats();
        EXPECT_EQ(stats.translations, static_cast<uint64_t>(c.requesters * c.translations));
        EXPECT_EQ(stats.hits, p.reference.stats().hits);
        EXPECT_EQ(stats.translations - stats.hits, p.reference.stats().walks);
        // Both kinds of answer, many times.
        EXPECT_GT(stats.hits, stats.translations / 10);
        EXPECT_GT(stats.translations - stats.hits, stats.translations / 10);
    });
    EXPECT_TRUE(result.exited(0)) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, TlmTraffic,
    ::testing::Values(TrafficCase{"OneRequester", 1, 1, false, true, 3000},
                      TrafficCase{"LockCommands", 2, 1, true, true, 3000},
                      TrafficCase{"TwoRequestersWaitingMemory", 3, 2, true, false, 1500},
                      TrafficCase{"ThreeRequesters", 4, 3, false, false, 1000}),
    [](const ::testing::TestParamInfo<TrafficCase>& info) { return info.param.name; });

//======================================================================
// Time

// A platform whose requester starts at `start` and runs `script`, then the checks.
void runPlatform(uint64_t salt, const std::function<void(Platform&, Requester&)>& script,
                 const std::function<void(Platform&)>& afterwards = {}) {
    Platform p{salt};
    Requester r{"cpu"};
    r.socket.bind(p.engine.translate);
    r.script = [&](Requester& self) { script(p, self); };
    sc_core::sc_start();
    if (afterwards) afterwards(p);
}

struct TimingCase {
    const char* name;
    sc_time latency;      // of every page-table read
    bool memoryWaits;     // waited for in the memory instead of annotated
    uint64_t readCycles;  // cycles from a read to its answer: the latency in whole cycles
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class TlmTiming : public ::testing::TestWithParam<TimingCase> {};

// A walk: the request cycle, the read shown the cycle after, each answer `readCycles`
// after its read and the next read the cycle after the answer, the address in the cycle
// after the last answer. A hit shows the address in the cycle after the request. The
// response is annotated at the end of that cycle, and the engine drops the request in
// the next one.
TEST_P(TlmTiming, AnswersAtTheEndOfTheResultCycle) {
    const TimingCase c = GetParam();
    const auto result = inSystemC([&] {
        runPlatform(
            c.readCycles,
            [&](Platform& p, Requester& r) {
                p.memory.latency = [&] { return c.latency; };
                p.memory.waitsForLatency = [&] { return c.memoryWaits; };
                ASSERT_TRUE(p.engine.unlock(kKey));
                sc_core::wait(kPeriod * 100);
                const uint64_t walkCycles = 4 * c.readCycles + 6;

                const sc_time missStart = sc_core::sc_time_stamp();
                const Answer miss = r.translate(0x123456789affULL);
                ASSERT_EQ(miss.status, tlm::TLM_OK_RESPONSE) << p.engine.lastError();
                EXPECT_FALSE(miss.info.hit);
                EXPECT_EQ(miss.info.cycles, walkCycles);
                EXPECT_EQ(sc_core::sc_time_stamp() - missStart,
                          kPeriod * static_cast<double>(walkCycles));

                const sc_time hitStart = sc_core::sc_time_stamp();
                const Answer hit = r.translate(0x123456789a00ULL);
                ASSERT_EQ(hit.status, tlm::TLM_OK_RESPONSE) << p.engine.lastError();
                EXPECT_TRUE(hit.info.hit);
                EXPECT_EQ(hit.info.cycles, 2U);
                EXPECT_EQ(hit.physAddr, (miss.physAddr & ~0xFFFULL) | 0xa00);
                EXPECT_EQ(sc_core::sc_time_stamp() - hitStart, kPeriod * 3);  // 1 to drop the miss
            },
            [](Platform& p) { EXPECT_EQ(p.firstDifference, ""); });
    });
    EXPECT_TRUE(result.exited(0)) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    MemoryLatency, TlmTiming,
    ::testing::Values(TimingCase{"Zero", SC_ZERO_TIME, false, 1},
                      TimingCase{"OneCycle", kPeriod, false, 1},
                      TimingCase{"PartOfACycleRoundsUp", kPeriod * 2.5, false, 3},
                      TimingCase{"TenCycles", kPeriod * 10, false, 10},
                      TimingCase{"TenCyclesWaited", kPeriod * 10, true, 10}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

//======================================================================
// Errors

std::string hex(uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

class TlmMemoryError : public ::testing::TestWithParam<int> {};

// The walk ends at the failed read with an error response and a message; the engine is
// idle again and walks the page anew (the failed walk left no cache entry).
TEST_P(TlmMemoryError, EndsTheTranslationAndLeavesTheEngineIdle) {
    const int level = GetParam();
    const uint64_t va = 0x123456789affULL;
    std::string expected;
    const auto result = inSystemC([&] {
        runPlatform(7, [&](Platform& p, Requester& r) {
            p.memory.latency = [] { return kPeriod * 3; };
            p.memory.failingRead = level;
            ASSERT_TRUE(p.engine.unlock(kKey));
            const Answer failed = r.translate(va);
            EXPECT_EQ(failed.status, tlm::TLM_GENERIC_ERROR_RESPONSE);
            ASSERT_EQ(p.memory.reads.size(), static_cast<size_t>(level + 1));
            expected = "translation of " + hex(va) + ": the page-table read at "
                       + hex(p.memory.reads.back()) + " (level " + std::to_string(level)
                       + ") was answered with TLM_ADDRESS_ERROR_RESPONSE";
            EXPECT_EQ(p.engine.lastError(), expected);
            std::printf("message: %s\n", p.engine.lastError().c_str());

            const Answer again = r.translate(va);
            EXPECT_EQ(again.status, tlm::TLM_OK_RESPONSE) << p.engine.lastError();
            EXPECT_FALSE(again.info.hit);
            EXPECT_EQ(again.info.pageTableReads, 4U);
            EXPECT_EQ(p.engine.stats().errors, 1U);
            EXPECT_EQ(p.firstDifference, "");
        });
    });
    ASSERT_TRUE(result.exited(0)) << result.output;
    EXPECT_NE(result.output.find("Warning: twe_tlm: TOP: translation of " + hex(va)
                                 + ": the page-table read at "),
              std::string::npos)
        << result.output;
}

INSTANTIATE_TEST_SUITE_P(Level, TlmMemoryError, ::testing::Values(0, 1, 2, 3));

TEST(TlmLocked, RequestEndsAtOnceWithAnErrorUntilUnlocked) {
    const auto result = inSystemC([&] {
        runPlatform(7, [&](Platform& p, Requester& r) {
            const Answer refused = r.translate(0x1000);
            EXPECT_EQ(refused.status, tlm::TLM_GENERIC_ERROR_RESPONSE);
            EXPECT_EQ(refused.delay, SC_ZERO_TIME);
            EXPECT_EQ(p.engine.lastError(),
                      "translation of 0x1000 requested while the engine is locked");
            EXPECT_EQ(p.memory.reads.size(), 0U);
            EXPECT_FALSE(p.engine.unlock(kKey ^ 0x8000));
            EXPECT_TRUE(p.engine.unlock(kKey));
            EXPECT_EQ(r.translate(0x1000).status, tlm::TLM_OK_RESPONSE);
            EXPECT_TRUE(p.engine.lock());
            EXPECT_EQ(r.translate(0x1000).status, tlm::TLM_GENERIC_ERROR_RESPONSE);
            EXPECT_EQ(p.engine.stats().errors, 2U);
            EXPECT_EQ(p.firstDifference, "");
        });
    });
    ASSERT_TRUE(result.exited(0)) << result.output;
    EXPECT_NE(result.output.find("Warning: twe_tlm: TOP: translation of 0x1000 requested while "
                                 "the engine is locked"),
              std::string::npos)
        << result.output;
}

struct BadRequest {
    const char* name;
    tlm::tlm_command command;
    unsigned length;
    uint64_t address;
    tlm::tlm_response_status status;
    const char* message;
};

void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }

class TlmBadRequest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(TlmBadRequest, IsRefusedWithItsStatus) {
    const BadRequest c = GetParam();
    const auto result = inSystemC([&] {
        runPlatform(7, [&](Platform& p, Requester& r) {
            ASSERT_TRUE(p.engine.unlock(kKey));
            const uint64_t cyclesBefore = p.engine.stats().cycles;
            EXPECT_EQ(r.translate(c.address, c.command, c.length).status, c.status);
            EXPECT_EQ(p.engine.lastError(), c.message);
            EXPECT_EQ(p.engine.stats().cycles, cyclesBefore);  // the engine never saw it
        });
    });
    EXPECT_TRUE(result.exited(0)) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TlmBadRequest,
    ::testing::Values(
        BadRequest{"Write", tlm::TLM_WRITE_COMMAND, 8, 0x1000, tlm::TLM_COMMAND_ERROR_RESPONSE,
                   "translation request for 0x1000: not a read"},
        BadRequest{"FourBytes", tlm::TLM_READ_COMMAND, 4, 0x1000, tlm::TLM_BURST_ERROR_RESPONSE,
                   "translation request for 0x1000: the physical address needs 8 bytes of "
                   "data, not 4"},
        BadRequest{"WiderThan48Bits", tlm::TLM_READ_COMMAND, 8, 1ULL << 48,
                   tlm::TLM_ADDRESS_ERROR_RESPONSE,
                   "translation request for 0x1000000000000: virtual addresses have 48 bits"}),
    [](const ::testing::TestParamInfo<BadRequest>& info) { return info.param.name; });

// Faults planted in the model: after the engine's `answers`-th memory answer its next
// state is forced, so that it stops walking or walks on past the last level. The wrapper
// ends the request instead of waiting for ever.
struct StuckCase {
    const char* name;
    unsigned answers;
    uint8_t nextState;  // TWE STATE encoding: 2 reads level 1 (from the entry still on the
                        // bus, the last level's), 7 locked
    const char* message;
};

void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class TlmStuckEngine : public ::testing::TestWithParam<StuckCase> {};

TEST_P(TlmStuckEngine, IsReportedAsLongerThanAWalk) {
    const StuckCase c = GetParam();
    const auto result = inSystemC([&] {
        runPlatform(7, [&](Platform& p, Requester& r) {
            ASSERT_TRUE(p.engine.unlock(kKey));
            unsigned answers = 0;
            p.engine.observeCycles([&](VTWE& model) {
                answers += model.data_from_memory_vld;
                if (model.data_from_memory_vld && answers == c.answers) {
                    model.TWE.NEXT_STATE = c.nextState;
                }
            });
            const Answer answer = r.translate(0x123456789affULL);
            EXPECT_EQ(answer.status, tlm::TLM_GENERIC_ERROR_RESPONSE);
            EXPECT_EQ(p.engine.lastError(), c.message);
        });
    });
    EXPECT_TRUE(result.exited(0)) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TlmStuckEngine,
    ::testing::Values(StuckCase{"StopsAfterAnAnswer", 2, 7,
                                "translation of 0x123456789aff takes longer than a walk can "
                                "take: after 2 page-table reads the engine shows neither a "
                                "read nor a result"},
                      StuckCase{"ReadsAFifthLevel", 4, 2,
                                "translation of 0x123456789aff takes longer than a walk can "
                                "take: the engine reads a fifth page-table entry, at "
                                "0x5808367c6688"}),
    [](const ::testing::TestParamInfo<StuckCase>& info) { return info.param.name; });

}  // namespace

// The SystemC library's main() calls sc_main(); this program has GoogleTest's main instead,
// and starts the kernel in each test's child.
int sc_main(int, char*[]) { return 1; }
