// A spot light with range falloff and a shadow map lookup.
// shadowParams: x 1 when the light has a shadow map, y the depth bias in scene
// units, z and w the near and far planes of the light's shadow frustum.
#ifdef KV_FRAGMENT_SHADER
uniform vec3 lightPosition;
uniform vec3 lightDirection;
uniform vec3 lightColor;
uniform float lightRadius;
uniform float lightCosCutoff;
uniform sampler2DShadow shadowMap;
uniform vec4 shadowParams;

float shadowTerm(vec4 shadowCoord, vec3 worldPos)
{
    if (shadowParams.x < 0.5 || shadowCoord.w <= 0.0)
        return 1.0;
    vec2 uv = shadowCoord.xy / shadowCoord.w;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        return 1.0;
    // The bias applies along the light's axis in scene units, so it is the
    // same at any range; the comparison itself is in the map's depth units.
    float n = shadowParams.z;
    float f = shadowParams.w;
    float distance = max(dot(worldPos - lightPosition, lightDirection) - shadowParams.y, n);
    float depth = ((f + n) / (f - n) - 2.0 * f * n / ((f - n) * distance)) * 0.5 + 0.5;
    return shadow2D(shadowMap, vec3(uv, depth)).r;
}

vec3 spotLight(vec3 worldPos, vec3 normal, vec3 albedo, vec4 shadowCoord)
{
    vec3 toLight = lightPosition - worldPos;
    float dist = length(toLight);
    vec3 l = toLight / max(dist, 0.0001);
    float diffuse = max(dot(normal, l), 0.0);
    float cosAngle = dot(-l, lightDirection);
    float cone = smoothstep(lightCosCutoff, mix(lightCosCutoff, 1.0, 0.25), cosAngle);
    float range = clamp(1.0 - (dist * dist) / (lightRadius * lightRadius), 0.0, 1.0);
    float amount = diffuse * cone * range;
    if (amount <= 0.0)
        return vec3(0.0);
    return albedo * lightColor * amount * shadowTerm(shadowCoord, worldPos);
}
#endif
