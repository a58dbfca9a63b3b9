// twe_regress: constrained-random regression of the TWE model against a reference.
//
// Drives the model with random but legal traffic from one seeded generator, checks every
// clock cycle's outputs against the reference engine, writes the run's coverage, prints a
// summary, and exits 1 at the first mismatch or when an output cannot be written (0 when
// neither, 2 on a usage error).

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "VTWE.h"
#include "command_line.h"
#include "coverage_points.h"
#include "output_files.h"
#include "regression.h"
#include "verilated.h"

namespace {

const char* const kUsage =
    "usage: twe_regress [--seed N] [--ticks N] [--coverage-file PATH] [--finish] [+trace]\n"
    "                   [+verilator+...]\n"
    "\n"
    "Drives the TWE model with constrained-random traffic and checks every clock cycle\n"
    "against a reference model of the engine.\n"
    "\n"
    "  --seed N             seed of the run (default 1): the traffic and the design's\n"
    "                       start-up values; a seed repeats a run exactly\n"
    "  --ticks N            ticks to simulate, at least 1 (default 1000000): tick 1 is the\n"
    "                       start-up evaluation, then each clock cycle takes two, its\n"
    "                       falling edge (even ticks: new inputs, the cycle checked) and\n"
    "                       its rising edge; the run ends with tick N\n"
    "  --coverage-file PATH where to write the run's coverage (default logs/coverage.dat);\n"
    "                       its directory must exist, and PATH be a regular file or new.\n"
    "                       The file is replaced whole, after the run, or left as it was\n"
    "  --finish             end with the design's end-of-simulation command\n"
    "  --help               show this text\n"
    "  --end-command-at TICK\n"
    "                       testing aid: from the falling edge at or after TICK, drive the\n"
    "                       design's end command without having asked for it (the run fails)\n"
    "  +trace               also write the waveform logs/vlt_dump.vcd, of the whole run:\n"
    "                       about 47 bytes per tick (2 million ticks make about 94 MB,\n"
    "                       400 million about 19 GB). A window of the run (from one tick\n"
    "                       to another) cannot be chosen yet\n"
    "  +verilator+...       runtime options. The start-up values are random (reset policy\n"
    "                       2) from a runtime seed that --seed gives; +verilator+seed+N\n"
    "                       sets another, +verilator+rand+reset+0 (all zeros) or +1 (all\n"
    "                       ones) another policy. The summary says which values a run had\n"
    "\n"
    "Every clock cycle's outputs and the design's state are checked. The output paths (the\n"
    "coverage file, and the waveform with +trace) are checked before the run starts.\n"
    "\n"
    "Exit status:\n"
    "  0  every cycle matched and every output was written\n"
    "  1  a mismatch; a simulation that ended before its ticks without --finish; an output\n"
    "     that cannot be written (found before the run, or a write that failed: the\n"
    "     coverage file, the waveform, standard output)\n"
    "  2  a usage error\n";

struct Options {
    uint64_t seed = 1;
    uint64_t ticks = 1000000;
    std::string coverageFile = "logs/coverage.dat";
    bool finish = false;
    uint64_t endCommandTick = UINT64_MAX;  // testing aid
};

[[noreturn]] void usageError(const std::string& problem) {
    twe_tools::usageError("twe_regress", problem);
}

uint64_t parseCount(const std::string& flag, const char* text) {
    return twe_tools::countOrExit("twe_regress", flag, text);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(twe_tools::standardOutputWritten("twe_regress") ? 0 : 1);
        } else if (arg == "--seed") {
            options.seed = parseCount(arg, value);
            ++i;
        } else if (arg == "--ticks") {
            options.ticks = parseCount(arg, value);
            if (options.ticks == 0) usageError("--ticks needs at least 1 tick");
            ++i;
        } else if (arg == "--coverage-file") {
            if (!value || !*value) usageError(arg + " needs a path");
            options.coverageFile = value;
            ++i;
        } else if (arg == "--finish") {
            options.finish = true;
        } else if (arg == "--end-command-at") {
            options.endCommandTick = parseCount(arg, value);
            ++i;
        } else if (arg.rfind("+", 0) != 0) {
            usageError("unknown argument '" + arg + "'");
        }
    }
    return options;
}

uint64_t fewest(const uint64_t* counts, int n) { return *std::min_element(counts, counts + n); }

uint64_t total(const uint64_t* counts, int n) { return std::accumulate(counts, counts + n, 0ULL); }

// The fewer of the times any one bit of the field was 0 or was 1.
uint64_t fewestAtOneValue(const twe_regress::BitTally& tally, int bits) {
    uint64_t least = UINT64_MAX;
    for (int b = 0; b < bits; ++b) least = std::min({least, tally.ones(b), tally.zeros(b)});
    return least;
}

// The corners the traffic reached: input bits at both values, entry patterns, one-bit
// tag neighbours of cached pages, one-bit wrong keys, and resets in every engine state.
void printCorners(const twe_regress::TrafficStats& t) {
    std::printf("  input bits        %10" PRIu64 "  fewest at 0 or at 1 of one bit: root %" PRIu64
                ", virtual address %" PRIu64 ", entry %" PRIu64 "; roots with bits 8:0 set %" PRIu64
                "\n",
                t.requests, fewestAtOneValue(t.rootBits, 48), fewestAtOneValue(t.vaBits, 48),
                fewestAtOneValue(t.entryBits, 40), t.rootLowBitsSet);
    std::printf("  entries           %10" PRIu64 "  base 0 %" PRIu64 ", all ones %" PRIu64
                "; fewest of one status value %" PRIu64 "\n",
                t.memoryAnswers, t.entryBaseZero, t.entryBaseAllOnes, fewest(t.entryStatus, 16));
    std::printf("  tag neighbours    %10" PRIu64
                "  cached page with one tag bit flipped; fewest of one bit %" PRIu64 "\n",
                total(t.tagNeighbours, 36), fewest(t.tagNeighbours, 36));
    std::printf("  one-bit keys      %10" PRIu64 "  fewest of one bit %" PRIu64 "; also %" PRIu64
                " random wrong, %" PRIu64 " right, %" PRIu64 " right key without unlock\n",
                total(t.wrongKeyBit, 16), fewest(t.wrongKeyBit, 16), t.randomWrongKeys, t.rightKeys,
                t.keyWithoutUnlock);
    const uint64_t* r = t.resetsWithRequest;  // in EngineState order
    std::printf("  request resets    %10" PRIu64 "  locked %" PRIu64 ", idle %" PRIu64
                ", levels 0-3: %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 ", hit %" PRIu64
                ", fill %" PRIu64 ", done %" PRIu64 "\n",
                total(r, twe_regress::kEngineStates), r[0], r[1], r[2], r[3], r[4], r[5], r[6],
                r[7], r[8]);
}

// The design's start-up values come from the seed: random (reset policy 2) from a runtime
// seed of the run's own. The runtime reads +verilator+rand+reset+N and +verilator+seed+N
// on the command line afterwards, which choose others.
void chooseStartUpValues(uint64_t seed) {
    Verilated::randReset(2);
    Verilated::randSeed(twe_regress::startUpSeed(seed));
}

// The start-up values the run had, and what repeats them.
std::string startUpValuesText(uint64_t seed) {
    if (Verilated::randReset() == 0) return "all zeros (+verilator+rand+reset+0)";
    if (Verilated::randReset() == 1) return "all ones (+verilator+rand+reset+1)";
    const int runtimeSeed = Verilated::randSeed();
    const std::string text = "random, runtime seed " + std::to_string(runtimeSeed);
    if (runtimeSeed == twe_regress::startUpSeed(seed)) return text + " (from --seed)";
    return text + " (+verilator+seed+" + std::to_string(runtimeSeed) + ")";
}

// twe_regress makes logs/ only when it writes there.
bool inLogs(const std::string& path) {
    return std::filesystem::path{path}.parent_path().lexically_normal() == "logs";
}

// `ticksRun`: the ticks of traffic, before the design's end command of --finish.
void printSummary(const Options& options, const twe_regress::Regression& run, uint64_t ticksRun,
                  const std::optional<twe_regress::Failure>& failure, bool passed) {
    const twe_regress::EngineStats& e = run.engine();
    const twe_regress::TrafficStats& t = run.traffic();
    const uint64_t withdrawnInWalk =
        e.withdrawnInWalk[0] + e.withdrawnInWalk[1] + e.withdrawnInWalk[2] + e.withdrawnInWalk[3];
    std::printf("twe_regress: seed %" PRIu64 ", %" PRIu64 " ticks of %" PRIu64, options.seed,
                ticksRun, options.ticks);
    if (run.ticks() > ticksRun) {
        std::printf(", then the design's end command: ended at tick %" PRIu64, run.ticks());
    }
    std::printf("\n  start-up values   %s\n", startUpValuesText(options.seed).c_str());
    std::printf("  requests          %10" PRIu64 "  (%" PRIu64 " raised while locked)\n",
                t.requests, t.requestsWhileLocked);
    std::printf("  translations      %10" PRIu64 "  cache hits %" PRIu64 ", walks %" PRIu64 "\n",
                e.translations, e.hits, e.walks);
    std::printf("  page-table reads  %10" PRIu64 "  memory answers %" PRIu64 " (%" PRIu64
                " held two cycles); also %" PRIu64 " with the request, %" PRIu64 " during a hit\n",
                e.pageTableReads, t.memoryAnswers, t.longPulses, t.earlyAnswers,
                t.answersDuringHit);
    std::printf("  withdrawn         %10" PRIu64 "  levels 0-3: %" PRIu64 " %" PRIu64 " %" PRIu64
                " %" PRIu64 ", while delivering: %" PRIu64 "\n",
                withdrawnInWalk + e.withdrawnInFill, e.withdrawnInWalk[0], e.withdrawnInWalk[1],
                e.withdrawnInWalk[2], e.withdrawnInWalk[3], e.withdrawnInFill);
    std::printf("  lock commands     %10" PRIu64 "  locked the engine; %" PRIu64
                " ignored (busy, or with unlock or a request)\n",
                e.lockCommands, e.lockIgnored);
    std::printf("  unlock attempts   %10" PRIu64 "  unlocked; %" PRIu64 " wrong key, %" PRIu64
                " with lock high, %" PRIu64 " while unlocked\n",
                e.unlocked, e.wrongKeyUnlocks, e.unlockWithLock, e.unlockWhileUnlocked);
    std::printf("  resets            %10" PRIu64 "  (%" PRIu64 " during a request)\n", e.resets,
                e.resetsDuringRequest);
    std::printf("  mode changes      %10" PRIu64 "\n", t.modeChanges);
    printCorners(t);
    std::printf("  mismatches        %10d\n", failure && !failure->endedEarly ? 1 : 0);
    std::printf("%s\n", passed ? "PASSED" : "FAILED");
}

}  // namespace

double sc_time_stamp() { return static_cast<double>(twe_regress::currentTick()); }

int main(int argc, char** argv) {
    twe_tools::protectStandardStreams();
    const Options options = parseOptions(argc, argv);
    chooseStartUpValues(options.seed);
    Verilated::traceEverOn(true);
    Verilated::commandArgs(argc, argv);
    const bool tracing = Verilated::commandArgsPlusMatch("trace")[0] != '\0';
    if (inLogs(options.coverageFile) || (tracing && inLogs(VTWE::kWaveformFile)))
        Verilated::mkdir("logs");
    twe_tools::requireWritableOutputs("twe_regress", options.coverageFile,
                                      tracing ? VTWE::kWaveformFile : "");

    const bool showProgress = isatty(STDERR_FILENO);
    twe_regress::Regression run{options.seed};
    run.driveEndCommandFrom(options.endCommandTick);
    std::function<void(uint64_t)> progress;
    if (showProgress)
        progress = [&](uint64_t tick) {
            std::fprintf(
                stderr, "\r  tick %" PRIu64 " of %" PRIu64 " (%.0f%%), %" PRIu64 " translations",
                tick, options.ticks, 100.0 * tick / options.ticks, run.engine().translations);
        };
    const auto failure = run.run(options.ticks, progress);
    if (showProgress) std::fputs("\r\033[K", stderr);
    if (failure) std::printf("%s\n", failure->describe().c_str());
    const uint64_t ticksRun = run.ticks();
    if (!failure && options.finish) run.finishThroughTheDesign();
    run.model().closeTrace();  // a waveform that lost its last writes fails the run too

    const bool coverageWritten =
        twe_tools::writeCoverageOrReport("twe_regress", options.coverageFile, twe::kPointCount);
    const bool passed = !failure && !Verilated::gotError() && coverageWritten;
    printSummary(options, run, ticksRun, failure, passed);
    const bool outputWritten = twe_tools::standardOutputWritten("twe_regress");
    return passed && outputWritten ? 0 : 1;
}
