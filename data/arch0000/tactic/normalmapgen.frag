#version 120

// The water's normal from the height map's neighbours.  The corners are the
// grid's corners on the water (homogeneous, as the projector left them), so
// a texel's neighbours lie as far apart on the water as the grid spreads
// them; the normal is stored as 0.5 + 0.5 n.
uniform sampler2D hmap;
uniform float inv_mapsize_x;
uniform float inv_mapsize_y;
uniform vec4 corner00;
uniform vec4 corner01;
uniform vec4 corner10;
uniform vec4 corner11;
uniform float amplitude;

varying vec2 mapUv;

vec3 waterAt(vec2 uv)
{
    vec4 p = mix(mix(corner00, corner01, uv.x), mix(corner10, corner11, uv.x), uv.y);
    float height = (texture2D(hmap, uv).r - 0.5) * amplitude;
    return vec3(p.x / p.w, height, p.z / p.w);
}

void main()
{
    vec2 dx = vec2(inv_mapsize_x, 0.0);
    vec2 dy = vec2(0.0, inv_mapsize_y);
    vec3 alongX = waterAt(mapUv + dx) - waterAt(mapUv - dx);
    vec3 alongY = waterAt(mapUv + dy) - waterAt(mapUv - dy);
    vec3 n = normalize(cross(alongY, alongX));
    // The projector may mirror the grid on the water: the normal points up.
    n *= sign(n.y + 1e-6);
    gl_FragColor = vec4(0.5 + 0.5 * n, 1.0);
}
