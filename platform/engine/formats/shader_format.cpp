/*
 * Reads shader XML into a ShaderDesc: a list of include names and a list of contexts, each with
 * its render state and two sources. parseShader walks the top-level elements and passes each
 * Context to parseContext, then uses findContext to keep the ids unique. The sources are taken as
 * text and not looked into. Any error ends the parse without a result.
 */
#include "shader_format.h"

#include "xml_input.h"

namespace kv::formats {

using detail::XmlNode;

// Compares the ids one by one and gives null if none matches. The pointer leads into contexts, so
// adding a context or destroying the ShaderDesc can leave it dangling.
const ShaderContextDesc *ShaderDesc::findContext(std::string_view id) const {
    for (const auto &c : contexts)
        if (c.id == id)
            return &c;
    return nullptr;
}

namespace {

bool parseContext(const XmlNode *el, ShaderContextDesc &ctx, FormatError &e) {
    // Asked first because readName says nothing about an absent attribute. A missing id is thus
    // MissingAttribute, while an empty one is BadValue.
    if (!detail::hasAttribute(el, "id")) {
        e = FormatError::MissingAttribute;
        return false;
    }
    if (!detail::readName(el, "id", ctx.id, e))
        return false;
    if (ctx.id.empty()) {
        e = FormatError::BadValue;
        return false;
    }
    // readString leaves these untouched when the attribute is absent, which makes them the
    // defaults. blend="" is present, though, and ends as BadValue.
    std::string blend = "replace", cull = "back";
    detail::readString(el, "blend", blend);
    detail::readString(el, "cull", cull);
    if (blend == "replace") {
        ctx.blend = ShaderContextDesc::Blend::Replace;
    } else if (blend == "add") {
        ctx.blend = ShaderContextDesc::Blend::Add;
    } else if (blend == "alpha") {
        ctx.blend = ShaderContextDesc::Blend::Alpha;
    } else {
        e = FormatError::BadValue;
        return false;
    }
    if (cull != "back" && cull != "none") {
        e = FormatError::BadValue;
        return false;
    }
    ctx.cullBack = cull == "back";
    if (!detail::readBool(el, "depthTest", ctx.depthTest, e) ||
        !detail::readBool(el, "depthWrite", ctx.depthWrite, e))
        return false;

    // Flags are kept rather than testing the sources for being empty, so an empty VertexShader
    // element still counts as present.
    bool haveVertex = false, haveFragment = false;
    for (const XmlNode *c = el->first_node(); c; c = c->next_sibling()) {
        if (c->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = detail::nameOf(c);
        // Points to the flag that belongs to the tag; null means the tag is neither of the two.
        bool *seen = tag == "VertexShader"     ? &haveVertex
                     : tag == "FragmentShader" ? &haveFragment
                                               : nullptr;
        if (!seen) {
            e = FormatError::UnknownElement;
            return false;
        }
        // A second shader of the same sort is an error, so it cannot silently replace the first.
        if (*seen) {
            e = FormatError::BadValue;
            return false;
        }
        *seen = true;
        (tag == "VertexShader" ? ctx.vertexSource : ctx.fragmentSource) = detail::elementText(c);
    }
    if (!haveVertex || !haveFragment) {
        e = FormatError::MissingElement;
        return false;
    }
    return true;
}

}  // namespace

std::optional<ShaderDesc> parseShader(const uint8_t *data, size_t size, FormatError *error) {
    FormatError e = FormatError::None;
    auto fail = [&](FormatError code) -> std::optional<ShaderDesc> {
        if (error)
            *error = code;
        return std::nullopt;
    };
    detail::XmlInput xml;
    if (!xml.parse(data, size, kMaxXmlDepth, e))
        return fail(e);
    const XmlNode *root = xml.root("Shader", e);
    if (!root)
        return fail(e);

    ShaderDesc shader;
    for (const XmlNode *c = root->first_node(); c; c = c->next_sibling()) {
        if (c->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = detail::nameOf(c);
        if (tag == "Include") {
            if (shader.includes.size() >= kMaxShaderIncludes)
                return fail(FormatError::TooLarge);
            std::string name;
            if (!detail::hasAttribute(c, "name"))
                return fail(FormatError::MissingAttribute);
            detail::readString(c, "name", name);
            if (!isSafeResourceName(name))
                return fail(FormatError::UnsafeReference);
            // Document order is kept, and a name given twice is stored twice.
            shader.includes.push_back(std::move(name));
        } else if (tag == "Context") {
            if (shader.contexts.size() >= kMaxShaderContexts)
                return fail(FormatError::TooLarge);
            ShaderContextDesc ctx;
            if (!parseContext(c, ctx, e))
                return fail(e);
            // findContext returns the first match, so a second context with the same id could
            // never be found through it.
            if (shader.findContext(ctx.id))
                return fail(FormatError::BadValue);
            shader.contexts.push_back(std::move(ctx));
        } else {
            return fail(FormatError::UnknownElement);
        }
    }
    // Includes alone do not make a shader; at least one context is required.
    if (shader.contexts.empty())
        return fail(FormatError::MissingElement);
    if (error)
        *error = FormatError::None;
    return shader;
}

}  // namespace kv::formats
