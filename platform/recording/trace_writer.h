// Appends one line per engine call to the trace file of the recording build.
//
// The file is named by the environment variable KORVANE_TRACE, read at every
// call so that a test can switch files while the library stays loaded: unset
// means korvane-trace.txt in the current directory, set but empty means no
// trace at all. Each line goes out with a single write, so a process that is
// killed still leaves every call it made before.
#ifndef KORVANE_RECORDING_TRACE_WRITER_H
#define KORVANE_RECORDING_TRACE_WRITER_H

#include <cstdint>
#include <string>

namespace recording {

// One line, `name(arg, arg, ...)` and ` = result` when there is one.
class TraceLine {
public:
    explicit TraceLine(const char *name);

    TraceLine &i(int32_t value);      // signed decimal
    TraceLine &u(uint32_t value);     // unsigned decimal
    TraceLine &f(float value);        // %.9g: reads back as the same 32-bit value
    TraceLine &b(bool value);         // the argument's byte: 0 or 1 from a correct caller
    TraceLine &s(const char *value);  // quoted and escaped, or null
    TraceLine &p(const void *value);  // ptr or null

    void done();  // a function without a result
    bool ret(bool value);
    int32_t ret(int32_t value);
    uint32_t ret(uint32_t value);
    float ret(float value);
    const char *ret(const char *value);
    const void *ret(const void *value);

private:
    void separate();
    void finish();

    std::string text_;
    std::string target_;  // KORVANE_TRACE as read when the call began
    bool targetSet_ = false;
    bool enabled_ = false;
    bool firstArg_ = true;
};

// The text that TraceLine writes for a string, exposed for tests.
std::string quoteString(const char *value);
std::string formatFloat(float value);

// True when the environment variable is set to anything but "" or "0".
bool switchOn(const char *variable);

}  // namespace recording

#endif
