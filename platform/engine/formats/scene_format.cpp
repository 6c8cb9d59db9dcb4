/*
 * Reads scene XML into a flat list of nodes, writes such a list back as XML, and answers questions
 * about its nodes. parseScene loads the XML and hands the top element to SceneParser, which
 * appends a node and then goes down into its children, so a parent's index is lower than those of
 * its children. writeNode and owningModel lean on that order. The parser holds values against
 * fixed limits, while nodeFitsGeometry holds a node against the geometry it is given.
 */
#include "scene_format.h"

#include "geometry_format.h"
#include "xml_input.h"

namespace kv::formats {

using detail::XmlNode;

namespace {

// Carries the growing node list and the error through the recursion of addNode. Once a method
// returns false the list may be partly filled, so scene is of use only after the top addNode call
// succeeds.
struct SceneParser {
    SceneDesc scene;
    FormatError error = FormatError::None;

    bool fail(FormatError e) {
        error = e;
        return false;
    }

    // Reads one axis per turn: tx, rx, sx, then y, then z. An absent attribute leaves its
    // component as Transform set it.
    bool readTransform(const XmlNode *el, Transform &t) {
        static const char *names[3][3] = {
            {"tx", "ty", "tz"}, {"rx", "ry", "rz"}, {"sx", "sy", "sz"}};
        for (int i = 0; i < 3; ++i) {
            if (!detail::readFloat(el, names[0][i], t.t[i], error) ||
                !detail::readFloat(el, names[1][i], t.r[i], error) ||
                !detail::readFloat(el, names[2][i], t.s[i], error))
                return false;
        }
        return true;
    }

    // readUint accepts an absent attribute without a word, so presence is tested first; otherwise
    // a Mesh without batchCount would pass with 0.
    bool requireUint(const XmlNode *el, const char *attr, uint32_t &out) {
        if (!detail::hasAttribute(el, attr))
            return fail(FormatError::MissingAttribute);
        return detail::readUint(el, attr, out, error);
    }

    // Adds el as a node under parent, then its children; insideModel tells
    // whether a Model encloses it.
    bool addNode(const XmlNode *el, int parent, bool insideModel) {
        // Tested before the append, so the list never grows beyond kMaxSceneNodes. The depth of
        // the recursion is bounded separately, by the depth limit given to XmlInput::parse.
        if (scene.nodes.size() >= kMaxSceneNodes)
            return fail(FormatError::TooLarge);
        SceneNodeDesc node;
        node.parent = parent;
        const std::string_view tag = detail::nameOf(el);
        // Scene counts as a Group only without a parent; further down it falls through to
        // UnknownElement.
        if (tag == "Group" || (parent < 0 && tag == "Scene")) {
            node.kind = SceneNodeKind::Group;
            if (!detail::readFloat(el, "minDist", node.minDist, error) ||
                !detail::readFloat(el, "maxDist", node.maxDist, error))
                return false;
            // The range is half open, so minDist="10" maxDist="10" would hold no distance and is
            // refused. With minDist="10" alone, maxDist keeps its default of 1e30 and the node
            // passes.
            if (node.minDist < 0 || node.minDist >= node.maxDist)
                return fail(FormatError::BadValue);
        } else if (tag == "Model") {
            node.kind = SceneNodeKind::Model;
            // The flag is handed down through Groups too, so a Model in a Group in a Model is
            // refused as well.
            if (insideModel)
                return fail(FormatError::BadValue);
            if (!detail::hasAttribute(el, "geometry"))
                return fail(FormatError::MissingAttribute);
            detail::readString(el, "geometry", node.geometry);
            if (!isSafeResourceName(node.geometry))
                return fail(FormatError::UnsafeReference);
        } else if (tag == "Mesh") {
            node.kind = SceneNodeKind::Mesh;
            if (!insideModel)
                return fail(FormatError::BadValue);
            if (!detail::hasAttribute(el, "material"))
                return fail(FormatError::MissingAttribute);
            detail::readString(el, "material", node.material);
            if (!isSafeResourceName(node.material))
                return fail(FormatError::UnsafeReference);
            if (!requireUint(el, "batchStart", node.batchStart) ||
                !requireUint(el, "batchCount", node.batchCount) ||
                !requireUint(el, "vertRStart", node.vertRStart) ||
                !requireUint(el, "vertREnd", node.vertREnd))
                return false;
            // The count must make whole triangles: 600 passes, 601 does not, and 0 is allowed. It
            // is held against kMaxIndices before the subtraction, which therefore cannot wrap;
            // adding batchStart and batchCount in 32 bits could. vertREnd is inclusive, so it must
            // stay below kMaxVertices, and equal start and end mean one vertex.
            if (node.batchCount % 3 != 0 || node.batchCount > kMaxIndices ||
                node.batchStart > kMaxIndices - node.batchCount ||
                node.vertREnd < node.vertRStart || node.vertREnd >= kMaxVertices)
                return fail(FormatError::BadValue);
        } else if (tag == "Joint") {
            node.kind = SceneNodeKind::Joint;
            if (!insideModel)
                return fail(FormatError::BadValue);
            if (!requireUint(el, "index", node.jointIndex))
                return false;
            // Only the fixed limit is checked here; nodeFitsGeometry compares the index with the
            // joints a geometry has.
            if (node.jointIndex >= kMaxJoints)
                return fail(FormatError::IndexOutOfRange);
        } else {
            return fail(FormatError::UnknownElement);
        }
        if (!detail::readName(el, "name", node.name, error))
            return false;
        if (!readTransform(el, node.transform))
            return false;

        const bool childInside = insideModel || node.kind == SceneNodeKind::Model;
        // The index the node is about to get. Children store this number and not a pointer,
        // because adding them can move the vector's storage.
        const int self = static_cast<int>(scene.nodes.size());
        // Must come before the loop over the children, since this is what puts parents ahead of
        // them in the list.
        scene.nodes.push_back(std::move(node));
        for (const XmlNode *c = el->first_node(); c; c = c->next_sibling()) {
            if (c->type() != rapidxml::node_element)
                continue;
            if (!addNode(c, self, childInside))
                return false;
        }
        return true;
    }
};

// Writes the node and its subtree, indented by two spaces per level. Attributes that hold their
// default are left out, and the parser fills them in again.
void writeNode(const SceneDesc &scene, size_t index, int indent, std::string &out) {
    // Indexed by SceneNodeKind, so the order must follow the enum.
    static const char *tags[] = {"Group", "Model", "Mesh", "Joint"};
    const SceneNodeDesc &n = scene.nodes[index];
    // A Group at the top is written as <Scene>, as the world's files have it.
    const char *tag =
        index == 0 && n.kind == SceneNodeKind::Group ? "Scene" : tags[static_cast<int>(n.kind)];
    out.append(size_t(indent) * 2, ' ');
    out += '<';
    out += tag;
    auto attr = [&](const char *name, const std::string &value) {
        out += ' ';
        out += name;
        out += "=\"";
        out += detail::escapeAttribute(value);
        out += '"';
    };
    if (!n.name.empty())
        attr("name", n.name);
    if (n.kind == SceneNodeKind::Group) {
        if (n.minDist != 0)
            attr("minDist", detail::formatFloat(n.minDist));
        if (n.maxDist != kNoMaxDist)
            attr("maxDist", detail::formatFloat(n.maxDist));
    }
    if (n.kind == SceneNodeKind::Model)
        attr("geometry", n.geometry);
    if (n.kind == SceneNodeKind::Mesh) {
        attr("material", n.material);
        attr("batchStart", std::to_string(n.batchStart));
        attr("batchCount", std::to_string(n.batchCount));
        attr("vertRStart", std::to_string(n.vertRStart));
        attr("vertREnd", std::to_string(n.vertREnd));
    }
    if (n.kind == SceneNodeKind::Joint)
        attr("index", std::to_string(n.jointIndex));
    static const char *names[3][3] = {{"tx", "ty", "tz"}, {"rx", "ry", "rz"}, {"sx", "sy", "sz"}};
    // Translation and rotation are left out at 0 and scale at 1. Reading the file back gives the
    // same node only while a fresh Transform starts with those values.
    for (int i = 0; i < 3; ++i)
        if (n.transform.t[i] != 0)
            attr(names[0][i], detail::formatFloat(n.transform.t[i]));
    for (int i = 0; i < 3; ++i)
        if (n.transform.r[i] != 0)
            attr(names[1][i], detail::formatFloat(n.transform.r[i]));
    for (int i = 0; i < 3; ++i)
        if (n.transform.s[i] != 1)
            attr(names[2][i], detail::formatFloat(n.transform.s[i]));

    bool hasChildren = false;
    // Children come after their parent, so the search starts behind this node. Each node scans the
    // rest of the list, so the time grows with the square of the node count.
    for (size_t c = index + 1; c < scene.nodes.size(); ++c) {
        if (scene.nodes[c].parent != static_cast<int>(index))
            continue;
        // The start tag stays open until a first child turns up; without one it is closed as an
        // empty element at the end.
        if (!hasChildren)
            out += ">\n";
        hasChildren = true;
        writeNode(scene, c, indent + 1, out);
    }
    if (hasChildren) {
        out.append(size_t(indent) * 2, ' ');
        out += "</";
        out += tag;
        out += ">\n";
    } else {
        out += "/>\n";
    }
}

}  // namespace

std::optional<SceneDesc> parseScene(const uint8_t *data, size_t size, FormatError *error) {
    FormatError e = FormatError::None;
    detail::XmlInput xml;
    SceneParser parser;
    const XmlNode *root = nullptr;
    if (xml.parse(data, size, kMaxXmlDepth, e) &&
        (root = xml.root({"Scene", "Group", "Model"}, e)) != nullptr &&
        parser.addNode(root, -1, false)) {
        if (error)
            *error = FormatError::None;
        // The scene is a member of a local, which a plain return would copy, so it is moved
        // explicitly.
        return std::move(parser.scene);
    }
    // Errors from loading the XML land in e and those from addNode in parser.error. If e is still
    // None, the failure came from addNode.
    if (e == FormatError::None)
        e = parser.error;
    if (error)
        *error = e;
    return std::nullopt;
}

std::string writeScene(const SceneDesc &scene) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Starts at node 0 and reaches the others through their parents. An empty scene gives just the
    // declaration line.
    if (!scene.nodes.empty())
        writeNode(scene, 0, 0, out);
    return out;
}

// Starts at the parent, so a Model is never its own owner. With 0 a Model, 1 a Group in it and 2 a
// Mesh in the Group, asking for 2 visits 1, then returns 0.
int owningModel(const SceneDesc &scene, size_t nodeIndex) {
    if (nodeIndex >= scene.nodes.size())
        return -1;
    // Parents come before children, so the walk up always ends.
    int i = scene.nodes[nodeIndex].parent;
    // Each step must lead to a lower index, so even a list built by hand with a loop among its
    // parents ends the walk, with -1.
    while (i >= 0 && static_cast<size_t>(i) < nodeIndex) {
        if (scene.nodes[size_t(i)].kind == SceneNodeKind::Model)
            return i;
        nodeIndex = size_t(i);
        i = scene.nodes[nodeIndex].parent;
    }
    return -1;
}

bool nodeFitsGeometry(const SceneNodeDesc &node, const GeometryData &geometry) {
    if (node.kind == SceneNodeKind::Joint)
        return node.jointIndex < geometry.inverseBindMatrices.size();
    if (node.kind != SceneNodeKind::Mesh)
        return true;
    // Added in 64 bits, because a start of 4294967295 and a count of 3 would wrap to 2 in 32 bits
    // and pass the test below.
    const uint64_t end = uint64_t(node.batchStart) + node.batchCount;
    // Must come before the loop, which reads the indices without a bounds check of its own.
    if (end > geometry.indices.size() || node.vertREnd >= geometry.vertexCount())
        return false;
    for (uint64_t i = node.batchStart; i < end; ++i) {
        const uint32_t v = geometry.indices[size_t(i)];
        if (v < node.vertRStart || v > node.vertREnd)
            return false;
    }
    return true;
}

}  // namespace kv::formats
