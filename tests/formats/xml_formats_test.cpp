// Scene, material, shader and pipeline files: what they accept, and tables of
// malformed files each refused with its code.
#include <string>

#include <gtest/gtest.h>

#include "format_test_util.h"
#include "formats.h"

using namespace kv::formats;
using formats_test::bytesOf;

namespace {

// Turns a parser's result into one code that a table can compare. A file that is refused while e
// stays None becomes Unsupported, which no table here expects, so a missing code fails its case
// instead of passing as accepted.
template <typename Parse> FormatError errorOf(Parse parse, const std::string &text) {
    const auto bytes = bytesOf(text);
    FormatError e = FormatError::None;
    const bool accepted = parse(bytes.data(), bytes.size(), &e).has_value();
    if (accepted)
        return FormatError::None;
    return e == FormatError::None ? FormatError::Unsupported
                                  : e;  // refused without a code: a fault
}

// One row of a table of files. The text is a std::string, so a row can hold a NUL in the middle;
// bytesOf copies it by length.
struct XmlCase {
    const char *what;
    std::string text;
    FormatError expected;
};

// Nodes are numbered in the order their tags open: top 0, g 1, m 2, hips 3, spine 4, body 5. The
// tests below index nodes by these numbers, so adding or moving an element here changes them.
const char *kScene = R"(<?xml version="1.0"?>
<Scene name="top" ty="1">
  <Group name="g" rx="90" minDist="2.5" maxDist="10"/>
  <Model name="m" geometry="sub/man.geo" sx="2" sy="2" sz="2">
    <Joint name="hips" index="0" ty="0.9">
      <Joint name="spine" index="1" ty="0.1"/>
    </Joint>
    <Mesh name="body" material="man.material.xml" batchStart="3" batchCount="6" vertRStart="1" vertREnd="5"/>
  </Model>
</Scene>)";

std::string scene(const std::string &body) {
    return "<Scene>" + body + "</Scene>";
}
// Gives Joint and Mesh elements the Model they must stand in, so a table row fails for its own
// fault and not for its place in the tree.
std::string model(const std::string &body) {
    return scene("<Model geometry=\"a.geo\">" + body + "</Model>");
}
// A complete, valid set of Mesh attributes: one triangle over vertices 0 to 2. Rows that use it
// are refused for where the Mesh stands.
const char *kMesh =
    "material=\"m.material.xml\" batchStart=\"0\" batchCount=\"3\" vertRStart=\"0\" vertREnd=\"2\"";

}  // namespace

TEST(SceneFile, TreeOrderKindsAndAttributes) {
    const auto bytes = bytesOf(kScene);
    const auto s = parseScene(bytes.data(), bytes.size());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->nodes.size(), 6u);
    // The Scene element has no kind of its own: it reads as a Group.
    const SceneNodeKind kinds[] = {SceneNodeKind::Group, SceneNodeKind::Group, SceneNodeKind::Model,
                                   SceneNodeKind::Joint, SceneNodeKind::Joint, SceneNodeKind::Mesh};
    // Parents are indices into the same list and come before their children: spine (4) hangs under
    // hips (3), while body (5) goes back to the Model (2) after the joints close.
    const int parents[] = {-1, 0, 0, 2, 3, 2};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s->nodes[i].kind, kinds[i]) << i;
        EXPECT_EQ(s->nodes[i].parent, parents[i]) << i;
    }
    EXPECT_EQ(s->nodes[0].name, "top");
    EXPECT_EQ(s->nodes[0].transform.t[1], 1.0f);
    EXPECT_EQ(s->nodes[1].transform.r[0], 90.0f);
    EXPECT_EQ(s->nodes[1].minDist, 2.5f);
    EXPECT_EQ(s->nodes[1].maxDist, 10.0f);
    EXPECT_EQ(s->nodes[0].minDist, 0.0f);
    // A node without draw distances is drawn from 0 with no far limit.
    EXPECT_EQ(s->nodes[0].maxDist, kNoMaxDist);
    EXPECT_EQ(s->nodes[2].geometry, "sub/man.geo");
    EXPECT_EQ(s->nodes[2].transform.s[2], 2.0f);
    EXPECT_EQ(s->nodes[4].jointIndex, 1u);
    const SceneNodeDesc &mesh = s->nodes[5];
    EXPECT_EQ(mesh.material, "man.material.xml");
    EXPECT_EQ(mesh.batchStart, 3u);
    EXPECT_EQ(mesh.batchCount, 6u);
    EXPECT_EQ(mesh.vertRStart, 1u);
    EXPECT_EQ(mesh.vertREnd, 5u);
    // spine finds its Model two steps up, through hips. g has only the top Group above it, so the
    // answer is -1.
    EXPECT_EQ(owningModel(*s, 4), 2);
    EXPECT_EQ(owningModel(*s, 1), -1);
}

TEST(SceneFile, WriterOutputReadsBackTheSame) {
    const auto bytes = bytesOf(kScene);
    const auto s = parseScene(bytes.data(), bytes.size());
    ASSERT_TRUE(s);
    const std::string text = writeScene(*s);
    const auto again = parseScene(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    ASSERT_TRUE(again);
    // Comparing the two texts covers everything the writer puts out, without a check for each
    // field. It can't see an attribute that the writer leaves out both times, so the values below
    // are compared with the source file as well.
    EXPECT_EQ(writeScene(*again), text);
    ASSERT_EQ(again->nodes.size(), s->nodes.size());
    EXPECT_EQ(again->nodes[5].batchStart, 3u);
    EXPECT_EQ(again->nodes[3].transform.t[1], 0.9f);
    EXPECT_EQ(again->nodes[1].maxDist, 10.0f);
}

// The top element is the top node: a character file's model stands there
// itself, so addNodes hands back the node its animation is staged on.
TEST(SceneFile, TopElementIsTheTopNodeAndIsWrittenBackAsItsKind) {
    // writtenTag is the opening tag expected from the writer. A top Group is written back as
    // Scene, since both read as the same kind, while a top Model keeps its tag.
    const struct {
        const char *text;
        SceneNodeKind kind;
        const char *writtenTag;
    } cases[] = {
        {"<Scene name=\"w\"><Group/></Scene>", SceneNodeKind::Group, "<Scene name=\"w\">"},
        {"<Group name=\"w\" maxDist=\"9\"><Group/></Group>", SceneNodeKind::Group,
         "<Scene name=\"w\" maxDist=\"9\">"},
        {"<Model name=\"man\" geometry=\"man.geo\"><Joint name=\"hips\" index=\"0\"/>"
         "<Group maxDist=\"10\"><Mesh material=\"m\" batchStart=\"0\" batchCount=\"3\" "
         "vertRStart=\"0\" vertREnd=\"2\"/>"
         "</Group></Model>",
         SceneNodeKind::Model, "<Model name=\"man\" geometry=\"man.geo\">"},
    };
    for (const auto &c : cases) {
        // Names the input in each failure below, which would otherwise show only the loop's line.
        SCOPED_TRACE(c.text);
        const auto bytes = bytesOf(c.text);
        const auto s = parseScene(bytes.data(), bytes.size());
        ASSERT_TRUE(s);
        // Both nodes[0] and nodes[1] are read next, so stop here if either is absent.
        ASSERT_GE(s->nodes.size(), 2u);
        EXPECT_EQ(s->nodes[0].kind, c.kind);
        EXPECT_EQ(s->nodes[0].parent, -1);
        EXPECT_EQ(s->nodes[1].parent, 0);
        const std::string text = writeScene(*s);
        // The tags end right after their last listed attribute, so this also checks that values
        // left at their defaults, such as maxDist, are not written out, and that the attribute
        // order is as listed.
        EXPECT_NE(text.find(c.writtenTag), std::string::npos) << text;
        const auto again = parseScene(reinterpret_cast<const uint8_t *>(text.data()), text.size());
        ASSERT_TRUE(again);
        ASSERT_EQ(again->nodes.size(), s->nodes.size());
        for (size_t i = 0; i < s->nodes.size(); ++i) {
            EXPECT_EQ(again->nodes[i].kind, s->nodes[i].kind) << i;
            EXPECT_EQ(again->nodes[i].parent, s->nodes[i].parent) << i;
        }
        EXPECT_EQ(again->nodes[0].geometry, s->nodes[0].geometry);
        EXPECT_EQ(again->nodes[0].maxDist, s->nodes[0].maxDist);
        EXPECT_EQ(writeScene(*again), text);
    }
}

TEST(SceneFile, MalformedFilesAreRefused) {
    // Rows keep to one fault where they can, since a file with several could be refused for
    // another one. In "batch end overflows", 4294967295 + 3 wraps to 2 in 32 bits and would look
    // like a small, valid end. "NUL inside" gives its length, 24, because a C string would end
    // after the first tag. Some faults share a code: a mesh at the top is a missing root element,
    // but one under a Scene is a bad value.
    const XmlCase cases[] = {
        {"empty", "", FormatError::Empty},
        {"not XML", "Scene", FormatError::MalformedXml},
        {"unclosed", "<Scene><Group>", FormatError::MalformedXml},
        {"other root", "<Material/>", FormatError::MissingElement},
        {"mesh at the top", std::string("<Mesh ") + kMesh + "/>", FormatError::MissingElement},
        {"joint at the top", "<Joint index=\"0\"/>", FormatError::MissingElement},
        {"scene below the top", scene("<Scene/>"), FormatError::UnknownElement},
        {"model at the top without geometry", "<Model/>", FormatError::MissingAttribute},
        {"model inside a top model",
         "<Model geometry=\"a.geo\"><Model geometry=\"b.geo\"/></Model>", FormatError::BadValue},
        {"two roots", "<Scene/><Scene/>", FormatError::MalformedXml},
        {"unknown element", scene("<Light/>"), FormatError::UnknownElement},
        {"mesh outside a model", scene(std::string("<Mesh ") + kMesh + "/>"),
         FormatError::BadValue},
        {"joint outside a model", scene("<Joint index=\"0\"/>"), FormatError::BadValue},
        {"model inside a model", model("<Model geometry=\"b.geo\"/>"), FormatError::BadValue},
        {"model without geometry", scene("<Model/>"), FormatError::MissingAttribute},
        {"mesh without batchCount",
         model("<Mesh material=\"m\" batchStart=\"0\" vertRStart=\"0\" vertREnd=\"0\"/>"),
         FormatError::MissingAttribute},
        {"joint without index", model("<Joint/>"), FormatError::MissingAttribute},
        {"joint index past the limit", model("<Joint index=\"256\"/>"),
         FormatError::IndexOutOfRange},
        {"batch not whole triangles",
         model("<Mesh material=\"m\" batchStart=\"0\" batchCount=\"4\" vertRStart=\"0\" "
               "vertREnd=\"2\"/>"),
         FormatError::BadValue},
        {"vertex range reversed",
         model("<Mesh material=\"m\" batchStart=\"0\" batchCount=\"3\" vertRStart=\"5\" "
               "vertREnd=\"2\"/>"),
         FormatError::BadValue},
        {"batch end overflows",
         model("<Mesh material=\"m\" batchStart=\"4294967295\" batchCount=\"3\" vertRStart=\"0\" "
               "vertREnd=\"2\"/>"),
         FormatError::BadValue},
        {"count not a number",
         model("<Mesh material=\"m\" batchStart=\"x\" batchCount=\"3\" vertRStart=\"0\" "
               "vertREnd=\"2\"/>"),
         FormatError::BadValue},
        {"negative count",
         model("<Mesh material=\"m\" batchStart=\"-3\" batchCount=\"3\" vertRStart=\"0\" "
               "vertREnd=\"2\"/>"),
         FormatError::BadValue},
        {"number with junk", scene("<Group tx=\"1.5x\"/>"), FormatError::BadValue},
        {"negative draw distance", scene("<Group minDist=\"-1\"/>"), FormatError::BadValue},
        {"empty draw range", scene("<Group minDist=\"5\" maxDist=\"5\"/>"), FormatError::BadValue},
        {"infinite number", scene("<Group ty=\"1e999\"/>"), FormatError::BadValue},
        {"NaN", scene("<Group sz=\"nan\"/>"), FormatError::BadValue},
        {"geometry with ..", scene("<Model geometry=\"../x.geo\"/>"), FormatError::UnsafeReference},
        {"absolute geometry", scene("<Model geometry=\"/x.geo\"/>"), FormatError::UnsafeReference},
        {"drive letter", scene("<Model geometry=\"C:\\x.geo\"/>"), FormatError::UnsafeReference},
        {"material with ..",
         model("<Mesh material=\"a\\..\\..\\m\" batchStart=\"0\" batchCount=\"3\" vertRStart=\"0\" "
               "vertREnd=\"2\"/>"),
         FormatError::UnsafeReference},
        {"empty geometry name", scene("<Model geometry=\"\"/>"), FormatError::UnsafeReference},
        {"nested too deeply",
         std::string("<Scene>") +
             [] {
                 std::string s;
                 // 100000 open tags, enough to exhaust the stack of a parser that calls itself for
                 // each level. The expected code is MalformedXml even though "a" is no scene
                 // element, so the refusal has to come before elements are looked at by name.
                 for (int i = 0; i < 100000; ++i)
                     s += "<a>";
                 return s;
             }(),
         FormatError::MalformedXml},
        {"NUL inside", std::string("<Scene>\0<Light/></Scene>", 24), FormatError::MalformedXml},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(parseScene, c.text), c.expected) << c.what;
}

// A name must read back as the text every later reader sees: no control
// character, written raw or as a character reference, and no reference that
// names no character (rapidxml would decode "&#;" as NUL and wrap long numbers).
TEST(SceneFile, NamesAndCharacterReferences) {
    // The two codes separate two rules. A reference that names no allowed character, such as &#0;
    // or &#x1;, is MalformedXml. A tab, newline or carriage return is legal in XML, so it gets
    // through as a character and is then refused as part of a name, with BadValue. In the wrapping
    // row, 4294967361 is 2^32 + 65, which 32 bits would cut down to 65, 'A'. &#xe9; must come out
    // as the two UTF-8 bytes c3 a9.
    const struct {
        const char *what;
        std::string text;
        FormatError expected;
        const char *name;  // the Group's name when accepted
    } cases[] = {
        {"decimal reference", scene("<Group name=\"&#65;b\"/>"), FormatError::None, "Ab"},
        {"hex references", scene("<Group name=\"&#x41;&#xe9;\"/>"), FormatError::None, "A\xc3\xa9"},
        {"named entities", scene("<Group name=\"a&amp;&lt;b\"/>"), FormatError::None, "a&<b"},
        {"empty reference", scene("<Group name=\"a&#;b\"/>"), FormatError::MalformedXml, nullptr},
        {"empty hex reference", scene("<Group name=\"a&#x;b\"/>"), FormatError::MalformedXml,
         nullptr},
        {"reference to NUL", scene("<Group name=\"a&#0;b\"/>"), FormatError::MalformedXml, nullptr},
        {"reference to a control character", scene("<Group name=\"a&#x1;b\"/>"),
         FormatError::MalformedXml, nullptr},
        {"letters in a decimal reference", scene("<Group name=\"&#1a;\"/>"),
         FormatError::MalformedXml, nullptr},
        {"reference past Unicode", scene("<Group name=\"&#x110000;\"/>"), FormatError::MalformedXml,
         nullptr},
        {"reference wrapping to 'A' in 32 bits", scene("<Group name=\"&#4294967361;\"/>"),
         FormatError::MalformedXml, nullptr},
        {"upper-case X reference", scene("<Group name=\"&#X41;\"/>"), FormatError::MalformedXml,
         nullptr},
        {"reference without ;", scene("<Group name=\"&#65\"/>"), FormatError::MalformedXml,
         nullptr},
        {"reference to a tab", scene("<Group name=\"a&#9;b\"/>"), FormatError::BadValue, nullptr},
        {"raw tab", scene("<Group name=\"a\tb\"/>"), FormatError::BadValue, nullptr},
        {"raw newline", scene("<Group name=\"a\nb\"/>"), FormatError::BadValue, nullptr},
        {"DEL", scene("<Group name=\"a\x7f\"/>"), FormatError::BadValue, nullptr},
        {"control character in the scene's own name", "<Scene name=\"&#13;\"/>",
         FormatError::BadValue, nullptr},
        {"reference to NUL in text", scene("<Group>&#;</Group>"), FormatError::MalformedXml,
         nullptr},
        {"empty reference inside a comment is text", scene("<!-- &#; --><Group name=\"g\"/>"),
         FormatError::None, "g"},
        {"empty reference inside CDATA is text", scene("<Group name=\"g\"><![CDATA[&#;]]></Group>"),
         FormatError::None, "g"},
    };
    for (const auto &c : cases) {
        const auto bytes = bytesOf(c.text);
        FormatError e = FormatError::None;
        const auto s = parseScene(bytes.data(), bytes.size(), &e);
        // Compared directly and not through errorOf, so an accepted file must also leave the code
        // at None.
        EXPECT_EQ(e, c.expected) << c.what << ": " << formatErrorName(e);
        // Refused rows have no name to compare. A row that should be accepted but was not has
        // already failed above, and testing s keeps it from being dereferenced.
        if (c.name && s) {
            // The Scene and its one Group: neither the comment nor the CDATA text may add a node.
            ASSERT_EQ(s->nodes.size(), 2u) << c.what;
            EXPECT_EQ(s->nodes[1].name, c.name) << c.what;
        }
    }
}

TEST(XmlFiles, EveryNameFollowsTheNameRule) {
    // The same two codes as for scene names, now through the material parser: a tab by reference
    // and a raw \x01 are bad values, and a reference to no character is malformed XML.
    const XmlCase cases[] = {
        {"material sampler",
         "<Material><Shader source=\"s\"/><Sampler name=\"a&#9;\" map=\"t.tga\"/></Material>",
         FormatError::BadValue},
        {"material uniform", "<Material><Shader source=\"s\"/><Uniform name=\"a\x01\"/></Material>",
         FormatError::BadValue},
        {"material reference to NUL", "<Material><Shader source=\"s&#;\"/></Material>",
         FormatError::MalformedXml},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(parseMaterial, c.text), c.expected) << c.what;
    // The context has both of its shaders, so the tab in its id is the one thing wrong.
    EXPECT_EQ(errorOf(parseShader, "<Shader><Context id=\"a\tb\"><VertexShader>v</VertexShader>"
                                   "<FragmentShader>f</FragmentShader></Context></Shader>"),
              FormatError::BadValue);
    EXPECT_EQ(errorOf(parsePipeline, "<Pipeline><Stage name=\"a&#10;\"/></Pipeline>"),
              FormatError::BadValue);
}

TEST(SceneFile, NestingJustInsideTheLimitIsAccepted) {
    std::string text = "<Scene>";
    // Counts from 1 because the Scene is itself the first level: a limit of 4 would give the Scene
    // and three Groups inside it. Both loops must run the same number of times or the tags don't
    // balance.
    for (int i = 1; i < kMaxXmlDepth; ++i)
        text += "<Group>";
    for (int i = 1; i < kMaxXmlDepth; ++i)
        text += "</Group>";
    text += "</Scene>";
    EXPECT_EQ(errorOf(parseScene, text), FormatError::None);
    // Self-closing elements and comments do not nest.
    std::string flat = "<Scene>";
    // Were tags inside comments counted, each round would add three levels that nothing closes,
    // 3000 by the end.
    for (int i = 0; i < 1000; ++i)
        flat += "<Group/><!-- <a><a><a> -->";
    flat += "</Scene>";
    EXPECT_EQ(errorOf(parseScene, flat), FormatError::None);
}

TEST(SceneFile, MeshAndJointMustFitTheirGeometry) {
    // Four vertices and two triangles that share the edge 1-2, with two bind matrices for the
    // joint checks. Normals take three floats a vertex and texture coordinates two, so the arrays
    // agree on the vertex count.
    GeometryData g;
    g.positions.assign(4 * 3, 0);
    g.normals.assign(4 * 3, 0);
    g.texCoords.assign(4 * 2, 0);
    g.indices = {0, 1, 2, 1, 2, 3};
    g.inverseBindMatrices.resize(2);
    SceneNodeDesc mesh;
    mesh.kind = SceneNodeKind::Mesh;
    // Batches count indices, and vertREnd is the last vertex itself, not one past it. The second
    // row draws indices 1, 2, 3 within vertices 1 to 3. The others fail in turn: 3 + 6 runs past
    // the 6 indices, vertex 4 does not exist, and the batch uses vertex 0, which lies below its
    // range's start of 1.
    const struct {
        uint32_t batchStart, batchCount, vertRStart, vertREnd;
        bool fits;
    } cases[] = {{0, 6, 0, 3, true},
                 {3, 3, 1, 3, true},
                 {3, 6, 0, 3, false},
                 {0, 6, 0, 4, false},
                 {0, 6, 1, 3, false}};
    // One mesh is reused for each row, so all four fields are set every time.
    for (const auto &c : cases) {
        mesh.batchStart = c.batchStart;
        mesh.batchCount = c.batchCount;
        mesh.vertRStart = c.vertRStart;
        mesh.vertREnd = c.vertREnd;
        EXPECT_EQ(nodeFitsGeometry(mesh, g), c.fits)
            << c.batchStart << " " << c.batchCount << " " << c.vertRStart;
    }
    SceneNodeDesc joint;
    joint.kind = SceneNodeKind::Joint;
    // Two matrices allow joints 0 and 1, so 1 is the last that fits and 2 the first that doesn't.
    joint.jointIndex = 1;
    EXPECT_TRUE(nodeFitsGeometry(joint, g));
    joint.jointIndex = 2;
    EXPECT_FALSE(nodeFitsGeometry(joint, g));
}

TEST(MaterialFile, ShaderSamplersAndUniforms) {
    const auto bytes = bytesOf(R"(<Material>
      <Shader source="lit.shader.xml"/>
      <Sampler name="albedoMap" map="ground.tga"/>
      <Sampler name="detailMap" map="sub/detail.tga"/>
      <Uniform name="tint" a="0.5" b="1" c="0.25"/>
    </Material>)");
    const auto m = parseMaterial(bytes.data(), bytes.size());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shader, "lit.shader.xml");
    ASSERT_EQ(m->samplers.size(), 2u);
    // Samplers are kept in file order as pairs of name and map.
    EXPECT_EQ(m->samplers[1].first, "detailMap");
    EXPECT_EQ(m->samplers[1].second, "sub/detail.tga");
    ASSERT_EQ(m->uniforms.size(), 1u);
    // The file gives no d, so the fourth value is 0. The outer parentheses keep the macro from
    // splitting its arguments at the commas in the braces.
    EXPECT_EQ(m->uniforms[0].second, (std::array<float, 4>{0.5f, 1, 0.25f, 0}));
}

TEST(MaterialFile, MalformedFilesAreRefused) {
    auto material = [](const std::string &body) { return "<Material>" + body + "</Material>"; };
    // A valid Shader element. Rows about samplers and uniforms start with it, because a material
    // without a shader is refused for that alone.
    const std::string shader = "<Shader source=\"s.shader.xml\"/>";
    const XmlCase cases[] = {
        {"no shader", material("<Sampler name=\"a\" map=\"a.tga\"/>"), FormatError::MissingElement},
        {"two shaders", material(shader + shader), FormatError::BadValue},
        {"shader without source", material("<Shader/>"), FormatError::MissingAttribute},
        {"shader outside the folder", material("<Shader source=\"../s.shader.xml\"/>"),
         FormatError::UnsafeReference},
        {"sampler without map", material(shader + "<Sampler name=\"a\"/>"),
         FormatError::MissingAttribute},
        {"absolute map", material(shader + "<Sampler name=\"a\" map=\"/tmp/a.tga\"/>"),
         FormatError::UnsafeReference},
        {"sampler twice",
         material(shader +
                  "<Sampler name=\"a\" map=\"a.tga\"/><Sampler name=\"a\" map=\"b.tga\"/>"),
         FormatError::BadValue},
        {"uniform value not a number", material(shader + "<Uniform name=\"u\" a=\"one\"/>"),
         FormatError::BadValue},
        {"uniform without name", material(shader + "<Uniform a=\"1\"/>"),
         FormatError::MissingAttribute},
        {"unknown element", material(shader + "<Texture/>"), FormatError::UnknownElement},
        {"too many entries",
         material(shader +
                  [] {
                      std::string s;
                      // Each uniform gets its own name, u0 to u69, so the number of entries is
                      // what is wrong and not a repeated name.
                      for (int i = 0; i < 70; ++i)
                          s += "<Uniform name=\"u" + std::to_string(i) + "\"/>";
                      return s;
                  }()),
         FormatError::TooLarge},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(parseMaterial, c.text), c.expected) << c.what;
}

TEST(ShaderFile, ContextsIncludesAndSources) {
    // The two contexts cover both ways of giving source and state: LIGHTING sets attributes and
    // uses CDATA, needed because its source holds a bare <, while SHADOWMAP sets nothing and shows
    // the defaults.
    const auto bytes = bytesOf(R"(<Shader>
      <Include name="common.glsl"/>
      <Context id="LIGHTING" blend="add" depthWrite="false" cull="none">
        <VertexShader><![CDATA[#version 110
void main() { gl_Position = vec4(0.0) < 1 ? vec4(1.0) : vec4(0.0); }]]></VertexShader>
        <FragmentShader>#version 110
void main() {}</FragmentShader>
      </Context>
      <Context id="SHADOWMAP">
        <VertexShader>v</VertexShader><FragmentShader>f</FragmentShader>
      </Context>
    </Shader>)");
    const auto s = parseShader(bytes.data(), bytes.size());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->includes, std::vector<std::string>{"common.glsl"});
    ASSERT_EQ(s->contexts.size(), 2u);
    const ShaderContextDesc *lighting = s->findContext("LIGHTING");
    // The context is reached through a pointer that is null for an unknown id, so stop before
    // using it.
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->blend, ShaderContextDesc::Blend::Add);
    EXPECT_FALSE(lighting->depthWrite);
    // LIGHTING does not mention depthTest, so this is the default, unaffected by
    // depthWrite="false" beside it.
    EXPECT_TRUE(lighting->depthTest);
    EXPECT_FALSE(lighting->cullBack);
    EXPECT_NE(lighting->vertexSource.find("vec4(0.0) < 1"),
              std::string::npos);  // CDATA kept verbatim
    // An exact match: the line break inside the source is kept, and nothing is added around it.
    EXPECT_EQ(lighting->fragmentSource, "#version 110\nvoid main() {}");
    const ShaderContextDesc *shadow = s->findContext("SHADOWMAP");
    ASSERT_NE(shadow, nullptr);
    // Without attributes a context replaces what is there, writes depth and culls back faces.
    EXPECT_EQ(shadow->blend, ShaderContextDesc::Blend::Replace);
    EXPECT_TRUE(shadow->depthWrite);
    EXPECT_TRUE(shadow->cullBack);
    EXPECT_EQ(s->findContext("AMBIENT"), nullptr);
}

TEST(ShaderFile, MalformedFilesAreRefused) {
    // One valid pair of shaders. The row with two vertex shaders puts an empty one in front of it,
    // so even an empty element counts as the first.
    const std::string sources = "<VertexShader>v</VertexShader><FragmentShader>f</FragmentShader>";
    auto shader = [](const std::string &body) { return "<Shader>" + body + "</Shader>"; };
    // Unknown words are refused and not replaced by a default: blend="multiply", cull="front" and
    // depthTest="yes" are each a bad value. The unterminated CDATA swallows the closing tags after
    // it, so the fault is in the XML itself and not a missing fragment shader.
    const XmlCase cases[] = {
        {"no context", shader("<Include name=\"a.glsl\"/>"), FormatError::MissingElement},
        {"context without id", shader("<Context>" + sources + "</Context>"),
         FormatError::MissingAttribute},
        {"same id twice",
         shader("<Context id=\"A\">" + sources + "</Context><Context id=\"A\">" + sources +
                "</Context>"),
         FormatError::BadValue},
        {"no fragment shader", shader("<Context id=\"A\"><VertexShader>v</VertexShader></Context>"),
         FormatError::MissingElement},
        {"two vertex shaders", shader("<Context id=\"A\"><VertexShader/>" + sources + "</Context>"),
         FormatError::BadValue},
        {"unknown blend", shader("<Context id=\"A\" blend=\"multiply\">" + sources + "</Context>"),
         FormatError::BadValue},
        {"unknown cull", shader("<Context id=\"A\" cull=\"front\">" + sources + "</Context>"),
         FormatError::BadValue},
        {"bad boolean", shader("<Context id=\"A\" depthTest=\"yes\">" + sources + "</Context>"),
         FormatError::BadValue},
        {"include outside the folder",
         shader("<Include name=\"../../a.glsl\"/><Context id=\"A\">" + sources + "</Context>"),
         FormatError::UnsafeReference},
        {"unknown element", shader("<Program/>"), FormatError::UnknownElement},
        {"unterminated CDATA",
         shader("<Context id=\"A\"><VertexShader><![CDATA[v</VertexShader></Context>"),
         FormatError::MalformedXml},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(parseShader, c.text), c.expected) << c.what;
}

TEST(PipelineFile, StagesAndCommandsInOrder) {
    // The second stage clears depth without giving a colour, which the checks below tell apart
    // from the first stage's clear of both.
    const auto bytes = bytesOf(R"(<Pipeline>
      <Stage name="scene">
        <ClearTarget color="0.1 0.2 0.3 1" depth="true"/>
        <DrawSky context="SKY"/>
        <DrawGeometry context="AMBIENT"/>
        <DoLights/>
      </Stage>
      <Stage name="overlays"><ClearTarget depth="true"/><DrawOverlays context="OVERLAY"/></Stage>
    </Pipeline>)");
    const auto p = parsePipeline(bytes.data(), bytes.size());
    ASSERT_TRUE(p);
    ASSERT_EQ(p->stages.size(), 2u);
    const auto &first = p->stages[0].commands;
    // Commands are indexed up to 3 below, and their order is the order in the file.
    ASSERT_EQ(first.size(), 4u);
    using Kind = PipelineCommand::Kind;
    EXPECT_EQ(first[0].kind, Kind::ClearTarget);
    EXPECT_TRUE(first[0].clearColorBuffer);
    EXPECT_TRUE(first[0].clearDepth);
    EXPECT_EQ(first[0].clearColor[2], 0.3f);
    EXPECT_EQ(first[1].kind, Kind::DrawSky);
    EXPECT_EQ(first[1].context, "SKY");
    EXPECT_EQ(first[3].kind, Kind::DoLights);
    // Colour is cleared only when the element names one; depth="true" alone leaves the colour
    // buffer as it is.
    EXPECT_FALSE(p->stages[1].commands[0].clearColorBuffer);
    EXPECT_EQ(p->stages[1].commands[1].kind, Kind::DrawOverlays);
}

TEST(PipelineFile, MalformedFilesAreRefused) {
    auto stage = [](const std::string &body) {
        return "<Pipeline><Stage>" + body + "</Stage></Pipeline>";
    };
    // A colour takes exactly four numbers, so three and five are both refused. A command directly
    // under Pipeline is an unknown element even when its name is valid inside a Stage.
    const XmlCase cases[] = {
        {"no stage", "<Pipeline/>", FormatError::MissingElement},
        {"command outside a stage", "<Pipeline><DoLights/></Pipeline>",
         FormatError::UnknownElement},
        {"unknown command", stage("<DrawEverything/>"), FormatError::UnknownElement},
        {"draw without context", stage("<DrawGeometry/>"), FormatError::MissingAttribute},
        {"colour with three values", stage("<ClearTarget color=\"1 0 0\"/>"),
         FormatError::BadValue},
        {"colour with five values", stage("<ClearTarget color=\"1 0 0 1 1\"/>"),
         FormatError::BadValue},
        {"colour not numbers", stage("<ClearTarget color=\"red\"/>"), FormatError::BadValue},
        {"too many stages",
         [] {
             std::string s = "<Pipeline>";
             // Empty stages are enough here: 100 of them must pass the limit on stages whatever
             // they hold.
             for (int i = 0; i < 100; ++i)
                 s += "<Stage/>";
             return s + "</Pipeline>";
         }(),
         FormatError::TooLarge},
        {"too many commands", stage([] {
             std::string s;
             // 300 commands in a single stage, each valid by itself, so their number is what gets
             // the file refused.
             for (int i = 0; i < 300; ++i)
                 s += "<DoLights/>";
             return s;
         }()),
         FormatError::TooLarge},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(parsePipeline, c.text), c.expected) << c.what;
}
