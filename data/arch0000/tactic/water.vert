#version 120

// A vertex of the sea's grid, already on the water in world space.
uniform mat4 matViewProj;

varying vec3 worldPos;
varying vec2 gridUv;
varying vec4 clipPos;

void main()
{
    vec4 position = vec4(gl_Vertex.xyz, 1.0);
    clipPos = matViewProj * position;
    gl_Position = clipPos;
    worldPos = position.xyz;
    gridUv = gl_MultiTexCoord0.xy;
}
