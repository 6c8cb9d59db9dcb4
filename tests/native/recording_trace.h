// In-process tests against the recording engine: each RecordingTrace points
// the libraries at a fresh trace file and reads back what they were called with.
#pragma once

#include "trace_reader.h"

#include <windows.h>

#include <atomic>
#include <cctype>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

class RecordingTrace {
public:
    RecordingTrace() { start(); }
    ~RecordingTrace() {
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        DeleteFileA(path_.c_str());
    }
    RecordingTrace(const RecordingTrace &) = delete;
    RecordingTrace &operator=(const RecordingTrace &) = delete;

    std::vector<trace::Call> calls() const { return trace::readFile(path_); }
    // Forgets what was recorded so far: the next calls() holds only what
    // follows. A new file, since the libraries keep the old one open.
    void clear() {
        const std::string old = path_;
        start();
        DeleteFileA(old.c_str());
    }

private:
    void start() {
        static std::atomic<int> serial{0};
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path_ = std::string(dir) + "quillon-native-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(serial++) + ".trace";
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA("KORVANE_TRACE", path_.c_str());
    }

    std::string path_;
};

// Sets an environment switch of the recording libraries for one scope.
class RecordingSwitch {
public:
    explicit RecordingSwitch(const char *name) : name_(name) { SetEnvironmentVariableA(name, "1"); }
    ~RecordingSwitch() { SetEnvironmentVariableA(name_, nullptr); }

private:
    const char *name_;
};

inline std::vector<float> floatArgs(const trace::Call &call) {
    std::vector<float> out;
    for (const trace::Value &v : call.args)
        out.push_back(v.asFloat());
    return out;
}

// Compares calls with expected trace lines in which `$name` stands for a
// handle: bound to the number found at its first use, compared after that.
// So the expectations hold whatever handles the engine happens to give.
// Returns an empty string on a match, else a report of the first difference.
inline std::string matchLines(const std::vector<trace::Call> &calls, size_t first,
                              const std::vector<std::string> &expected,
                              std::map<std::string, std::string> &bound) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (first + i >= calls.size())
            return "missing call " + std::to_string(first + i) + ": expected " + expected[i];
        const std::string &want = expected[i];
        const std::string &got = calls[first + i].line;
        size_t w = 0, g = 0;
        bool ok = true;
        while (ok && w < want.size()) {
            if (want[w] == '$') {
                size_t end = w + 1;
                while (end < want.size() &&
                       (std::isalnum(static_cast<unsigned char>(want[end])) || want[end] == '_'))
                    ++end;
                const std::string name = want.substr(w, end - w);
                size_t gend = g;
                while (gend < got.size() && std::isdigit(static_cast<unsigned char>(got[gend])))
                    ++gend;
                const std::string number = got.substr(g, gend - g);
                auto it = bound.find(name);
                if (number.empty() || (it != bound.end() && it->second != number))
                    ok = false;
                bound.emplace(name, number);
                w = end;
                g = gend;
            } else {
                ok = g < got.size() && got[g] == want[w];
                ++w;
                ++g;
            }
        }
        if (!ok || g != got.size())
            return "call " + std::to_string(first + i) + ":\n  expected " + want + "\n  actual   " +
                   got;
    }
    return std::string();
}
