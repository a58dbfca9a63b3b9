// Waveform control of the TWE model, the file its writer writes to, the declaration of
// every traced name, and the full sample.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "VTWE.h"
#include "VTWE__Syms.h"
#include "trace_file.h"
#include "trace_callbacks.h"
#include "verilated_vcd_c.h"

// How the VCD writer declares names.
template <>
struct twe::TraceNames<VerilatedVcd> {
    static void bit(VerilatedVcd* tracep, uint32_t code, const char* name, bool array, int index) {
        tracep->declBit(code, name, array, index);
    }
    static void bus(VerilatedVcd* tracep, uint32_t code, const char* name, bool array, int index,
                    int msb) {
        tracep->declBus(code, name, array, index, msb, 0);
    }
    static void quad(VerilatedVcd* tracep, uint32_t code, const char* name, bool array, int index,
                     int msb) {
        tracep->declQuad(code, name, array, index, msb, 0);
    }
    static void wide(VerilatedVcd* tracep, uint32_t code, const char* name, bool array, int index,
                     int msb) {
        tracep->declArray(code, name, array, index, msb, 0);
    }
};

namespace {

// A waveform that lost writes ends the run as the runtime's $stop does: an error message,
// and both the error and the finish flag set, so that the testbench's loop ends.
void reportLostWaveform(const twe::TraceFile& file) {
    VL_PRINTF("%%Error: VTWE__Trace__Slow.cpp:%d: Cannot write waveform file '%s': %s\n", __LINE__,
              file.name().c_str(), std::strerror(file.error()));
    Verilated::threadContextp()->gotError(true);
    Verilated::threadContextp()->gotFinish(true);
}

// Writes what the writer holds, closes the file and reports a file that lost writes.
void closeDumper(VTWE__Syms* symsp) VL_REQUIRES(symsp->dumper_mutex) {
    symsp->dumping = false;
    delete symsp->dumper;
    symsp->dumper = nullptr;
    if (VL_UNLIKELY(symsp->dumper_file->failed())) reportLostWaveform(*symsp->dumper_file);
    delete symsp->dumper_file;
    symsp->dumper_file = nullptr;
}

}  // namespace

//======================================================================
// The writer's file

namespace twe {

TraceFile::~TraceFile() { close(); }

bool TraceFile::open(const std::string& name) {
    m_name = name;
    m_error = 0;
    m_fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_LARGEFILE | O_NONBLOCK | O_CLOEXEC,
                  0666);
    return m_fd >= 0;
}

void TraceFile::close() {
    if (m_fd < 0) return;
    if (::close(m_fd) != 0 && !m_error) m_error = errno;
    m_fd = -1;
}

ssize_t TraceFile::write(const char* bufp, ssize_t len) {
    if (VL_UNLIKELY(m_error)) return len;
    const ssize_t written = ::write(m_fd, bufp, len);
    // The writer retries after EAGAIN and EINTR itself.
    if (VL_LIKELY(written >= 0) || errno == EAGAIN || errno == EINTR) return written;
    m_error = errno;
    return len;
}

}  // namespace twe

//======================================================================
// Control: the design's $dumpfile/$dumpvars, one sample per step, close

void VTWE::_traceDumpOpen() {
    const VerilatedLockGuard lock{syms->dumper_mutex};
    if (syms->dumper) return;  // both initial blocks ask; the first opens
    syms->dumper_file = new twe::TraceFile;
    syms->dumper = new VerilatedVcdC{syms->dumper_file};
    trace(syms->dumper, 0, 0);
    const std::string filename = Verilated::threadContextp()->dumpfileCheck();
    errno = 0;
    syms->dumper->open(filename.c_str());
    // The writer leaves a file it cannot create closed without a word; a run asked to
    // trace must not carry on as if it did.
    if (VL_UNLIKELY(!syms->dumper->isOpen())) {
        const std::string msg = "Cannot open waveform file '" + filename + "'"
                                + (errno ? std::string{": "} + std::strerror(errno) : "");
        VL_FATAL_MT("VTWE__Trace__Slow.cpp", __LINE__, "", msg.c_str());
    }
    syms->dumping = true;
}

void VTWE::_traceDump() {
    const VerilatedLockGuard lock{syms->dumper_mutex};
    syms->dumper->dump(vl_time_stamp64());
    if (VL_UNLIKELY(syms->dumper_file->failed())) closeDumper(syms);
}

void VTWE::_traceDumpClose() {
    const VerilatedLockGuard lock{syms->dumper_mutex};
    closeDumper(syms);
}

void VTWE::closeTrace() {
    if (syms->dumping) _traceDumpClose();
}

// Levels and options are not used: every signal is traced.
void VTWE::trace(VerilatedVcdC* tfp, int, int) { traceRegister(syms, tfp->spTrace()); }

// The callbacks of the VCD writer that this unit holds.
TWE_TRACE_DECLARATION_CALLBACKS(VerilatedVcd)
