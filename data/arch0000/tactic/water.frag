#version 120

// The sea's colour: the water's own colour, the mirrored scene as much as
// the Fresnel ramp lets it show at this angle, and the sun's highlight.
// Where nothing was mirrored the reflection is transparent and the water
// keeps its colour.
uniform vec4 sun_vec;
uniform float sun_shininess;
uniform float sun_strength;
uniform float reflrefr_offset;
uniform vec4 sun_colour;
uniform vec4 water_colour;
uniform float lod_bias;
uniform vec4 view_position;
uniform sampler2D mapFresnel;
uniform sampler2D mapNormal;
uniform sampler2D mapReflection;
// The scene's fog: mode 0 none, 1 exponential, 2 squared exponential, 3
// linear; params are density, start and end.
uniform float fog_mode;
uniform vec4 fog_colour;
uniform vec4 fog_params;

varying vec3 worldPos;
varying vec2 gridUv;
varying vec4 clipPos;

float fogAmount(float distance)
{
    if (fog_mode > 2.5)
        return clamp((distance - fog_params.y) / max(fog_params.z - fog_params.y, 0.0001), 0.0, 1.0);
    if (fog_mode > 1.5)
        return 1.0 - exp(-(fog_params.x * distance) * (fog_params.x * distance));
    if (fog_mode > 0.5)
        return 1.0 - exp(-fog_params.x * distance);
    return 0.0;
}

void main()
{
    vec3 n = normalize(texture2D(mapNormal, gridUv, lod_bias).xyz * 2.0 - 1.0);
    vec3 toEye = view_position.xyz - worldPos;
    float distance = length(toEye);
    vec3 v = toEye / max(distance, 0.0001);
    float fresnel = texture2D(mapFresnel, vec2(clamp(dot(v, n), 0.0, 1.0), 0.5)).r;
    // The mirrored camera saw the water point where this camera sees it;
    // the waves bend the lookup.
    vec2 screen = clipPos.xy / clipPos.w;
    vec2 mirrored = vec2(0.5 + 0.5 * screen.x, 0.5 - 0.5 * screen.y) + n.xz * reflrefr_offset;
    vec4 reflection = texture2D(mapReflection, mirrored);
    vec3 colour = mix(water_colour.rgb, reflection.rgb, fresnel * reflection.a);
    float highlight = sun_strength * pow(max(dot(reflect(-v, n), sun_vec.xyz), 0.0), sun_shininess);
    colour += highlight * sun_colour.rgb;
    float alpha = clamp(water_colour.a + fresnel + highlight, 0.0, 1.0);
    gl_FragColor = vec4(mix(colour, fog_colour.rgb, fogAmount(distance)), alpha);
}
