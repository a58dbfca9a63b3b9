#include "waveform_window.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "VTWE.h"
#include "output_files.h"
#include "trace/trace_file.h"
#include "verilated_fst_c.h"
#include "verilated_vcd_c.h"

namespace twe_regress {

namespace {

// An errno that a failed write leaves: a full disk or quota, a file-size limit, a device
// error.
bool isWriteError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
}

// What an FST file holds, read back through the FST library's reader.
struct FstContents {
    uint64_t firstChange = UINT64_MAX;
    uint64_t lastChange = 0;
    uint64_t valuesAtFirstTick = 0;
    uint64_t firstTick = 0;
};

void countChange(void* user, uint64_t time, fstHandle, const unsigned char*) {
    FstContents& contents = *static_cast<FstContents*>(user);
    if (time < contents.firstChange) contents.firstChange = time;
    if (time > contents.lastChange) contents.lastChange = time;
    if (time == contents.firstTick) ++contents.valuesAtFirstTick;
}

// The FST writer does not report failed writes: a file is whole when it reads back with a
// value of every signal at the first tick and the changes of the last (the clock changes
// at every tick).
bool fstFileIsWhole(const std::string& path, TickRange ticks) {
    void* const reader = fstReaderOpen(path.c_str());
    if (!reader) return false;
    FstContents contents;
    contents.firstTick = ticks.first;
    fstReaderSetFacProcessMaskAll(reader);
    const bool read = fstReaderIterBlocks(reader, &countChange, &contents, nullptr) != 0;
    const bool whole = read && fstReaderGetStartTime(reader) == ticks.first
                       && fstReaderGetEndTime(reader) == ticks.last
                       && contents.firstChange == ticks.first && contents.lastChange == ticks.last
                       && contents.valuesAtFirstTick >= fstReaderGetMaxHandle(reader);
    fstReaderClose(reader);
    return whole;
}

}  // namespace

const char* formatName(WaveformFormat format) {
    return format == WaveformFormat::Fst ? "fst" : "vcd";
}

std::optional<WaveformFormat> formatNamed(const std::string& name) {
    if (name == "fst") return WaveformFormat::Fst;
    if (name == "vcd") return WaveformFormat::Vcd;
    return std::nullopt;
}

//======================================================================
// The writers

class WaveformWindow::Writer {
public:
    virtual ~Writer() = default;
    // false with errno set when the file cannot be created
    virtual bool open(const std::string& path) = 0;
    virtual void dump(uint64_t tick) = 0;
    // Closes the file; "" or why it is not whole.
    virtual std::string close(const std::string& path, TickRange ticks) = 0;
};

// The runtime's VCD writer, on the model's file that remembers a failed write instead of
// stopping the process.
class WaveformWindow::VcdWriter final : public Writer {
public:
    explicit VcdWriter(VTWE& model) { model.trace(&m_vcd, 99); }

    bool open(const std::string& path) override {
        m_vcd.open(path.c_str());
        return m_vcd.isOpen();
    }
    void dump(uint64_t tick) override { m_vcd.dump(tick); }
    std::string close(const std::string&, TickRange) override {
        m_vcd.close();
        return m_file.failed() ? std::strerror(m_file.error()) : "";
    }

private:
    twe::TraceFile m_file;
    VerilatedVcdC m_vcd{&m_file};
};

// The runtime's FST writer. It writes through its own files and reports no failed write;
// the file is read back instead.
class WaveformWindow::FstWriter final : public Writer {
public:
    explicit FstWriter(VTWE& model) { model.trace(&m_fst, 99); }

    bool open(const std::string& path) override {
        errno = 0;
        m_fst.open(path.c_str());
        if (!m_fst.isOpen() && errno == 0) errno = EIO;
        return m_fst.isOpen();
    }
    void dump(uint64_t tick) override { m_fst.dump(tick); }
    std::string close(const std::string& path, TickRange ticks) override {
        errno = 0;
        m_fst.close();
        const int error = errno;
        if (fstFileIsWhole(path, ticks)) return "";
        return isWriteError(error) ? std::strerror(error)
                                   : "the file written does not read back whole";
    }

private:
    VerilatedFstC m_fst;
};

//======================================================================
// The window

WaveformWindow::WaveformWindow(std::string path, WaveformFormat format, TickRange ticks)
    : m_path{std::move(path)}
    , m_format{format}
    , m_ticks{ticks} {}

WaveformWindow::~WaveformWindow() {
    if (m_completed || m_tempPath.empty()) return;
    m_writer.reset();
    ::unlink(m_tempPath.c_str());
}

void WaveformWindow::record(VTWE& model, uint64_t tick) {
    if (m_completed) return;
    if (!m_writer) open(model);
    if (m_completed) return;  // it could not be opened
    m_writer->dump(tick);
    m_lastSampled = tick;
    if (tick == m_ticks.last) complete();
}

void WaveformWindow::open(VTWE& model) {
    if (m_format == WaveformFormat::Fst) {
        m_writer = std::make_unique<FstWriter>(model);
    } else {
        m_writer = std::make_unique<VcdWriter>(model);
    }
    m_tempPath = twe_tools::createFileBeside(m_path);
    if (m_tempPath.empty() || !m_writer->open(m_tempPath)) {
        m_problem = std::strerror(errno);
        m_completed = true;
        if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

void WaveformWindow::complete() {
    m_completed = true;
    m_problem = m_writer->close(m_tempPath, written());
    if (m_problem.empty() && std::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        m_problem = std::strerror(errno);
    if (!m_problem.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

std::string WaveformWindow::finish() {
    if (!m_writer) {
        return "the run ended before the window's first tick, " + std::to_string(m_ticks.first);
    }
    if (!m_completed) complete();
    return m_problem;
}

}  // namespace twe_regress
