/*
 * Converts between .geo bytes and GeometryData. parseGeometry settles magic, counts, flags and
 * exact size from the header before it allocates, then reads the arrays in file order and hands
 * the result to validate. writeGeometry runs the same validate first and writes in the same order,
 * so the two must change together, along with expectedSize.
 */
#include "geometry_format.h"

#include "byte_io.h"

namespace kv::formats {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'G', '1'};
constexpr uint32_t kFlagSkinned = 1;

// Bytes per vertex and per index of the layout, for the size check.
uint64_t expectedSize(uint32_t vertices, uint32_t indices, uint32_t joints, bool skinned) {
    // 32 bytes per vertex, or 52 when skinned (four index bytes and four float weights). The 20
    // below is the magic plus four header words. An unskinned triangle with 3 indices and no
    // joints takes 20 + 96 + 12 = 128 bytes. The 64-bit sums can't overflow for any 32-bit counts.
    const uint64_t perVertex = (3 + 3 + 2) * 4 + (skinned ? 4 + 16 : 0);
    return 20 + uint64_t(vertices) * perVertex + uint64_t(indices) * 4 + uint64_t(joints) * 64;
}

FormatError validate(const GeometryData &g) {
    const size_t v = g.positions.size() / 3;
    // All three arrays must describe the same number of vertices: 9 position floats need 9 normal
    // floats and 6 texture coordinates.
    if (g.positions.size() % 3 || g.normals.size() != v * 3 || g.texCoords.size() != v * 2)
        return FormatError::BadValue;
    if (v > kMaxVertices || g.indices.size() > kMaxIndices ||
        g.inverseBindMatrices.size() > kMaxJoints)
        return FormatError::TooLarge;
    if (g.indices.size() % 3)
        return FormatError::BadValue;
    // Either array counts as skinned here, so weights without indices fail the size check below
    // instead of being dropped silently by the writer.
    const bool skinned = !g.jointIndices.empty() || !g.jointWeights.empty();
    if (skinned) {
        if (g.jointIndices.size() != v * 4 || g.jointWeights.size() != v * 4 ||
            g.inverseBindMatrices.empty())
            return FormatError::BadValue;
        for (uint8_t j : g.jointIndices)
            if (j >= g.inverseBindMatrices.size())
                return FormatError::IndexOutOfRange;
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // The weights of a vertex need not add up to 1.
        for (float w : g.jointWeights)
            if (!(w >= 0 && w <= 1))
                return FormatError::BadValue;
    }
    // With no vertices every index is out of range, so such a geometry must have no indices
    // either.
    for (uint32_t i : g.indices)
        if (i >= v)
            return FormatError::IndexOutOfRange;
    if (!detail::allFinite(g.positions.data(), g.positions.size()) ||
        !detail::allFinite(g.normals.data(), g.normals.size()) ||
        !detail::allFinite(g.texCoords.data(), g.texCoords.size()))
        return FormatError::BadValue;
    for (const auto &m : g.inverseBindMatrices)
        if (!detail::allFinite(m.data(), m.size()))
            return FormatError::BadValue;
    return FormatError::None;
}

}  // namespace

std::optional<GeometryData> parseGeometry(const uint8_t *data, size_t size, FormatError *error) {
    auto fail = [&](FormatError e) -> std::optional<GeometryData> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    detail::ByteReader in(data, size);
    if (const FormatError e = detail::readMagic(in, kMagic); e != FormatError::None)
        return fail(e);
    // Declarators are evaluated left to right, so the four reads follow the header's order; as
    // arguments of one call their order would not be fixed.
    const uint32_t vertexCount = in.u32(), indexCount = in.u32(), jointCount = in.u32(),
                   flags = in.u32();
    // A failed read yields zeros, so this must come before the values are judged.
    if (in.failed())
        return fail(FormatError::Truncated);
    if (flags & ~kFlagSkinned)
        return fail(FormatError::Unsupported);
    const bool skinned = flags & kFlagSkinned;
    if (vertexCount > kMaxVertices || indexCount > kMaxIndices || jointCount > kMaxJoints)
        return fail(FormatError::TooLarge);
    // A skinned geometry keeps its joint data in its vertices: without vertices
    // nothing would say it was skinned.
    if (indexCount % 3 || (skinned && (jointCount == 0 || vertexCount == 0)))
        return fail(FormatError::BadValue);
    // Counts are checked against the bytes present before anything is allocated.
    const uint64_t expected = expectedSize(vertexCount, indexCount, jointCount, skinned);
    // Both sides count from the first byte of the magic. Equality is required, so the size alone
    // fixes where each array starts and ends.
    if (size < expected)
        return fail(FormatError::Truncated);
    if (size > expected)
        return fail(FormatError::TrailingData);

    GeometryData g;
    g.positions.resize(size_t(vertexCount) * 3);
    g.normals.resize(size_t(vertexCount) * 3);
    g.texCoords.resize(size_t(vertexCount) * 2);
    // finiteFloats also returns false at the end of the data, but the size check has ruled that
    // out, so BadValue is the right code.
    if (!in.finiteFloats(g.positions.data(), g.positions.size()) ||
        !in.finiteFloats(g.normals.data(), g.normals.size()) ||
        !in.finiteFloats(g.texCoords.data(), g.texCoords.size()))
        return fail(FormatError::BadValue);
    if (skinned) {
        g.jointIndices.resize(size_t(vertexCount) * 4);
        g.jointWeights.resize(size_t(vertexCount) * 4);
        // The result can be ignored because the reader remembers a failure; in.failed() below
        // would report it.
        in.bytes(g.jointIndices.data(), g.jointIndices.size());
        if (!in.finiteFloats(g.jointWeights.data(), g.jointWeights.size()))
            return fail(FormatError::BadValue);
    }
    g.indices.resize(indexCount);
    for (auto &i : g.indices)
        i = in.u32();
    g.inverseBindMatrices.resize(jointCount);
    for (auto &m : g.inverseBindMatrices)
        if (!in.finiteFloats(m.data(), 16))
            return fail(FormatError::BadValue);
    if (in.failed())
        return fail(FormatError::Truncated);
    // Covers what reading alone doesn't: indices against their tables and weights within [0, 1].
    if (const FormatError e = validate(g); e != FormatError::None)
        return fail(e);
    if (error)
        *error = FormatError::None;
    return g;
}

std::vector<uint8_t> writeGeometry(const GeometryData &g) {
    // An empty result can only mean refusal, since even a geometry without vertices gives a
    // 20-byte header.
    if (validate(g) != FormatError::None)
        return {};
    const bool skinned = !g.jointIndices.empty();
    detail::ByteWriter out;
    out.bytes(kMagic, 4);
    // The narrowing casts here lose nothing, because validate has capped the counts.
    out.u32(g.vertexCount());
    out.u32(static_cast<uint32_t>(g.indices.size()));
    out.u32(static_cast<uint32_t>(g.inverseBindMatrices.size()));
    out.u32(skinned ? kFlagSkinned : 0);
    out.floats(g.positions.data(), g.positions.size());
    out.floats(g.normals.data(), g.normals.size());
    out.floats(g.texCoords.data(), g.texCoords.size());
    if (skinned) {
        out.bytes(g.jointIndices.data(), g.jointIndices.size());
        out.floats(g.jointWeights.data(), g.jointWeights.size());
    }
    for (uint32_t i : g.indices)
        out.u32(i);
    for (const auto &m : g.inverseBindMatrices)
        out.floats(m.data(), 16);
    return out.take();
}

}  // namespace kv::formats
