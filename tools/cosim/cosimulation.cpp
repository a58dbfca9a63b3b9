/*
 * Runs the verilated RTL and the hand-written model in lock-step, one half clock cycle per tick.
 * At construction each compared value of both sides is registered twice: by name in m_values, for
 * reports and bit flips, and by storage in flat pointer lists, for the per-tick check. run()
 * applies the traffic's inputs to both sides at falling edges, evaluates both, and then checks
 * agreement. At the first mismatch it rebuilds the detail from the named table. g_tick mirrors the
 * tick count so that the free function currentTick() can give the runtime the simulation time.
 */
#include "cosimulation.h"

#include <cinttypes>
#include <cstdio>

#include "VTWE.h"
#include "Vtwe_rtl.h"
#include "Vtwe_rtl___024root.h"

namespace twe_cosim {

using twe_tools::PortInputs;
using twe_tools::PortOutputs;

namespace {

// Written only by halfCycle; currentTick() reads it, because the runtime's time callback has no
// CoSimulation to ask.
uint64_t g_tick = 0;

bool sameOnBothSides(const SharedValue& value) {
    switch (value.storage) {
    case Storage::Bits8:
        return *static_cast<CData*>(value.model) == *static_cast<CData*>(value.rtl);
    case Storage::Bits64:
        return *static_cast<QData*>(value.model) == *static_cast<QData*>(value.rtl);
    // A 72-bit value is three 32-bit words, so it matches only when all three words match.
    case Storage::Bits72: {
        const VlWide<3>& model = *static_cast<VlWide<3>*>(value.model);
        const VlWide<3>& rtl = *static_cast<VlWide<3>*>(value.rtl);
        return model[0] == rtl[0] && model[1] == rtl[1] && model[2] == rtl[2];
    }
    }
    // Reached only if the storage holds a value outside the enum's three cases.
    return false;
}

std::string hexText(Storage storage, const void* value) {
    char text[32];
    switch (storage) {
    case Storage::Bits8:
        std::snprintf(text, sizeof text, "0x%x", *static_cast<const CData*>(value));
        break;
    case Storage::Bits64:
        std::snprintf(text, sizeof text, "0x%" PRIx64, *static_cast<const QData*>(value));
        break;
    case Storage::Bits72: {
        const VlWide<3>& wide = *static_cast<const VlWide<3>*>(value);
        // Word 2 holds only bits 71:64, so two digits are enough for it; the longest text is 22
        // characters, which fits the buffer.
        std::snprintf(text, sizeof text, "0x%02x_%08x_%08x", wide[2], wide[1], wide[0]);
        break;
    }
    }
    return text;
}

// Bit numbers count from bit 0 of the whole value, so in a 72-bit value bit 40 becomes bit 8 of
// word 1 (40 / 32 = 1, 40 % 32 = 8).
void invertBit(Storage storage, void* value, unsigned bit) {
    switch (storage) {
    case Storage::Bits8:
        *static_cast<CData*>(value) ^= static_cast<CData>(1U << bit);
        break;
    case Storage::Bits64:
        *static_cast<QData*>(value) ^= 1ULL << bit;
        break;
    case Storage::Bits72:
        (*static_cast<VlWide<3>*>(value))[bit / 32] ^= 1U << (bit % 32);
        break;
    }
}

}  // namespace

uint64_t currentTick() { return g_tick; }

//======================================================================
// Reporting

std::string Divergence::describe() const {
    std::string text = "difference at tick " + std::to_string(tick)
                       + (tick % 2 ? " (rising edge of clk)" : " (falling edge of clk)") + "\n";
    for (const ValueDifference& value : values) {
        text +=
            "  " + value.name + ": model " + value.modelValue + ", rtl " + value.rtlValue + "\n";
    }
    text += "  inputs of the cycle: " + inputs.describe();
    return text;
}

//======================================================================
// The two sides

CoSimulation::CoSimulation(uint64_t seed)
    : m_model{new VTWE{"TOP"}}
    , m_rtl{new Vtwe_rtl{"RTL"}}  // its own scope names, apart from the model's TOP.*
    , m_traffic{seed} {
    // Both sides get the same inputs and clk low before any evaluation, so tick 1 is a rising edge
    // on both.
    twe_tools::applyInputs(*m_model, m_inputs);
    twe_tools::applyInputs(*m_rtl, m_inputs);
    m_model->clk = 0;
    m_rtl->clk = 0;
    // Registration keeps raw pointers into both objects; these stay valid because the objects live
    // on the heap for the run's whole life and copying is deleted.
    shareValues();
}

CoSimulation::~CoSimulation() {
    m_model->final();
    m_rtl->final();
    delete m_rtl;
    delete m_model;
}

void CoSimulation::shareValues() {
    VTWE& model = *m_model;
    Vtwe_rtl& rtl = *m_rtl;
    Vtwe_rtl___024root& root = *m_rtl->rootp;
    share("locked", 1, model.locked, rtl.locked);
    share("phys_addr_out", 48, model.phys_addr_out, rtl.phys_addr_out);
    share("phys_addr_out_vld", 1, model.phys_addr_out_vld, rtl.phys_addr_out_vld);
    share("data_to_memory", 48, model.data_to_memory, rtl.data_to_memory);
    share("data_to_memory_vld", 1, model.data_to_memory_vld, rtl.data_to_memory_vld);
    share("twe_active", 1, model.twe_active, rtl.twe_active);

    share("TWE.STATE", 3, model.TWE.STATE, root.TWE__DOT__STATE);
    share("TWE.VA48_CAM.HEAD", 4, model.TWE.VA48_CAM.HEAD, root.TWE__DOT__VA48_CAM__DOT__HEAD);
    // The RTL's internal state sits under its root, with each level of the hierarchy joined by
    // __DOT__.
    auto& rtlEntries = root.TWE__DOT__VA48_CAM__DOT__MEMORY;
    static_assert(sizeof rtlEntries == sizeof model.TWE.VA48_CAM.MEMORY, "16 entries each");
    shareEntries("TWE.VA48_CAM.MEMORY", model.TWE.VA48_CAM.MEMORY, &rtlEntries[0], 16);
    VTWE::RasState& ras = model.TWE.RAS16X48_K32;
    share("TWE.RAS16X48_K32.STATE", 1, ras.STATE, root.TWE__DOT__RAS16X48_K32__DOT__STATE);
    share("TWE.RAS16X48_K32.RAS_STACK.HEAD", 4, ras.RAS_STACK.HEAD,
          root.TWE__DOT__RAS16X48_K32__DOT__RAS_STACK__DOT__HEAD);
    share("TWE.RAS16X48_K32.RAS_STACK_empty", 1, ras.RAS_STACK_empty,
          root.TWE__DOT__RAS16X48_K32__DOT__RAS_STACK_empty);
    share("TWE.RAS16X48_K32.RAS_STACK_full", 1, ras.RAS_STACK_full,
          root.TWE__DOT__RAS16X48_K32__DOT__RAS_STACK_full);
}

void CoSimulation::share(const std::string& name, unsigned width, CData& model, CData& rtl) {
    m_values.push_back({name, width, Storage::Bits8, &model, &rtl});
    // Each value is registered twice: by name for reporting, and in the list for its storage type
    // for the fast check.
    m_bytes.push_back({&model, &rtl});
}

void CoSimulation::share(const std::string& name, unsigned width, QData& model, QData& rtl) {
    m_values.push_back({name, width, Storage::Bits64, &model, &rtl});
    m_quads.push_back({&model, &rtl});
}

// An array of 72-bit entries, each a value of its own ("NAME[i]"), checked as one block.
void CoSimulation::shareEntries(const std::string& name, VlWide<3>* model, VlWide<3>* rtl,
                                int entries) {
    static_assert(sizeof(VlWide<3>) == 3 * sizeof(EData), "entries are consecutive words");
    for (int i = 0; i < entries; ++i) {
        m_values.push_back(
            {name + "[" + std::to_string(i) + "]", 72, Storage::Bits72, &model[i], &rtl[i]});
    }
    // Each entry is reported under its own name, but the whole array is checked as one run of
    // words: 16 entries give 48 words. This relies on the layout asserted above.
    m_wordBlocks.push_back({model[0].data(), rtl[0].data(), 3U * entries});
}

const SharedValue* CoSimulation::findValue(const std::string& name) const {
    for (const SharedValue& value : m_values) {
        if (value.name == name) return &value;
    }
    return nullptr;
}

//======================================================================
// Running

// The clocking of twe_regress: clk toggles every tick, both sides evaluate after each
// half cycle, and simulation time is the tick for both (the model reads sc_time_stamp(),
// the RTL's $time the context's time).
void CoSimulation::halfCycle(bool clk) {
    // The tick advances before evaluation, so both sides see the new time while they evaluate.
    g_tick = ++m_tick;
    Verilated::threadContextp()->time(m_tick);
    twe_tools::evalHalfCycle(*m_model, clk);
    m_rtl->clk = clk;
    m_rtl->eval();
}

std::optional<Divergence> CoSimulation::run(uint64_t lastTick,
                                            const std::function<void(uint64_t)>& progress) {
    VerilatedContext* const context = Verilated::threadContextp();
    while (m_tick < lastTick && !context->gotFinish()) {
        // Tick 1, the first evaluation, is a rising edge; falling edges are the even ticks.
        const bool rising = m_tick % 2 == 0;
        if (!rising) {
            // New inputs at the falling edge, from the outputs the last rising edge showed.
            m_inputs = m_traffic.next(m_shown);
            // m_tick + 1 is the tick about to be evaluated; once it reaches m_endCommandTick,
            // every later falling edge drives the end command.
            if (m_tick + 1 >= m_endCommandTick) {
                m_inputs.res_n = false;
                m_inputs.lock = true;
                m_inputs.unlock = true;
            }
            twe_tools::applyInputs(*m_model, m_inputs);
            twe_tools::applyInputs(*m_rtl, m_inputs);
        }
        halfCycle(rising);
        // The flip comes after evaluation and before the check, so it shows up as a difference at
        // that same tick.
        if (VL_UNLIKELY(m_flip && m_flip->tick == m_tick)) applyFlip();
        if (VL_UNLIKELY(!sidesAgree())) return divergence();
        if (rising) {
            m_shown = twe_tools::readOutputs(*m_model);
        } else {
            // Counted on falling edges only, so each clock cycle is counted at most once.
            m_translations += m_model->phys_addr_out_vld;
        }
        // With the mask 2^20 - 1, progress is reported at ticks 1048576, 2097152 and so on.
        if (progress && (m_tick & ((1U << 20) - 1)) == 0) progress(m_tick);
    }
    return std::nullopt;
}

void CoSimulation::applyFlip() {
    const SharedValue* const value = findValue(m_flip->name);
    // An unknown name or an out-of-range bit is ignored here; main checks them when it parses the
    // option.
    if (value && m_flip->bit < value->width) {
        invertBit(value->storage, value->on(m_flip->side), m_flip->bit);
    }
}

// Every shared value at once, without branching per value: a difference anywhere leaves
// a bit set in `differ`.
bool CoSimulation::sidesAgree() const {
    // XOR is zero only where both sides are equal, so OR-ing every XOR into one word tells whether
    // anything differs, though not which value.
    uint64_t differ = 0;
    for (const Pair<CData>& pair : m_bytes) differ |= *pair.model ^ *pair.rtl;
    for (const Pair<QData>& pair : m_quads) differ |= *pair.model ^ *pair.rtl;
    for (const WordBlock& block : m_wordBlocks) {
        for (size_t i = 0; i < block.words; ++i) differ |= block.model[i] ^ block.rtl[i];
    }
    return differ == 0;
}

// The named table is walked again, in registration order, to list every value that differs; a
// 72-bit cache entry is reported alone even though it was checked as part of a block.
Divergence CoSimulation::divergence() const {
    Divergence found{m_tick, m_inputs, {}};
    for (const SharedValue& value : m_values) {
        if (sameOnBothSides(value)) continue;
        found.values.push_back(
            {value.name, hexText(value.storage, value.model), hexText(value.storage, value.rtl)});
    }
    return found;
}

}  // namespace twe_cosim
