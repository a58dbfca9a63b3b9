// The file the model's waveform writer writes to.
//
// It opens and writes as the runtime's own VCD file does, with one difference: a write
// that fails (a full disk, a file-size limit) is remembered and everything after it is
// dropped. The runtime's writer would instead stop with a fatal error from inside its own
// lock, where the error routine's flush waits for that lock forever. The model looks at
// failed() after each sample and when it closes the file, and ends the run with an error.

#ifndef TWE_TRACE_FILE_H_
#define TWE_TRACE_FILE_H_

#include <string>

#include "verilated_vcd_c.h"

namespace twe {

class TraceFile final : public VerilatedVcdFile {
public:
    TraceFile() = default;
    ~TraceFile() override;
    VL_UNCOPYABLE(TraceFile);

    bool open(const std::string& name) override;
    void close() override;
    // All of `len` counts as written once the file has failed, so that the writer moves on.
    ssize_t write(const char* bufp, ssize_t len) override;

    const std::string& name() const { return m_name; }
    bool failed() const { return m_error != 0; }
    int error() const { return m_error; }  // errno of the first failed write or close

private:
    std::string m_name;
    int m_fd = -1;
    int m_error = 0;
};

}  // namespace twe

#endif  // TWE_TRACE_FILE_H_
