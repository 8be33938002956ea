#version 120

// The sea's height per unit of strength, halved (the normal pass's amplitude
// is twice the strength) and stored about 0.5, so that a target without
// signed texels keeps it too.  The noise textures hold 16-bit values offset
// by 32768, four octaves each, noise1 sixteen times finer than noise0; the
// grid's own heights sample them at water x, z times scale x 2048 in cells of
// 4096, a quarter of a texel's weight per sample.
uniform sampler2D noise0;
uniform sampler2D noise1;
uniform float scale;

varying vec2 water;

float noiseAt(sampler2D noise, vec2 where)
{
    return texture2D(noise, where).r * 65535.0 - 32768.0;
}

void main()
{
    vec2 where = water * scale / 256.0;
    float sum = noiseAt(noise0, where) + noiseAt(noise1, where * 16.0);
    float height = sum * 0.25 / 16384.0;
    gl_FragColor = vec4(vec3(0.5 + 0.5 * height), 1.0);
}
