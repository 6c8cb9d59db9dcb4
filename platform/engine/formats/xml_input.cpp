/*
 * Loads XML text into a rapidxml tree and offers the helpers that the format parsers use to read
 * and write values. XmlInput::parse checks size, NUL bytes, nesting and character references on
 * the raw bytes, and only then lets rapidxml work on a private copy. Nodes point into that copy,
 * so they are good only while the XmlInput lives and is not parsed again. The read helpers treat
 * an absent attribute as success and leave the output as it was, which lets callers preset
 * defaults.
 */
#include "xml_input.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>

namespace kv::formats::detail {

namespace {

// The length is compared first, so a match near the end never reads beyond it.
bool startsWith(const char *p, const char *end, std::string_view s) {
    return static_cast<size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// Leaves out the surrogates D800 to DFFF, FFFE and FFFF, and the control characters other than
// tab, line feed and carriage return.
bool isXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// At "&#": whether a whole character reference follows and names a character
// XML allows. rapidxml would decode "&#;" as NUL, read letters as decimal
// digits and let a long number wrap around, so it never sees one that fails.
bool characterReferenceOk(const char *p, const char *end) {
    p += 2;
    // Only a small x marks hexadecimal, as XML has it; in "&#X41;" the X fails as a digit.
    const bool hex = p < end && *p == 'x';
    if (hex)
        ++p;
    uint32_t code = 0;
    int digits = 0;
    for (; p < end && *p != ';'; ++p, ++digits) {
        int d;
        if (*p >= '0' && *p <= '9') {
            d = *p - '0';
        } else if (hex && *p >= 'a' && *p <= 'f') {
            d = *p - 'a' + 10;
        } else if (hex && *p >= 'A' && *p <= 'F') {
            d = *p - 'A' + 10;
        } else {
            return false;
        }
        code = code * (hex ? 16 : 10) + uint32_t(d);
        // Checked after each digit, so code is at most 0x10FFFF before the next multiplication and
        // cannot overflow 32 bits. "&#x41;" goes 4, then 4 * 16 + 1 = 65.
        if (code > 0x10FFFF)
            return false;
    }
    // Fails if the text ended before the semicolon, if there were no digits, or if the number is
    // not allowed, such as 0.
    return p < end && digits > 0 && isXmlChar(code);
}

// An upper bound of the element nesting depth, and every character reference
// sound. Comments, CDATA, processing instructions and declarations are skipped
// so their text cannot count towards the depth.
bool markupWithin(const char *p, const char *end, int maxDepth) {
    int depth = 0;
    while (p < end) {
        if (*p != '<') {
            if (startsWith(p, end, "&#") && !characterReferenceOk(p, end))
                return false;
            ++p;
            continue;
        }
        if (startsWith(p, end, "<!--")) {
            const char *q = p + 4;
            while (q < end && !startsWith(q, end, "-->"))
                ++q;
            // An unterminated comment takes the scan to the end without an error here; rapidxml
            // then rejects it.
            p = q < end ? q + 3 : end;
        } else if (startsWith(p, end, "<![CDATA[")) {
            const char *q = p + 9;
            while (q < end && !startsWith(q, end, "]]>"))
                ++q;
            p = q < end ? q + 3 : end;
        } else if (startsWith(p, end, "</")) {
            // Stray end tags must not push the depth below zero, or they would buy room for deeper
            // nesting later.
            if (depth > 0)
                --depth;
            p += 2;
        } else if (startsWith(p, end, "<?") || startsWith(p, end, "<!")) {
            p += 2;
        } else {
            ++depth;
            // Tested before it is known whether the tag closes itself, so with maxDepth 2 the c in
            // <a><b><c/></b></a> is already too deep.
            if (depth > maxDepth)
                return false;
            // Find the end of the tag; a self-closing tag does not nest.
            const char *q = p + 1;
            // Holds the open quote character, so that a '>' inside a value, as in a="x>y", does
            // not end the tag. The other kind of quote is plain text meanwhile.
            char quote = 0;
            while (q < end) {
                if (startsWith(q, end, "&#") && !characterReferenceOk(q, end))
                    return false;
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
                ++q;
            }
            // A tag that closes itself gives back the level it took above.
            if (q < end && q > p + 1 && q[-1] == '/')
                --depth;
            p = q < end ? q + 1 : end;
        }
    }
    return true;
}

// Gives an empty view when there is nothing but white space.
std::string_view trim(std::string_view s) {
    const char *ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool toFloat(std::string_view s, float &out) {
    s = trim(s);
    if (s.empty())
        return false;
    float v = 0;
    // from_chars ignores the locale, so the decimal sign is always a point. The whole text must be
    // used up, which refuses "1.5x"; "inf" and "nan" do parse and are stopped by isfinite. out is
    // written only on success.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string_view valueOf(const rapidxml::xml_attribute<char> *a) {
    return std::string_view(a->value(), a->value_size());
}

}  // namespace

// The cheap tests come first, and nothing is copied until the text has passed them all. After a
// failure the tree must not be used.
bool XmlInput::parse(const uint8_t *data, size_t size, int maxDepth, FormatError &error) {
    if (!data || size == 0) {
        error = FormatError::Empty;
        return false;
    }
    if (size > kMaxXmlBytes) {
        error = FormatError::TooLarge;
        return false;
    }
    // A NUL would end rapidxml's view of the text early and hide the rest.
    if (std::memchr(data, 0, size)) {
        error = FormatError::MalformedXml;
        return false;
    }
    const char *begin = reinterpret_cast<const char *>(data);
    if (!markupWithin(begin, begin + size, maxDepth)) {
        error = FormatError::MalformedXml;
        return false;
    }
    try {
        // rapidxml parses in place: it writes into the buffer and needs a NUL at the end. The
        // caller's data is const and carries no NUL, hence the copy.
        text_.assign(begin, begin + size);
        text_.push_back('\0');
        doc_.clear();
        doc_.parse<rapidxml::parse_default>(text_.data());
    } catch (const std::exception &) {
        // Covers rapidxml's parse_error and a failed allocation alike.
        error = FormatError::MalformedXml;
        return false;
    }
    return true;
}

XmlNode *XmlInput::root(std::string_view name, FormatError &error) const {
    return root({name}, error);
}

// Finds the single top element and accepts it if its name is in the list. Two top elements give
// MalformedXml; none, or one with another name, gives MissingElement.
XmlNode *XmlInput::root(std::initializer_list<std::string_view> names, FormatError &error) const {
    XmlNode *found = nullptr;
    // The walk goes on after the first element because rapidxml itself accepts several at the top.
    for (XmlNode *n = doc_.first_node(); n; n = n->next_sibling()) {
        if (n->type() != rapidxml::node_element)
            continue;
        if (found) {
            error = FormatError::MalformedXml;
            return nullptr;
        }
        found = n;
    }
    if (found)
        for (std::string_view name : names)
            if (nameOf(found) == name)
                return found;
    error = FormatError::MissingElement;
    return nullptr;
}

std::string_view nameOf(const XmlNode *node) {
    return std::string_view(node->name(), node->name_size());
}

bool hasAttribute(const XmlNode *node, const char *attr) {
    return node->first_attribute(attr) != nullptr;
}

// Always returns true, so the result does not tell whether the attribute was there; callers that
// need it ask hasAttribute first.
bool readString(const XmlNode *node, const char *attr, std::string &out) {
    if (const auto *a = node->first_attribute(attr))
        out.assign(valueOf(a));
    return true;
}

bool readName(const XmlNode *node, const char *attr, std::string &out, FormatError &error) {
    const auto *a = node->first_attribute(attr);
    if (!a)
        return true;
    // The value is not trimmed, unlike numbers and booleans, so spaces around a name are part of
    // what is checked.
    if (!isPlainName(valueOf(a))) {
        error = FormatError::BadValue;
        return false;
    }
    out.assign(valueOf(a));
    return true;
}

bool readFloat(const XmlNode *node, const char *attr, float &out, FormatError &error) {
    const auto *a = node->first_attribute(attr);
    if (!a)
        return true;
    if (!toFloat(valueOf(a), out)) {
        error = FormatError::BadValue;
        return false;
    }
    return true;
}

bool readUint(const XmlNode *node, const char *attr, uint32_t &out, FormatError &error) {
    const auto *a = node->first_attribute(attr);
    if (!a)
        return true;
    const std::string_view s = trim(valueOf(a));
    uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars takes no minus sign for an unsigned type and reports 4294967296 as out of range.
    // "0x10" stops at the x and fails because text is left over.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) {
        error = FormatError::BadValue;
        return false;
    }
    out = v;
    return true;
}

bool readBool(const XmlNode *node, const char *attr, bool &out, FormatError &error) {
    const auto *a = node->first_attribute(attr);
    if (!a)
        return true;
    const std::string_view s = trim(valueOf(a));
    // Case matters: "True" is a BadValue.
    if (s == "true" || s == "1") {
        out = true;
    } else if (s == "false" || s == "0") {
        out = false;
    } else {
        error = FormatError::BadValue;
        return false;
    }
    return true;
}

// Succeeds only with exactly count numbers separated by white space; "0,0,0,1" is one token and
// fails. After a failure, out may already hold the first few numbers.
bool parseFloatList(std::string_view text, float *out, size_t count) {
    size_t n = 0;
    size_t pos = 0;
    const char *ws = " \t\r\n";
    while (true) {
        const size_t b = text.find_first_not_of(ws, pos);
        if (b == std::string_view::npos)
            break;
        size_t e = text.find_first_of(ws, b);
        if (e == std::string_view::npos)
            e = text.size();
        // The count is tested before out[n] is touched, so an extra number is refused and never
        // written past the array.
        if (n == count || !toFloat(text.substr(b, e - b), out[n]))
            return false;
        ++n;
        pos = e;
    }
    return n == count;
}

// Joins the text and CDATA pieces in order, so a source split over several CDATA sections comes
// back whole. Child elements are passed over.
std::string elementText(const XmlNode *node) {
    std::string text;
    for (const XmlNode *c = node->first_node(); c; c = c->next_sibling()) {
        if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata)
            text.append(c->value(), c->value_size());
    }
    return text;
}

// Goes through the input once, so the ampersands it adds are not escaped again: a&b becomes
// a&amp;b. Bytes of multi-byte UTF-8 characters pass unchanged.
std::string escapeAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string formatFloat(float value) {
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float,
    // such as 0.1 for 0.1f. It writes no NUL, so the string is built from the returned end.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc())
        return "0";
    return std::string(buf, ptr);
}

}  // namespace kv::formats::detail
