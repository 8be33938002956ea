#version 120

uniform sampler2D puffs;

varying vec2 puffUv;
varying vec4 shade;

void main()
{
    gl_FragColor = texture2D(puffs, puffUv) * shade;
}
