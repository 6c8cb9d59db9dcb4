// Vertex inputs and skinning shared by every lit context. The engine defines
// KV_VERTEX_SHADER or KV_FRAGMENT_SHADER ahead of every include, so one file
// serves both stages. Unskinned geometry reads joint 0 with weight 1, and the
// engine sets joint 0 to the identity for it.
#ifdef KV_VERTEX_SHADER
attribute vec3 vertexPosition;
attribute vec3 vertexNormal;
attribute vec2 vertexTexCoord;
attribute vec4 vertexJoints;
attribute vec4 vertexWeights;

uniform mat4 worldMatrix;
uniform mat4 viewProjMatrix;
uniform mat4 jointMatrices[32];

mat4 skinMatrix()
{
    return jointMatrices[int(vertexJoints.x)] * vertexWeights.x +
           jointMatrices[int(vertexJoints.y)] * vertexWeights.y +
           jointMatrices[int(vertexJoints.z)] * vertexWeights.z +
           jointMatrices[int(vertexJoints.w)] * vertexWeights.w;
}
#endif
