// twe_regress: constrained-random regression of the TWE model against a reference.
//
// Drives the model with random but legal traffic from one seeded generator, checks every
// clock cycle's outputs against the reference engine, writes the run's coverage, prints a
// summary, and exits 1 at the first mismatch or when an output cannot be written (0 when
// neither, 2 on a usage error). A failing run is replayed to write the waveform of the
// ticks before the failure, and the command that repeats it is printed.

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
#include "run_command.h"
#include "verilated.h"
#include "waveform_window.h"

namespace {

// Printed by --help. The tick numbering, window defaults and exit statuses it describes are the
// ones parseOptions, waveformOptionsProblem and main put into effect.
const char* const kUsage =
    "usage: twe_regress [--seed N] [--ticks N] [--coverage-file PATH] [--no-coverage]\n"
    "                   [--finish] [--trace-window N | --trace-from T --trace-to U]\n"
    "                   [--trace-format fst|vcd] [--trace-file PATH] [+trace] [+verilator+...]\n"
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
    "  --no-coverage        write no coverage file\n"
    "  --finish             end with the design's end-of-simulation command\n"
    "  --help               show this text\n"
    "\n"
    "Waveforms (every traced name of the model; GTKWave opens them with the view\n"
    "tools/twe.gtkw: gtkwave -a tools/twe.gtkw FILE):\n"
    "  --trace-window N     a run that fails is replayed for the waveform of the N ticks\n"
    "                       before the failing tick (default 1000) and the 20 after it;\n"
    "                       then it prints the command that repeats the failure\n"
    "  --trace-from T --trace-to U\n"
    "                       write the waveform of ticks T to U of this run, failing or not\n"
    "                       (either alone: from tick 1, or to the last tick); a run that\n"
    "                       fails inside the window goes on, unchecked, for 20 ticks of it\n"
    "  --trace-format F     fst (the default; about 5 bytes per tick) or vcd (about 50)\n"
    "  --trace-file PATH    where the window goes (default: seed<N>.fst, or .vcd, beside the\n"
    "                       coverage file); replaced whole once written, or left as it was\n"
    "  +trace               the design's own waveform logs/vlt_dump.vcd, of the whole run:\n"
    "                       about 47 bytes per tick (2 million ticks make about 94 MB,\n"
    "                       400 million about 19 GB); a window is far smaller\n"
    "\n"
    "  --end-command-at TICK\n"
    "                       testing aid: from the falling edge at or after TICK, drive the\n"
    "                       design's end command without having asked for it (the run fails)\n"
    "  --flip-cache-tag-at TICK\n"
    "                       testing aid: after tick TICK, flip one tag bit of cache entry 0\n"
    "                       in the model, as a faulty design would (the scoreboard fails)\n"
    "  +verilator+...       runtime options. The start-up values are random (reset policy\n"
    "                       2) from a runtime seed that --seed gives; +verilator+seed+N\n"
    "                       sets another, +verilator+rand+reset+0 (all zeros) or +1 (all\n"
    "                       ones) another policy. The summary says which values a run had\n"
    "\n"
    "Every clock cycle's outputs and the design's state are checked. The output paths (the\n"
    "coverage file, the window, the +trace waveform) are checked before the run starts.\n"
    "\n"
    "Exit status:\n"
    "  0  every cycle matched and every output was written\n"
    "  1  a mismatch; a simulation that ended before its ticks without --finish; an output\n"
    "     that cannot be written (found before the run, or a write that failed: the\n"
    "     coverage file, a waveform, standard output)\n"
    "  2  a usage error\n";

// Ticks of a failure's waveform after the failing tick.
constexpr uint64_t kTicksAfterFailure = 20;

struct Options {
    uint64_t seed = 1;
    uint64_t ticks = 1000000;
    std::string coverageFile = "logs/coverage.dat";
    bool writeCoverage = true;
    bool finish = false;
    // UINT64_MAX stands for "not asked for"; main installs the tick observer only when
    // flipCacheTagTick differs from it.
    uint64_t endCommandTick = UINT64_MAX;  // testing aids
    uint64_t flipCacheTagTick = UINT64_MAX;

    // Waveforms
    bool wholeRunTrace = false;  // +trace
    // These are optional so that "not given" differs from 0, and waveformOptionsProblem can reject
    // an explicit 0.
    std::optional<uint64_t> traceWindow;
    std::optional<uint64_t> traceFrom;
    std::optional<uint64_t> traceTo;
    twe_regress::WaveformFormat traceFormat = twe_regress::WaveformFormat::Fst;
    std::string traceFile;  // the window's file; empty: the default beside the coverage file
    // The arguments that shape the run, to repeat it: all but those that choose a waveform
    // window or the whole run's waveform, and --no-coverage.
    std::vector<std::string> repeatArgs;

    bool chosenWindow() const { return traceFrom || traceTo; }
    // A bound left out takes the run's edge: --trace-from 500 alone with 1000 ticks gives 500 to
    // 1000, and --trace-to 300 alone gives 1 to 300.
    twe_regress::TickRange window() const {
        return {traceFrom.value_or(1), traceTo.value_or(ticks)};
    }
    std::string windowFile() const;
};

// seed<N>.fst (or .vcd) beside the coverage file.
std::string Options::windowFile() const {
    // The directory comes from coverageFile even with --no-coverage. Coverage file
    // "logs/coverage.dat" and seed 7 give "logs/seed7.fst"; a coverage file with no '/' puts the
    // window in the current directory.
    if (!traceFile.empty()) return traceFile;
    const size_t slash = coverageFile.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : coverageFile.substr(0, slash + 1);
    return dir + "seed" + std::to_string(seed) + "." + twe_regress::formatName(traceFormat);
}

[[noreturn]] void usageError(const std::string& problem) {
    twe_tools::usageError("twe_regress", problem);
}

uint64_t parseCount(const std::string& flag, const char* text) {
    return twe_tools::countOrExit("twe_regress", flag, text);
}

// What is wrong with the waveform options, or "".
std::string waveformOptionsProblem(const Options& o) {
    const auto tick = [](uint64_t t) { return std::to_string(t); };
    if (o.traceWindow && *o.traceWindow == 0) return "--trace-window needs at least 1 tick";
    if (o.traceWindow && *o.traceWindow > o.ticks) {
        return "--trace-window " + tick(*o.traceWindow) + " is longer than the run of "
               + tick(o.ticks) + " ticks";
    }
    if (o.traceWindow && o.chosenWindow())
        return "--trace-window cannot be combined with --trace-from or --trace-to";
    if (o.wholeRunTrace && o.chosenWindow())
        return "+trace traces the whole run; it cannot be combined with --trace-from or --trace-to";
    if (!o.chosenWindow()) return "";
    const twe_regress::TickRange w = o.window();
    // window() fills in 1 for a missing --trace-from, and ticks (at least 1) for a missing
    // --trace-to, so a 0 here can only come from an explicit flag.
    if (w.first == 0) return "--trace-from 0: the first tick is 1";
    if (w.last == 0) return "--trace-to 0: the first tick is 1";
    const auto beyondTheRun = [&](const char* flag, uint64_t t) {
        return std::string{flag} + " " + tick(t) + " is beyond the run of " + tick(o.ticks)
               + " ticks";
    };
    if (w.first > o.ticks) return beyondTheRun("--trace-from", w.first);
    if (w.last > o.ticks) return beyondTheRun("--trace-to", w.last);
    // With --ticks 1000, "--trace-from 900 --trace-to 800" stops here.
    if (w.first > w.last)
        return "--trace-from " + tick(w.first) + " is after --trace-to " + tick(w.last);
    return "";
}

Options parseOptions(int argc, char** argv) {
    Options options;
    auto& repeat = options.repeatArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The argument after the flag, or null when the flag is the last one.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Any argument that starts with "+trace" asks for the whole-run waveform; "+" arguments
        // also reach the runtime through Verilated::commandArgs in main.
        if (arg.rfind("+trace", 0) == 0) options.wholeRunTrace = true;
        // Window, +trace and --no-coverage arguments stay out of the repeat command, so main can
        // append a window of its own (windowArgs) without it clashing with the original's.
        const bool shapesTheRun = arg != "--trace-window" && arg != "--trace-from"
                                  && arg != "--trace-to" && arg != "--no-coverage"
                                  && arg.rfind("+trace", 0) != 0;
        if (arg == "--help" || arg == "-h") {
            twe_tools::showHelpAndExit("twe_regress", kUsage);
        } else if (arg == "--seed") {
            options.seed = parseCount(arg, value);
        } else if (arg == "--ticks") {
            options.ticks = parseCount(arg, value);
            // Rejected here because the window checks and the default window end both take ticks
            // as at least 1.
            if (options.ticks == 0) usageError("--ticks needs at least 1 tick");
        } else if (arg == "--coverage-file") {
            if (!value || !*value) usageError(arg + " needs a path");
            options.coverageFile = value;
        } else if (arg == "--no-coverage") {
            options.writeCoverage = false;
        } else if (arg == "--finish") {
            options.finish = true;
        } else if (arg == "--end-command-at") {
            options.endCommandTick = parseCount(arg, value);
        } else if (arg == "--flip-cache-tag-at") {
            options.flipCacheTagTick = parseCount(arg, value);
        } else if (arg == "--trace-window") {
            options.traceWindow = parseCount(arg, value);
        } else if (arg == "--trace-from") {
            options.traceFrom = parseCount(arg, value);
        } else if (arg == "--trace-to") {
            options.traceTo = parseCount(arg, value);
        } else if (arg == "--trace-format") {
            const auto format = twe_regress::formatNamed(value ? value : "");
            if (!format) usageError(arg + " needs fst or vcd, not '" + (value ? value : "") + "'");
            options.traceFormat = *format;
        } else if (arg == "--trace-file") {
            if (!value || !*value) usageError(arg + " needs a path");
            options.traceFile = value;
        } else if (arg.rfind("+", 0) != 0) {
            usageError("unknown argument '" + arg + "'");
        }
        // Every "--" flag other than --no-coverage and --finish takes the next argument as its
        // value; the value is skipped here and, when the flag shapes the run, copied into the
        // repeat command after it. --help has already exited.
        const bool takesValue =
            arg.rfind("--", 0) == 0 && arg != "--no-coverage" && arg != "--finish";
        if (shapesTheRun) repeat.push_back(arg);
        if (takesValue) {
            if (shapesTheRun) repeat.push_back(value);
            ++i;
        }
    }
    // Checked only after every argument is read, since --ticks may come after the window flags.
    const std::string problem = waveformOptionsProblem(options);
    if (!problem.empty()) usageError(problem);
    return options;
}

uint64_t fewest(const uint64_t* counts, int n) { return *std::min_element(counts, counts + n); }

// The 0ULL start makes std::accumulate sum in unsigned long long; a plain 0 would sum in int.
uint64_t total(const uint64_t* counts, int n) { return std::accumulate(counts, counts + n, 0ULL); }

// The fewer of the times any one bit of the field was 0 or was 1.
uint64_t fewestAtOneValue(const twe_regress::BitTally& tally, int bits) {
    // For a field of 0 bits, the result stays UINT64_MAX.
    uint64_t least = UINT64_MAX;
    // Each bit counts the rarer of its two values: a root bit that was 1 three times and 0 997
    // times contributes 3.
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
    // The nine labels follow the order of EngineState, r[0] to r[8].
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
    // main calls this before Verilated::commandArgs, so the runtime's own +verilator+ options,
    // when given, take precedence.
    Verilated::randReset(2);
    Verilated::randSeed(twe_regress::startUpSeed(seed));
}

// The start-up values the run had, and what repeats them.
std::string startUpValuesText(uint64_t seed) {
    // Reads the runtime's settings after commandArgs, so it reports what the command line finally
    // chose. A seed equal to the one derived from --seed is credited to --seed.
    if (Verilated::randReset() == 0) return "all zeros (+verilator+rand+reset+0)";
    if (Verilated::randReset() == 1) return "all ones (+verilator+rand+reset+1)";
    const int runtimeSeed = Verilated::randSeed();
    const std::string text = "random, runtime seed " + std::to_string(runtimeSeed);
    if (runtimeSeed == twe_regress::startUpSeed(seed)) return text + " (from --seed)";
    return text + " (+verilator+seed+" + std::to_string(runtimeSeed) + ")";
}

// twe_regress makes logs/ only when it writes there.
bool inLogs(const std::string& path) {
    // "logs/coverage.dat" and "./logs/x" both give "logs"; "logs/sub/x" gives "logs/sub", so only
    // files directly in logs/ make main create it.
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
    // run.ticks() exceeds ticksRun only when finishThroughTheDesign ran on after the traffic.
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
    // The run stops at its first mismatch, so the count is 0 or 1; a failure that is an early end
    // of the simulation is not counted as a mismatch.
    std::printf("  mismatches        %10d\n", failure && !failure->endedEarly ? 1 : 0);
    std::printf("%s\n", passed ? "PASSED" : "FAILED");
}

//======================================================================
// The waveform of a failure

// The window around a failure: the ticks before it, and a few after where the simulation
// goes on.
twe_regress::TickRange failureWindow(const Options& options, const twe_regress::Failure& failure) {
    // With no --trace-window, a failure's waveform covers the 1000 ticks before it.
    const uint64_t before = options.traceWindow.value_or(1000);
    // A failure at tick 5000 gives first 4000; a failure at tick 600 gives 1, with no underflow.
    const uint64_t first = failure.tick > before ? failure.tick - before : 1;
    // A simulation that ended early cannot go on, so its window stops at the failing tick.
    // Otherwise it runs 20 ticks further, capped at the run's length: a failure at 5000 of a
    // 5010-tick run gives last 5010.
    const uint64_t last = failure.endedEarly
                              ? failure.tick
                              : std::min(failure.tick + kTicksAfterFailure, options.ticks);
    return {first, last};
}

std::vector<std::string> windowArgs(twe_regress::TickRange window) {
    return {"--trace-from", std::to_string(window.first), "--trace-to",
            std::to_string(window.last)};
}

// replayForWaveform looks for this exact wording, "waveform of ticks ", in the child's output, so
// the two must stay in step.
std::string waveformLine(const twe_regress::TickRange& ticks, const std::string& path) {
    return "waveform of ticks " + std::to_string(ticks.first) + " to " + std::to_string(ticks.last)
           + ": " + path;
}

// Completes the run's own window: the line that says where it is, or "" once the reason
// it was not written is reported.
std::string finishWindow(twe_regress::WaveformWindow& window) {
    const std::string problem = window.finish();
    if (problem.empty()) return waveformLine(window.written(), window.path());
    // Flushing first keeps the message after everything already printed when standard output and
    // standard error share a terminal or file.
    std::fflush(stdout);
    std::fprintf(stderr, "twe_regress: cannot write %s: %s\n", window.path().c_str(),
                 problem.c_str());
    return "";
}

// Runs the failing run again in a child process with the window around its failure, which
// must end with the same failure and write the window: the replay's line that says where
// the window is, or "" once the reason there is none is reported.
std::string replayForWaveform(const twe_regress::RunCommand& failing,
                              const std::string& failureLine) {
    // --no-coverage keeps the child from replacing the coverage file the parent has just written;
    // the failing command already carries the failure's --trace-from and --trace-to.
    const twe_regress::ChildRun replay =
        twe_regress::replayInChild(failing.with({"--no-coverage"}));
    const std::string& out = replay.output;
    const auto report = [](const std::string& problem) {
        std::fflush(stdout);
        std::fprintf(stderr, "twe_regress: no waveform of the failure: %s\n", problem.c_str());
        return std::string{};
    };
    if (!replay.ran) return report("the replay " + replay.problem);
    // The failure line must appear as a whole line, either at the start of the output or after a
    // newline, for the replay to count as the same failure.
    if (out.rfind(failureLine + "\n", 0) != 0
        && out.find("\n" + failureLine + "\n") == std::string::npos)
        return report("the replay of the run did not fail as the run did");
    const size_t start = out.find("\nwaveform of ticks ");
    if (start == std::string::npos) return "";  // the replay said why on standard error
    // Passes on the child's own waveform line so the parent can print it; a missing closing
    // newline (npos) keeps everything to the end of the output.
    return out.substr(start + 1, out.find('\n', start + 1) - start - 1);
}

}  // namespace

// The Verilated runtime calls this for the current simulation time; it answers with the
// regression's tick.
double sc_time_stamp() { return static_cast<double>(twe_regress::currentTick()); }

int main(int argc, char** argv) {
    twe_tools::protectStandardStreams();
    // Options are parsed before anything else, so a usage error exits before any directory or file
    // is touched.
    const Options options = parseOptions(argc, argv);
    chooseStartUpValues(options.seed);
    // Tracing is switched on for every run, since a window or +trace may open a waveform later.
    Verilated::traceEverOn(true);
    Verilated::commandArgs(argc, argv);
    const std::string windowFile = options.windowFile();
    // windowFile is considered even with no window chosen, because a failing run's replay writes
    // the window there.
    if ((options.writeCoverage && inLogs(options.coverageFile))
        || (options.wholeRunTrace && inLogs(VTWE::kWaveformFile)) || inLogs(windowFile))
        Verilated::mkdir("logs");
    twe_regress::RunCommand repeat{argv[0], options.repeatArgs};
    // An empty path stands for an output the run will not write, so only the outputs asked for are
    // checked before the run.
    twe_tools::requireWritableOutputs("twe_regress",
                                      options.writeCoverage ? options.coverageFile : "",
                                      options.wholeRunTrace ? VTWE::kWaveformFile : "");
    // Always checked: a failing run writes this file either itself or through its replay.
    const std::string windowProblem = twe_tools::replacedFileProblem(windowFile);
    if (!windowProblem.empty()) {
        std::fprintf(stderr, "twe_regress: cannot write %s: %s\n", windowFile.c_str(),
                     windowProblem.c_str());
        return 1;
    }

    std::optional<twe_regress::WaveformWindow> window;
    if (options.chosenWindow()) window.emplace(windowFile, options.traceFormat, options.window());
    twe_regress::Regression::TickObserver afterEveryTick;
    // The observer is installed only when a window or the tag flip needs it.
    if (window || options.flipCacheTagTick != UINT64_MAX) {
        afterEveryTick = [&](VTWE& model, uint64_t tick) {
            if (window) window->sample(model, tick);
            if (VL_UNLIKELY(tick == options.flipCacheTagTick))
                model.TWE.VA48_CAM.MEMORY[0][2] ^= 0x80;  // a tag bit
        };
    }
    // Progress goes only to a terminal, so redirected logs do not fill with carriage-return lines.
    const bool showProgress = isatty(STDERR_FILENO);
    twe_regress::Regression run{options.seed, afterEveryTick};
    run.driveEndCommandFrom(options.endCommandTick);
    std::function<void(uint64_t)> progress;
    if (showProgress)
        progress = [&](uint64_t tick) {
            std::fprintf(
                stderr, "\r  tick %" PRIu64 " of %" PRIu64 " (%.0f%%), %" PRIu64 " translations",
                tick, options.ticks, 100.0 * tick / options.ticks, run.engine().translations);
        };
    const auto failure = run.run(options.ticks, progress);
    // Returns to the start of the line and clears it, so the progress text does not run into the
    // results.
    if (showProgress) std::fputs("\r\033[K", stderr);
    if (failure) std::printf("%s\n", failure->describe().c_str());
    // Taken before finishThroughTheDesign, so the summary can tell the traffic's ticks from the
    // ticks of the end command.
    const uint64_t ticksRun = run.ticks();
    if (!failure && options.finish) run.finishThroughTheDesign();
    run.model().closeTrace();  // a waveform that lost its last writes fails the run too

    // True when no coverage file was asked for.
    const bool coverageWritten =
        !options.writeCoverage
        || twe_tools::writeCoverageOrReport("twe_regress", options.coverageFile, twe::kPointCount);
    // A passing run's window is complete; a failing run goes on for a few ticks of its
    // window after the summary, or is replayed for one.
    std::string waveform;  // the line that says where the window is
    // A passing run's window is complete now; a failing run's window waits until after the
    // summary.
    if (window && !failure) waveform = finishWindow(*window);
    // A failing run has already failed, so its window decides nothing here; a passing run with a
    // window also needs the window's line, which is empty when finishWindow could not write it.
    const bool windowWritten = failure || !window || !waveform.empty();
    const bool passed = !failure && !Verilated::gotError() && coverageWritten && windowWritten;
    printSummary(options, run, ticksRun, failure, passed);
    std::optional<twe_regress::RunCommand> repeatFailure;
    // A failure inside the chosen window goes on unchecked for up to 20 ticks, but not past the
    // window's end: a failure at 700 with a window of 1 to 710 continues to 710.
    if (failure && window) {
        const uint64_t after = failure->tick + kTicksAfterFailure;
        if (!failure->endedEarly) run.continueUnchecked(std::min(after, options.window().last));
        waveform = finishWindow(*window);
        // The reproduce command names the same window the user chose.
        repeatFailure = repeat.with(windowArgs(options.window()));
    } else if (failure) {
        // Without a window, the reproduce command carries the failure's window: a failure at 5000
        // gives --trace-from 4000 --trace-to 5020.
        repeatFailure = repeat.with(windowArgs(failureWindow(options, *failure)));
        // A run stopped by an error of its own (an output it could not write) is not the
        // design's failure.
        if (!Verilated::gotError())
            waveform = replayForWaveform(*repeatFailure, failure->describe());
    }
    if (!waveform.empty()) std::printf("%s\n", waveform.c_str());
    if (repeatFailure) std::printf("reproduce: %s\n", repeatFailure->text().c_str());
    // A failed write to standard output also makes the exit status 1, even after a passing run.
    const bool outputWritten = twe_tools::standardOutputWritten("twe_regress");
    return passed && outputWritten ? 0 : 1;
}
