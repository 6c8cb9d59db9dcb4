// Up to two spot lights in one pass, each with range falloff and a shadow map
// lookup; lightCount says how many of the arrays' entries hold a light.
// shadowParams: x 1 when the light has a shadow map, y the depth bias in scene
// units, z and w the near and far planes of the light's shadow frustum.
#ifdef KV_FRAGMENT_SHADER
uniform int lightCount;
uniform vec3 lightPosition[2];
uniform vec3 lightDirection[2];
uniform vec3 lightColor[2];
uniform float lightRadius[2];
uniform float lightCosCutoff[2];
uniform vec4 shadowParams[2];
uniform sampler2DShadow shadowMap[2];

float shadowTerm(sampler2DShadow map, vec4 params, vec3 position, vec3 direction,
                 vec4 shadowCoord, vec3 worldPos)
{
    if (params.x < 0.5 || shadowCoord.w <= 0.0)
        return 1.0;
    vec2 uv = shadowCoord.xy / shadowCoord.w;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        return 1.0;
    // The bias applies along the light's axis in scene units, so it is the
    // same at any range; the comparison itself is in the map's depth units.
    float n = params.z;
    float f = params.w;
    float distance = max(dot(worldPos - position, direction) - params.y, n);
    float depth = ((f + n) / (f - n) - 2.0 * f * n / ((f - n) * distance)) * 0.5 + 0.5;
    return shadow2D(map, vec3(uv, depth)).r;
}

// Diffuse light of one spot light before its shadow: cone, range and angle.
float spotAmount(vec3 position, vec3 direction, float radius, float cosCutoff,
                 vec3 worldPos, vec3 normal)
{
    vec3 toLight = position - worldPos;
    float dist = length(toLight);
    vec3 l = toLight / max(dist, 0.0001);
    float diffuse = max(dot(normal, l), 0.0);
    float cone = smoothstep(cosCutoff, mix(cosCutoff, 1.0, 0.25), dot(-l, direction));
    float range = clamp(1.0 - (dist * dist) / (radius * radius), 0.0, 1.0);
    return diffuse * cone * range;
}

vec3 spotLights(vec3 worldPos, vec3 normal, vec3 albedo, vec4 shadowCoord0, vec4 shadowCoord1)
{
    vec3 light = vec3(0.0);
    float a = spotAmount(lightPosition[0], lightDirection[0], lightRadius[0], lightCosCutoff[0],
                         worldPos, normal);
    if (a > 0.0)
        light += lightColor[0] * a *
                 shadowTerm(shadowMap[0], shadowParams[0], lightPosition[0], lightDirection[0],
                            shadowCoord0, worldPos);
    if (lightCount > 1) {
        a = spotAmount(lightPosition[1], lightDirection[1], lightRadius[1], lightCosCutoff[1],
                       worldPos, normal);
        if (a > 0.0)
            light += lightColor[1] * a *
                     shadowTerm(shadowMap[1], shadowParams[1], lightPosition[1], lightDirection[1],
                                shadowCoord1, worldPos);
    }
    return albedo * light;
}
#endif
