#version 120

// A grid vertex placed in the normal map by its texture coordinates.
uniform mat4 viewProj;

varying vec2 mapUv;

void main()
{
    gl_Position = viewProj * vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
    mapUv = gl_MultiTexCoord0.xy;
}
