/*
 * Holds the GLSL bodies of the renderer's programs and pairs them into named vertex and fragment
 * sources. The bodies have no #version line, because withPreamble() puts the dialect's own in
 * front, so they must stay within what GL 3.3 and GLES 3.0 share. Stages are linked by matching
 * `out` and `in` names, and uniforms are found by string, so a rename must reach both the other
 * stage and the C++ that sets it.
 */
#include "platform/render/gl/Shaders.h"

namespace platform::gfx::gl::shaders {

namespace {

// Shared by every 3D program that fogs: distance fog by the three standard formulas.
#define CORVALIS_FOG_GLSL                                                            \
    "uniform int uFogMode;\n" /* -1 off, 0 linear, 1 exponential, 2 squared */       \
    "uniform vec4 uFogColor;\n"                                                      \
    "uniform vec3 uFogParams;\n" /* start, end, density */                           \
    "uniform vec3 uCameraPos;\n"                                                     \
    "vec3 applyFog(vec3 color, vec3 worldPos) {\n"                                   \
    "    if (uFogMode < 0) return color;\n"                                          \
    "    float d = length(worldPos - uCameraPos);\n"                                 \
    "    float f;\n"                                                                 \
    "    if (uFogMode == 0) {\n"                                                     \
    "        float span = max(uFogParams.y - uFogParams.x, 1e-4);\n"                 \
    "        f = (uFogParams.y - d) / span;\n"                                       \
    "    } else if (uFogMode == 1) {\n"                                              \
    "        f = exp(-uFogParams.z * d);\n"                                          \
    "    } else {\n"                                                                 \
    "        float x = uFogParams.z * d;\n"                                          \
    "        f = exp(-x * x);\n"                                                     \
    "    }\n"                                                                        \
    "    return mix(uFogColor.rgb, color, clamp(f, 0.0, 1.0));\n"                    \
    "}\n"

// Attribute locations match the layout GpuMesh sets up. uUvTransform scales by xy and then shifts
// by zw. The shadow offset is measured in world units along the normal, which must not be zero
// because it is normalised.
constexpr std::string_view kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec4 uUvTransform;
uniform float uShadowNormalOffset;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadowCoord;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    // Sampling a little off the surface keeps it from shadowing itself.
    vShadowCoord = uLightViewProjection * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
    gl_Position = uViewProjection * world;
}
)";

// Sums ambient, sun and up to 8 local lights, the array size that uLightCount must not exceed.
// Points outside the shadow map count as lit; mode 1 takes one sample, other nonzero modes average
// 5 by 5. At half its range a light keeps (1 - 0.25) squared, about 0.56. A kind above 0.5 makes
// it a spot, fading in over the first fifth from cosOuter towards 1, so 0.5 gives 0.6. Sun and
// spot directions point the way the light travels and should be unit length. Unlit surfaces skip
// all this but still get emission and fog.
constexpr const char* kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadowCoord;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uEmission;
uniform int uUnlit;
uniform vec3 uAmbient;
uniform int uHasSun;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform int uShadowMode;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform float uShadowBias;
uniform sampler2DShadow uShadowMap;
uniform int uLightCount;
uniform vec4 uLightPositionRange[8];
uniform vec4 uLightColorKind[8];
uniform vec4 uLightDirectionCos[8];
)" CORVALIS_FOG_GLSL R"(
float sunShadow() {
    if (uShadowMode == 0) return 1.0;
    vec3 p = vShadowCoord.xyz / vShadowCoord.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    p.z -= uShadowBias;
    float lit = 0.0;
    if (uShadowMode == 1) {
        lit = texture(uShadowMap, p);
    } else {
        for (int y = -2; y <= 2; ++y) {
            for (int x = -2; x <= 2; ++x) {
                lit += texture(uShadowMap, p + vec3(float(x), float(y), 0.0) * uShadowTexel);
            }
        }
        lit /= 25.0;
    }
    return mix(1.0, lit, uShadowStrength);
}
void main() {
    vec4 base = uColor * texture(uTexture, vUv);
    vec3 color = base.rgb;
    if (uUnlit == 0) {
        vec3 normal = normalize(vNormal);
        vec3 light = uAmbient;
        if (uHasSun == 1) {
            light += uSunColor * max(dot(normal, -uSunDirection), 0.0) * sunShadow();
        }
        for (int i = 0; i < uLightCount; ++i) {
            vec3 toLight = uLightPositionRange[i].xyz - vWorldPos;
            float d = length(toLight);
            vec3 l = toLight / max(d, 1e-4);
            float r = d / max(uLightPositionRange[i].w, 1e-4);
            float falloff = clamp(1.0 - r * r, 0.0, 1.0);
            falloff *= falloff;
            if (uLightColorKind[i].w > 0.5) {
                float cosOuter = uLightDirectionCos[i].w;
                float cosInner = mix(cosOuter, 1.0, 0.2);
                falloff *= smoothstep(cosOuter, cosInner, dot(-l, uLightDirectionCos[i].xyz));
            }
            light += uLightColorKind[i].rgb * max(dot(normal, l), 0.0) * falloff;
        }
        color *= light;
    }
    color += uEmission;
    fragColor = vec4(applyFog(color, vWorldPos), base.a);
}
)";

// Reads just the position, so the same vertex arrays serve here. Its light matrix must be the one
// the lit pass uses, or the shadow comparison will not line up.
constexpr std::string_view kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

// Empty because depth is written without any help from the shader.
constexpr std::string_view kDepthFragment = R"(
void main() {}
)";

// Vertex ids 0, 1 and 2 give uv (0,0), (2,0) and (0,2), hence corners (-1,-1), (3,-1) and (-1,3).
// That one triangle covers the screen, with uv running 0 to 1 across the visible part and no
// diagonal seam.
constexpr std::string_view kFullScreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr std::string_view kSkyFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform mat4 uInverseViewProjection;
uniform int uUseCubemap;
uniform samplerCube uCubemap;
uniform vec4 uTint;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
void main() {
    vec2 ndc = vUv * 2.0 - 1.0;
    vec4 nearPoint = uInverseViewProjection * vec4(ndc, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(ndc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    vec3 color;
    if (uUseCubemap == 1) {
        color = texture(uCubemap, dir).rgb;
    } else if (dir.y >= 0.0) {
        color = mix(uHorizon.rgb, uTop.rgb, pow(dir.y, 0.6));
    } else {
        color = mix(uHorizon.rgb, uBottom.rgb, pow(-dir.y, 0.6));
    }
    fragColor = vec4(color * uTint.rgb, 1.0);
}
)";

// Opacity scales alpha and not colour, which suits ordinary, non-premultiplied blending.
constexpr std::string_view kPictureFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform float uOpacity;
void main() {
    vec4 c = texture(uTexture, vUv);
    fragColor = vec4(c.rgb, c.a * uOpacity);
}
)";

// Positions arrive already in world space, so there is no model matrix. Location 1 is uv and 2 is
// colour here, unlike GpuMesh's layout.
constexpr std::string_view kEffectVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorldPos;
out vec2 vUv;
out vec4 vColor;
void main() {
    vWorldPos = aPosition;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The round sprite is solid out to radius 0.6, half transparent at 0.8 and gone at 1, so the
// quad's corners vanish. Fog blends towards its colour by distance: linear fog from 10 to 50 keeps
// 0.75 of the colour at distance 20.
constexpr const char* kEffectFragment = R"(
in vec3 vWorldPos;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform int uRoundSprite;
)" CORVALIS_FOG_GLSL R"(
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    if (uRoundSprite == 1) {
        float r = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.6, 1.0, r);
    }
    fragColor = vec4(applyFog(c.rgb, vWorldPos), c.a);
}
)";

// Maps pixels to clip space with y upwards: on an 800 by 600 screen (0,0) is the bottom left
// corner and (400,300) the centre. aLocal passes through for the radial fill.
constexpr std::string_view kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The radial fill measures the angle around (0.5, 0.5) in turns from uFillStart, and a negative
// uFillDirection reverses the sweep. With start 0, direction 1 and amount 0.25, a point to the
// left is at 0.5 turns and is discarded. As an alpha mask, the texture's red channel scales the
// vertex alpha.
constexpr std::string_view kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform int uAlphaMask;
uniform int uRadial;
uniform float uFillAmount;
uniform float uFillStart;
uniform float uFillDirection;
void main() {
    if (uRadial == 1) {
        vec2 d = vLocal - 0.5;
        float a = atan(d.y, d.x);
        float turn = fract((a - uFillStart) * uFillDirection / 6.28318530718 + 1.0);
        if (turn > uFillAmount) discard;
    }
    vec4 t = texture(uTexture, vUv);
    fragColor = uAlphaMask == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Scaling the whole colour by its excess brightness keeps the hue: (2, 1, 0.5) with threshold 1
// becomes (1, 0.5, 0.25). The 1e-4 floor avoids dividing by zero on black.
constexpr std::string_view kBrightPassFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform float uThreshold;
void main() {
    vec3 c = texture(uSource, vUv).rgb;
    float brightness = max(c.r, max(c.g, c.b));
    float knee = max(brightness - uThreshold, 0.0) / max(brightness, 1e-4);
    fragColor = vec4(c * knee, 1.0);
}
)";

// The fractional offsets land between texels, so linear filtering blends two per fetch and five
// fetches cover nine texels; nearest filtering would break this. The weights add up to 1, which
// preserves brightness.
constexpr std::string_view kBlurFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uStep;
void main() {
    vec3 sum = texture(uSource, vUv).rgb * 0.227027;
    sum += texture(uSource, vUv + uStep * 1.384615).rgb * 0.316216;
    sum += texture(uSource, vUv - uStep * 1.384615).rgb * 0.316216;
    sum += texture(uSource, vUv + uStep * 3.230769).rgb * 0.070270;
    sum += texture(uSource, vUv - uStep * 3.230769).rgb * 0.070270;
    fragColor = vec4(sum, 1.0);
}
)";

// Contrast pivots on 0.5, so 0.75 at contrast 1.2 becomes 0.8. Saturation 0 gives grey. Clamping
// comes last so that the earlier steps work on the unclipped range.
constexpr std::string_view kCompositeFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uBloomIntensity;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform vec4 uTint;
void main() {
    vec3 c = texture(uScene, vUv).rgb + texture(uBloom, vUv).rgb * uBloomIntensity;
    c *= uExposure;
    c = (c - 0.5) * uContrast + 0.5;
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(luma), c, uSaturation) * uTint.rgb;
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

} // namespace

// The vertex stage chosen here must write what the fragment stage reads; the full-screen one
// supplies just vUv.
const ShaderSource kLit{"lit", kLitVertex, kLitFragment};
const ShaderSource kDepth{"depth", kDepthVertex, kDepthFragment};
const ShaderSource kSky{"sky", kFullScreenVertex, kSkyFragment};
const ShaderSource kPicture{"view picture", kFullScreenVertex, kPictureFragment};
const ShaderSource kEffect{"effect", kEffectVertex, kEffectFragment};
const ShaderSource kUi{"ui", kUiVertex, kUiFragment};
const ShaderSource kBrightPass{"bright pass", kFullScreenVertex, kBrightPassFragment};
const ShaderSource kBlur{"blur", kFullScreenVertex, kBlurFragment};
const ShaderSource kComposite{"composite", kFullScreenVertex, kCompositeFragment};

} // namespace platform::gfx::gl::shaders

namespace platform::gfx::gl {

// Lists the sources by hand, so a new program has to be added here as well to be included.
std::vector<ShaderSource> allShaderSources() {
    using namespace shaders;
    return {kLit, kDepth, kSky, kPicture, kEffect, kUi, kBrightPass, kBlur, kComposite};
}

} // namespace platform::gfx::gl
