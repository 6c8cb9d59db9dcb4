// Reads the trace of the recording engine libraries: one call per line,
// `name(arg, ...)` with ` = result` when the function has one.
//
//   auto trace = trace::readFile("korvane-trace.txt");
//   auto calls = trace::named(trace, "setNodeTransform");
//   EXPECT_EQ(calls[0].arg(1).asFloat(), 2.0f);
//
// Header-only so that any test links it without a library.
#ifndef QUILLON_TESTS_TRACE_READER_H
#define QUILLON_TESTS_TRACE_READER_H

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

// One argument or result as it stands in the trace.
struct Value {
    enum class Kind { Number, String, Null, Pointer };
    Kind kind = Kind::Number;
    std::string text;  // a number's digits, or a string's unescaped bytes

    bool isNull() const { return kind == Kind::Null; }
    bool isPointer() const { return kind == Kind::Pointer; }

    int64_t asInt() const {
        require(Kind::Number, "a number");
        int64_t v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            throw std::runtime_error("trace value is not an integer: " + text);
        return v;
    }
    // The exact 32-bit float that was passed: %.9g of a float reads back to it.
    float asFloat() const {
        require(Kind::Number, "a number");
        char *end = nullptr;
        errno = 0;
        float v = std::strtof(text.c_str(), &end);
        if (end != text.c_str() + text.size())
            throw std::runtime_error("trace value is not a float: " + text);
        return v;
    }
    bool asBool() const { return asInt() != 0; }
    const std::string &asString() const {
        require(Kind::String, "a string");
        return text;
    }

private:
    void require(Kind k, const char *what) const {
        if (kind != k)
            throw std::runtime_error(std::string("trace value is not ") + what);
    }
};

struct Call {
    std::string name;
    std::vector<Value> args;
    std::optional<Value> result;
    std::string line;  // as read, for messages

    const Value &arg(size_t i) const {
        if (i >= args.size())
            throw std::out_of_range("argument " + std::to_string(i) + " of " + line);
        return args[i];
    }
};

inline std::ostream &operator<<(std::ostream &os, const Call &c) {
    return os << c.line;
}

namespace detail {

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one value at s[pos]; leaves pos after it.
inline bool parseValue(std::string_view s, size_t &pos, Value &out) {
    if (pos >= s.size())
        return false;
    if (s[pos] == '"') {
        out.kind = Value::Kind::String;
        out.text.clear();
        for (++pos; pos < s.size(); ++pos) {
            char c = s[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            if (c != '\\') {
                out.text += c;
                continue;
            }
            if (++pos >= s.size())
                return false;
            c = s[pos];
            if (c == '\\' || c == '"') {
                out.text += c;
            } else if (c == 'x') {
                if (pos + 2 >= s.size())
                    return false;
                int hi = hexDigit(s[pos + 1]), lo = hexDigit(s[pos + 2]);
                if (hi < 0 || lo < 0)
                    return false;
                out.text += static_cast<char>(hi * 16 + lo);
                pos += 2;
            } else {
                return false;
            }
        }
        return false;  // no closing quote
    }
    size_t end = s.find_first_of(",)", pos);
    if (end == std::string_view::npos)
        end = s.size();
    std::string_view word = s.substr(pos, end - pos);
    while (!word.empty() && word.back() == ' ')
        word.remove_suffix(1);
    if (word.empty())
        return false;
    if (word == "null") {
        out.kind = Value::Kind::Null;
    } else if (word == "ptr") {
        out.kind = Value::Kind::Pointer;
    } else {
        if (word.find_first_not_of("0123456789+-.eEinfatyINFATY") != std::string_view::npos)
            return false;
        out.kind = Value::Kind::Number;
    }
    out.text.assign(word);
    pos = end;
    return true;
}

}  // namespace detail

// Parses one line (without its line end); nothing for a malformed line.
inline std::optional<Call> parseLine(std::string_view s) {
    if (!s.empty() && s.back() == '\r')
        s.remove_suffix(1);
    Call call;
    call.line.assign(s);
    size_t open = s.find('(');
    if (open == 0 || open == std::string_view::npos)
        return std::nullopt;
    call.name.assign(s.substr(0, open));
    size_t pos = open + 1;
    if (pos < s.size() && s[pos] == ')') {
        ++pos;
    } else {
        for (;;) {
            Value v;
            if (!detail::parseValue(s, pos, v))
                return std::nullopt;
            call.args.push_back(std::move(v));
            if (pos >= s.size())
                return std::nullopt;
            if (s[pos] == ')') {
                ++pos;
                break;
            }
            if (s.substr(pos, 2) != ", ")
                return std::nullopt;
            pos += 2;
        }
    }
    if (pos == s.size())
        return call;
    if (s.substr(pos, 3) != " = ")
        return std::nullopt;
    pos += 3;
    Value result;
    if (!detail::parseValue(s, pos, result) || pos != s.size())
        return std::nullopt;
    call.result = std::move(result);
    return call;
}

// Parses a whole trace; a malformed line throws, naming its number.
inline std::vector<Call> parse(std::string_view text) {
    std::vector<Call> calls;
    size_t lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (line.empty() || line == "\r")
            continue;
        auto call = parseLine(line);
        if (!call)
            throw std::runtime_error("malformed trace line " + std::to_string(lineNo) + ": " +
                                     std::string(line));
        calls.push_back(std::move(*call));
    }
    return calls;
}

// A missing file reads as an empty trace: no call was made.
inline std::vector<Call> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text);
}

inline std::vector<Call> named(const std::vector<Call> &calls, std::string_view name) {
    std::vector<Call> out;
    for (const Call &c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

inline std::vector<std::string> names(const std::vector<Call> &calls) {
    std::vector<std::string> out;
    for (const Call &c : calls)
        out.push_back(c.name);
    return out;
}

}  // namespace trace

#endif
