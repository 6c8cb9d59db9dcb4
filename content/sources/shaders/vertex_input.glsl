// Vertex inputs and skinning shared by every lit context. The engine defines
// KV_VERTEX_SHADER or KV_FRAGMENT_SHADER ahead of every include, so one file
// serves both stages. With KV_RIGID_VERTICES defined the vertices are used as
// they come; otherwise unskinned geometry reads joint 0 with weight 1, and the
// engine sets joint 0 to the identity for it.
#ifdef KV_VERTEX_SHADER
attribute vec3 vertexPosition;
attribute vec3 vertexNormal;
attribute vec2 vertexTexCoord;
attribute vec4 vertexJoints;
attribute vec4 vertexWeights;

uniform mat4 worldMatrix;
uniform mat4 viewProjMatrix;

#ifdef KV_RIGID_VERTICES
// Geometry that follows no joints, or that the engine posed already: the
// palette lookups would only cost time.
mat4 skinMatrix()
{
    return mat4(1.0);
}
#else
uniform mat4 jointMatrices[32];

mat4 skinMatrix()
{
    return jointMatrices[int(vertexJoints.x)] * vertexWeights.x +
           jointMatrices[int(vertexJoints.y)] * vertexWeights.y +
           jointMatrices[int(vertexJoints.z)] * vertexWeights.z +
           jointMatrices[int(vertexJoints.w)] * vertexWeights.w;
}
#endif
#endif
