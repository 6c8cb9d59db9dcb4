// The XML side of the format library: a private zero-terminated copy parsed by
// rapidxml, with nesting depth checked before rapidxml (which recurses per
// level) sees the text, and checked attribute readers. Internal.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format_common.h"
#include "rapidxml.hpp"

namespace kv::formats::detail {

using XmlNode = rapidxml::xml_node<char>;

inline constexpr size_t kMaxXmlBytes = 16u << 20;

class XmlInput {
public:
    // Parses the text; on failure returns false with the error set.
    bool parse(const uint8_t *data, size_t size, int maxDepth, FormatError &error);
    // The single top element, checked against the expected name.
    XmlNode *root(std::string_view name, FormatError &error) const;
    // The single top element, which may bear any of the names.
    XmlNode *root(std::initializer_list<std::string_view> names, FormatError &error) const;

private:
    std::vector<char> text_;
    rapidxml::xml_document<char> doc_;
};

std::string_view nameOf(const XmlNode *node);

// Attribute readers: an absent attribute leaves the value and returns true;
// a present one that does not parse sets error and returns false.
bool readString(const XmlNode *node, const char *attr, std::string &out);
// A name (see isPlainName); one with a control character sets BadValue.
bool readName(const XmlNode *node, const char *attr, std::string &out, FormatError &error);
bool readFloat(const XmlNode *node, const char *attr, float &out, FormatError &error);
bool readUint(const XmlNode *node, const char *attr, uint32_t &out, FormatError &error);
bool readBool(const XmlNode *node, const char *attr, bool &out, FormatError &error);
bool hasAttribute(const XmlNode *node, const char *attr);

// Whitespace-separated finite floats, exactly count of them.
bool parseFloatList(std::string_view text, float *out, size_t count);

// The text and CDATA content of an element, concatenated.
std::string elementText(const XmlNode *node);

// Escapes text for an attribute value in double quotes.
std::string escapeAttribute(std::string_view text);
// The shortest text that reads back as the same float.
std::string formatFloat(float value);

}  // namespace kv::formats::detail
