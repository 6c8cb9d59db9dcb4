/*
 * Turns pipeline XML into a PipelineDesc that keeps the order of the document, or into a single
 * FormatError. parsePipeline walks the stages and hands each command element to parseCommand,
 * which picks the kind from the tag and reads the attributes. The first problem ends the parse, so
 * a caller gets the whole description or none of it.
 */
#include "pipeline_format.h"

#include "xml_input.h"

namespace kv::formats {

using detail::XmlNode;
using Kind = PipelineCommand::Kind;

namespace {

bool parseCommand(const XmlNode *el, PipelineCommand &cmd, FormatError &e) {
    const std::string_view tag = detail::nameOf(el);
    // Turned off for the two kinds that may come without a context. Their context is still read
    // below, so one given on a ClearTarget is stored and must be a valid name.
    bool needsContext = true;
    if (tag == "ClearTarget") {
        cmd.kind = Kind::ClearTarget;
        needsContext = false;
        if (detail::hasAttribute(el, "color")) {
            std::string color;
            detail::readString(el, "color", color);
            if (!detail::parseFloatList(color, cmd.clearColor, 4)) {
                e = FormatError::BadValue;
                return false;
            }
            // The attribute's presence turns the colour clear on, not its value: color="0 0 0 1"
            // equals the default clearColor but still asks for a clear.
            cmd.clearColorBuffer = true;
        }
        if (!detail::readBool(el, "depth", cmd.clearDepth, e))
            return false;
    } else if (tag == "DrawSky") {
        cmd.kind = Kind::DrawSky;
    } else if (tag == "DrawGeometry") {
        cmd.kind = Kind::DrawGeometry;
    } else if (tag == "DoLights") {
        cmd.kind = Kind::DoLights;
        needsContext = false;
    } else if (tag == "DrawOverlays") {
        cmd.kind = Kind::DrawOverlays;
    } else {
        e = FormatError::UnknownElement;
        return false;
    }
    if (!detail::readName(el, "context", cmd.context, e))
        return false;
    // readName succeeds on an absent attribute and leaves the string empty, so a missing context
    // has to be caught here.
    if (needsContext && cmd.context.empty()) {
        e = FormatError::MissingAttribute;
        return false;
    }
    return true;
}

}  // namespace

std::optional<PipelineDesc> parsePipeline(const uint8_t *data, size_t size, FormatError *error) {
    FormatError e = FormatError::None;
    auto fail = [&](FormatError code) -> std::optional<PipelineDesc> {
        if (error)
            *error = code;
        return std::nullopt;
    };
    detail::XmlInput xml;
    if (!xml.parse(data, size, kMaxXmlDepth, e))
        return fail(e);
    const XmlNode *root = xml.root("Pipeline", e);
    if (!root)
        return fail(e);

    PipelineDesc pipeline;
    // Counts across all stages, so the limit holds for the whole pipeline and not for each stage.
    size_t commands = 0;
    for (const XmlNode *s = root->first_node(); s; s = s->next_sibling()) {
        if (s->type() != rapidxml::node_element)
            continue;
        if (detail::nameOf(s) != "Stage")
            return fail(FormatError::UnknownElement);
        if (pipeline.stages.size() >= kMaxPipelineStages)
            return fail(FormatError::TooLarge);
        PipelineStage stage;
        if (!detail::readName(s, "name", stage.name, e))
            return fail(e);
        for (const XmlNode *c = s->first_node(); c; c = c->next_sibling()) {
            if (c->type() != rapidxml::node_element)
                continue;
            // Counted before the check: command 256 still passes and command 257 fails.
            if (++commands > kMaxPipelineCommands)
                return fail(FormatError::TooLarge);
            PipelineCommand cmd;
            if (!parseCommand(c, cmd, e))
                return fail(e);
            stage.commands.push_back(std::move(cmd));
        }
        pipeline.stages.push_back(std::move(stage));
    }
    // A stage without commands is accepted, but a pipeline without stages is not.
    if (pipeline.stages.empty())
        return fail(FormatError::MissingElement);
    if (error)
        *error = FormatError::None;
    return pipeline;
}

}  // namespace kv::formats
