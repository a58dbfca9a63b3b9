// The waveform of a window of a regression run: ticks `first` to `last`, every traced name
// of the model, in FST or VCD, through the runtime's own writers.
//
// The writer opens its file at the window's first tick, so that the file starts with the
// full values there, and samples every tick up to the last. The file is written under a
// temporary name beside its path and takes the path only once it is closed and found
// whole: a write that fails leaves whatever was at the path before.

#ifndef TWE_REGRESS_WAVEFORM_WINDOW_H_
#define TWE_REGRESS_WAVEFORM_WINDOW_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "verilatedos.h"

class VTWE;

namespace twe_regress {

enum class WaveformFormat { Fst, Vcd };

// "fst" or "vcd", also the file name's extension.
const char* formatName(WaveformFormat format);
// The format called `name`, if there is one.
std::optional<WaveformFormat> formatNamed(const std::string& name);

struct TickRange {
    uint64_t first;
    uint64_t last;
};

class WaveformWindow {
public:
    WaveformWindow(std::string path, WaveformFormat format, TickRange ticks);
    ~WaveformWindow();
    WaveformWindow(const WaveformWindow&) = delete;
    WaveformWindow& operator=(const WaveformWindow&) = delete;

    // After the evaluation of `tick`; the model must be the same at every call. Only the
    // window's ticks write anything.
    void sample(VTWE& model, uint64_t tick) {
        if (VL_UNLIKELY(tick - m_ticks.first <= m_ticks.last - m_ticks.first)) record(model, tick);
    }

    // Completes a file the run ended inside the window (or that its last tick completed);
    // "" once the waveform is at its path, or why it is not: the run ended before the
    // window, or the file could not be written.
    std::string finish();

    const std::string& path() const { return m_path; }
    // The ticks the file holds, once finish() has put it in place.
    TickRange written() const { return {m_ticks.first, m_lastSampled}; }

private:
    class Writer;
    class FstWriter;
    class VcdWriter;

    void record(VTWE& model, uint64_t tick);
    void open(VTWE& model);
    // Closes the writer and moves a whole file to its path.
    void complete();

    const std::string m_path;
    const WaveformFormat m_format;
    const TickRange m_ticks;
    std::unique_ptr<Writer> m_writer;
    std::string m_tempPath;  // the file being written
    uint64_t m_lastSampled = 0;
    bool m_completed = false;
    std::string m_problem;  // why the file is not at its path
};

}  // namespace twe_regress

#endif  // TWE_REGRESS_WAVEFORM_WINDOW_H_
