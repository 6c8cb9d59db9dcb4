// A spot light with range falloff and a shadow map lookup.
// shadowParams: x 1 when the light has a shadow map, y the depth bias in scene
// units, z and w the near and far planes of the light's shadow frustum.
#ifdef KV_FRAGMENT_SHADER
uniform vec3 lightPosition;
uniform vec3 lightDirection;
uniform vec3 lightColor;
uniform float lightRadius;
uniform float lightCosCutoff;
uniform sampler2D shadowMap;
uniform vec4 shadowParams;
uniform float shadowTexel;

float lightDistance(float depth)
{
    float n = shadowParams.z;
    float f = shadowParams.w;
    return 2.0 * n * f / (f + n - (depth * 2.0 - 1.0) * (f - n));
}

float shadowTerm(vec4 shadowCoord, vec3 worldPos)
{
    if (shadowParams.x < 0.5 || shadowCoord.w <= 0.0)
        return 1.0;
    vec2 uv = shadowCoord.xy / shadowCoord.w;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        return 1.0;
    // Compare distances along the light's axis, so the bias is the same at any range.
    float receiver = dot(worldPos - lightPosition, lightDirection) - shadowParams.y;
    float lit = step(receiver, lightDistance(texture2D(shadowMap, uv + vec2(-shadowTexel, -shadowTexel)).r));
    lit += step(receiver, lightDistance(texture2D(shadowMap, uv + vec2(shadowTexel, -shadowTexel)).r));
    lit += step(receiver, lightDistance(texture2D(shadowMap, uv + vec2(-shadowTexel, shadowTexel)).r));
    lit += step(receiver, lightDistance(texture2D(shadowMap, uv + vec2(shadowTexel, shadowTexel)).r));
    return lit * 0.25;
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
