#include "trace_writer.h"

#include <windows.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace recording {
namespace {

// The open trace file and the KORVANE_TRACE value it was opened for.
struct TraceFile {
    std::mutex lock;
    bool opened = false;
    bool wasSet = false;
    std::string forValue;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

TraceFile &traceFile() {
    static TraceFile file;
    return file;
}

// Reads an environment variable; set is false when it does not exist at all,
// which GetEnvironmentVariableA tells apart from an empty value only through
// the last error.
std::string readVariable(const char *name, bool &set) {
    std::string value(256, '\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            set = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
            return std::string();
        }
        if (n < value.size()) {
            set = true;
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

void appendToTrace(const std::string &line, bool set, const std::string &value) {
    TraceFile &file = traceFile();
    std::lock_guard<std::mutex> guard(file.lock);
    const char *path = set ? value.c_str() : "korvane-trace.txt";
    // A test may delete the file between calls and expect a fresh one under the
    // same name; the open handle would go on writing to the deleted file.
    if (!file.opened || file.wasSet != set || file.forValue != value ||
        GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        if (file.handle != INVALID_HANDLE_VALUE)
            CloseHandle(file.handle);
        // Append access keeps lines of both libraries in call order in one file.
        file.handle = CreateFileA(path, FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        file.opened = true;
        file.wasSet = set;
        file.forValue = value;
    }
    if (file.handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file.handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

std::string quoteString(const char *value) {
    if (!value)
        return "null";
    std::string out = "\"";
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(value); *c; ++c) {
        if (*c == '\\' || *c == '"') {
            out += '\\';
            out += static_cast<char>(*c);
        } else if (*c < 0x20 || *c > 0x7e) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", *c);
            out += hex;
        } else {
            out += static_cast<char>(*c);
        }
    }
    out += '"';
    return out;
}

std::string formatFloat(float value) {
    // to_chars, unlike this runtime's printf, writes inf and nan portably.
    char buffer[32];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

bool switchOn(const char *variable) {
    bool set = false;
    std::string value = readVariable(variable, set);
    return set && !value.empty() && value != "0";
}

TraceLine::TraceLine(const char *name) {
    target_ = readVariable("KORVANE_TRACE", targetSet_);
    enabled_ = !targetSet_ || !target_.empty();
    if (!enabled_)
        return;  // nothing to format
    text_ = name;
    text_ += '(';
}

void TraceLine::separate() {
    if (!firstArg_)
        text_ += ", ";
    firstArg_ = false;
}

TraceLine &TraceLine::i(int32_t value) {
    if (!enabled_)
        return *this;
    separate();
    text_ += std::to_string(value);
    return *this;
}

TraceLine &TraceLine::u(uint32_t value) {
    if (!enabled_)
        return *this;
    separate();
    text_ += std::to_string(value);
    return *this;
}

TraceLine &TraceLine::f(float value) {
    if (!enabled_)
        return *this;
    separate();
    text_ += formatFloat(value);
    return *this;
}

TraceLine &TraceLine::b(bool value) {
    // A caller that passes something other than 0 or 1 in the byte shows up as such.
    if (!enabled_)
        return *this;
    unsigned char byte;
    std::memcpy(&byte, &value, 1);
    separate();
    text_ += std::to_string(byte);
    return *this;
}

TraceLine &TraceLine::s(const char *value) {
    if (!enabled_)
        return *this;
    separate();
    text_ += quoteString(value);
    return *this;
}

TraceLine &TraceLine::p(const void *value) {
    if (!enabled_)
        return *this;
    separate();
    text_ += value ? "ptr" : "null";
    return *this;
}

void TraceLine::finish() {
    if (!enabled_)
        return;
    text_ += '\n';
    appendToTrace(text_, targetSet_, target_);
}

void TraceLine::done() {
    text_ += ')';
    finish();
}

bool TraceLine::ret(bool value) {
    text_ += value ? ") = 1" : ") = 0";
    finish();
    return value;
}

int32_t TraceLine::ret(int32_t value) {
    text_ += ") = " + std::to_string(value);
    finish();
    return value;
}

uint32_t TraceLine::ret(uint32_t value) {
    text_ += ") = " + std::to_string(value);
    finish();
    return value;
}

float TraceLine::ret(float value) {
    text_ += ") = " + formatFloat(value);
    finish();
    return value;
}

const char *TraceLine::ret(const char *value) {
    if (!enabled_)
        return value;
    text_ += ") = " + quoteString(value);
    finish();
    return value;
}

const void *TraceLine::ret(const void *value) {
    if (!enabled_)
        return value;
    text_ += value ? ") = ptr" : ") = null";
    finish();
    return value;
}

}  // namespace recording
