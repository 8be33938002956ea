#version 120

// A puff's corner, moved from its centre along the camera's right and up.
uniform mat4 worldView;
uniform mat4 projection;

varying vec2 puffUv;
varying vec4 shade;

void main()
{
    vec4 centre = worldView * gl_Vertex;
    vec2 corner = gl_MultiTexCoord0.xy;
    gl_Position = projection * vec4(centre.xy + corner, centre.zw);
    // The lower corners take the lower half of the quarter: images run down.
    vec2 side = step(vec2(0.0), corner);
    puffUv = gl_MultiTexCoord1.xy + 0.5 * vec2(side.x, 1.0 - side.y);
    shade = gl_Color;
}
