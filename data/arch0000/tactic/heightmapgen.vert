#version 120

// A grid vertex placed in the height map by its texture coordinates; the
// fragment samples the noise where the vertex lies on the water.
uniform mat4 viewProj;

varying vec2 water;

void main()
{
    gl_Position = viewProj * vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
    water = gl_Vertex.xz;
}
