/*
 * Reads a material's XML into a MaterialDesc in one pass over the root's children, keeping
 * samplers and uniforms in document order. The first problem ends the parse through fail, which
 * returns no value, so a partly filled description never reaches the caller.
 */
#include "material_format.h"

#include "xml_input.h"

namespace kv::formats {

using detail::XmlNode;

std::optional<MaterialDesc> parseMaterial(const uint8_t *data, size_t size, FormatError *error) {
    // Handed to the XML helpers, whose code is then passed on through fail.
    FormatError e = FormatError::None;
    auto fail = [&](FormatError code) -> std::optional<MaterialDesc> {
        if (error)
            *error = code;
        return std::nullopt;
    };
    detail::XmlInput xml;
    if (!xml.parse(data, size, kMaxXmlDepth, e))
        return fail(e);
    const XmlNode *root = xml.root("Material", e);
    if (!root)
        return fail(e);

    MaterialDesc m;
    bool haveShader = false;
    size_t entries = 0;
    // Only direct children are visited. Nodes that are not elements are skipped before the count,
    // so they don't use up the limit.
    for (const XmlNode *c = root->first_node(); c; c = c->next_sibling()) {
        if (c->type() != rapidxml::node_element)
            continue;
        // Shader, samplers and uniforms share one limit; exactly kMaxMaterialEntries elements
        // still pass.
        if (++entries > kMaxMaterialEntries)
            return fail(FormatError::TooLarge);
        const std::string_view tag = detail::nameOf(c);
        if (tag == "Shader") {
            if (haveShader)
                return fail(FormatError::BadValue);
            if (!detail::hasAttribute(c, "source"))
                return fail(FormatError::MissingAttribute);
            detail::readString(c, "source", m.shader);
            if (!isSafeResourceName(m.shader))
                return fail(FormatError::UnsafeReference);
            haveShader = true;
        } else if (tag == "Sampler") {
            std::string name, map;
            // Tested before reading so that an absent name gives MissingAttribute, while an empty
            // one gives BadValue below.
            if (!detail::hasAttribute(c, "name") || !detail::hasAttribute(c, "map"))
                return fail(FormatError::MissingAttribute);
            if (!detail::readName(c, "name", name, e))
                return fail(e);
            detail::readString(c, "map", map);
            if (name.empty())
                return fail(FormatError::BadValue);
            if (!isSafeResourceName(map))
                return fail(FormatError::UnsafeReference);
            // Names are compared only within their own list: two samplers can't share one, but a
            // sampler and a uniform can.
            for (const auto &s : m.samplers)
                if (s.first == name)
                    return fail(FormatError::BadValue);
            m.samplers.emplace_back(std::move(name), std::move(map));
        } else if (tag == "Uniform") {
            std::string name;
            std::array<float, 4> v{0, 0, 0, 0};
            if (!detail::hasAttribute(c, "name"))
                return fail(FormatError::MissingAttribute);
            if (!detail::readName(c, "name", name, e))
                return fail(e);
            if (name.empty())
                return fail(FormatError::BadValue);
            // Evaluation stops at the first component that fails, so e describes that one.
            if (!detail::readFloat(c, "a", v[0], e) || !detail::readFloat(c, "b", v[1], e) ||
                !detail::readFloat(c, "c", v[2], e) || !detail::readFloat(c, "d", v[3], e))
                return fail(e);
            for (const auto &u : m.uniforms)
                if (u.first == name)
                    return fail(FormatError::BadValue);
            m.uniforms.emplace_back(std::move(name), v);
        } else {
            return fail(FormatError::UnknownElement);
        }
    }
    // Checked after the loop because Shader may stand anywhere among the children. Samplers and
    // uniforms are optional.
    if (!haveShader)
        return fail(FormatError::MissingElement);
    if (error)
        *error = FormatError::None;
    return m;
}

}  // namespace kv::formats
