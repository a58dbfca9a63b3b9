// twe_cosim: the TWE RTL, compiled by the verilator compiler, in lock-step with the
// hand-written model.
//
// Both are driven by twe_regress's random traffic with its clocking; after every tick each
// output port and the design state (controller states, cache entries and head, stack head
// and flags) must agree. The first difference is printed with its tick and the cycle's
// inputs and ends the run with status 1; a run that stops before its last tick for any
// other reason fails too.

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "command_line.h"
#include "cosimulation.h"
#include "output_files.h"
#include "verilated.h"

namespace {

const char* const kUsage =
    "usage: twe_cosim [--seed N] [--ticks N] [+verilator+...]\n"
    "\n"
    "Runs the TWE RTL (verilated) and the hand-written model side by side on the same\n"
    "constrained-random traffic as twe_regress, and compares every output port and the\n"
    "design state after every tick.\n"
    "\n"
    "  --seed N             seed of the traffic generator (default 1); a seed repeats a run\n"
    "  --ticks N            ticks to simulate, two per clock cycle (default 1000000)\n"
    "  --help               show this text\n"
    "  +verilator+...       runtime options, e.g. +verilator+rand+reset+2 +verilator+seed+5\n"
    "\n"
    "Testing aids, to see a run fail:\n"
    "  --flip-bit SIDE:NAME:BIT@TICK\n"
    "                       after tick TICK is evaluated, invert bit BIT of the value NAME\n"
    "                       (a port or a compared state, e.g. TWE.VA48_CAM.MEMORY[3]) in\n"
    "                       one side, model or rtl\n"
    "  --end-command-at TICK\n"
    "                       from the falling edge at or after TICK, drive the design's end\n"
    "                       command (lock and unlock in reset)\n"
    "\n"
    "Exit status: 0 when every tick agreed and the results were written, 1 at the first\n"
    "difference, when the run ended early or when standard output could not be written\n"
    "(a full disk, a closed pipe), 2 on a usage error.\n";

struct Options {
    uint64_t seed = 1;
    uint64_t ticks = 1000000;
    std::string flipBit;  // SIDE:NAME:BIT@TICK, empty for none
    uint64_t endCommandTick = UINT64_MAX;
};

[[noreturn]] void usageError(const std::string& problem) {
    twe_tools::usageError("twe_cosim", problem);
}

uint64_t parseCount(const std::string& flag, const char* text) {
    return twe_tools::countOrExit("twe_cosim", flag, text);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            twe_tools::showHelpAndExit("twe_cosim", kUsage);
        } else if (arg == "--seed") {
            options.seed = parseCount(arg, value);
            ++i;
        } else if (arg == "--ticks") {
            options.ticks = parseCount(arg, value);
            if (options.ticks == 0) usageError("--ticks needs at least 1 tick");
            ++i;
        } else if (arg == "--flip-bit") {
            if (!value || !*value) usageError(arg + " needs SIDE:NAME:BIT@TICK");
            options.flipBit = value;
            ++i;
        } else if (arg == "--end-command-at") {
            options.endCommandTick = parseCount(arg, value);
            ++i;
        } else if (arg.rfind("+verilator+", 0) != 0) {
            usageError("unknown argument '" + arg + "'");
        }
    }
    return options;
}

// SIDE:NAME:BIT@TICK, checked against the values the run compares.
twe_cosim::BitFlip parseBitFlip(const std::string& text, const twe_cosim::CoSimulation& run) {
    const std::string problem = "--flip-bit '" + text + "': ";
    const size_t nameStart = text.find(':');
    const size_t bitStart = text.rfind(':');
    const size_t tickStart = text.rfind('@');
    if (nameStart == std::string::npos || bitStart == nameStart || tickStart == std::string::npos
        || tickStart < bitStart) {
        usageError(problem + "expected SIDE:NAME:BIT@TICK");
    }
    twe_cosim::BitFlip flip;
    const std::string side = text.substr(0, nameStart);
    if (side != "model" && side != "rtl") usageError(problem + "SIDE is model or rtl");
    flip.side = side == "model" ? twe_cosim::Side::Model : twe_cosim::Side::Rtl;
    flip.name = text.substr(nameStart + 1, bitStart - nameStart - 1);
    const twe_cosim::SharedValue* value = run.findValue(flip.name);
    if (!value) usageError(problem + "no compared value is called '" + flip.name + "'");
    const std::string bitText = text.substr(bitStart + 1, tickStart - bitStart - 1);
    const auto bit = twe_tools::readCount("BIT", bitText.c_str()).count;
    if (!bit || *bit >= value->width) {
        usageError(problem + "BIT is 0 to " + std::to_string(value->width - 1) + " for "
                   + flip.name);
    }
    flip.bit = static_cast<unsigned>(*bit);
    const std::string tickText = text.substr(tickStart + 1);
    const auto tick = twe_tools::readCount("TICK", tickText.c_str()).count;
    if (!tick || *tick == 0) usageError(problem + "TICK is a tick number from 1");
    flip.tick = *tick;
    return flip;
}

//======================================================================
// An end the run did not choose

struct RunState {
    uint64_t lastTick = 0;
    bool running = false;
};
RunState g_run;

// Both sides share the runtime, so a $finish in each at the same edge is the runtime's
// "second $finish", which exits the process with status 0. That must not pass for a
// completed run: it is reported and turned into a failure. Fatal errors abort by
// themselves and are left alone.
void onRuntimeExit(void*) {
    if (!g_run.running || Verilated::threadContextp()->gotError()) return;
    std::printf("twe_cosim: the simulation ended ($finish) at tick %" PRIu64 " of %" PRIu64
                "\nFAILED\n",
                twe_cosim::currentTick(), g_run.lastTick);
    std::fflush(nullptr);
    std::_Exit(1);
}

//======================================================================
// Summary

void printSummary(const Options& options, const twe_cosim::CoSimulation& run, double seconds,
                  const char* verdict) {
    const double ticksPerSecond = seconds > 0 ? run.ticks() / seconds : 0;
    std::printf("twe_cosim: seed %" PRIu64 ", %" PRIu64 " of %" PRIu64 " ticks\n", options.seed,
                run.ticks(), options.ticks);
    std::printf("  requests          %10" PRIu64 "\n", run.traffic().requests);
    std::printf("  translations      %10" PRIu64 "\n", run.translations());
    std::printf("  compared values   %10zu  per tick\n", run.values().size());
    std::printf("  speed             %10.3f  million ticks/s (%.2f s)\n", ticksPerSecond / 1e6,
                seconds);
    std::printf("%s\n", verdict);
}

}  // namespace

double sc_time_stamp() { return static_cast<double>(twe_cosim::currentTick()); }

int main(int argc, char** argv) {
    twe_tools::protectStandardStreams();
    const Options options = parseOptions(argc, argv);
    Verilated::randReset(0);  // +verilator+rand+reset+N on the command line overrides
    Verilated::commandArgs(argc, argv);

    twe_cosim::CoSimulation run{options.seed};
    if (!options.flipBit.empty()) run.flipBit(parseBitFlip(options.flipBit, run));
    run.driveEndCommandFrom(options.endCommandTick);

    const bool showProgress = isatty(STDERR_FILENO);
    std::function<void(uint64_t)> progress;
    if (showProgress)
        progress = [&](uint64_t tick) {
            std::fprintf(stderr, "\r  tick %" PRIu64 " of %" PRIu64 " (%.0f%%)", tick,
                         options.ticks, 100.0 * tick / options.ticks);
        };

    g_run = {options.ticks, true};
    Verilated::addExitCb(onRuntimeExit, nullptr);
    const auto start = std::chrono::steady_clock::now();
    const auto divergence = run.run(options.ticks, progress);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    g_run.running = false;
    if (showProgress) std::fputs("\r\033[K", stderr);

    const bool endedEarly = !divergence && (run.ticks() < options.ticks || Verilated::gotFinish());
    if (divergence) std::printf("%s\n", divergence->describe().c_str());
    if (endedEarly) {
        std::printf("twe_cosim: the simulation ended ($finish) at tick %" PRIu64 " of %" PRIu64
                    "\n",
                    run.ticks(), options.ticks);
    }
    const bool passed = !divergence && !endedEarly;
    printSummary(options, run, elapsed.count(), passed ? "PASSED" : "FAILED");
    // A result that could not be written is no result.
    const bool outputWritten = twe_tools::standardOutputWritten("twe_cosim");
    return passed && outputWritten ? 0 : 1;
}
