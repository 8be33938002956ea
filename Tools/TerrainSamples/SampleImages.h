#pragma once

// What the sample tools' pictures share: the PNG writer and a smooth,
// repeatable noise, so that no binary picture is committed.

#include <string>
#include <vector>

// An 8-bit square PNG of 1 to 4 channels (gray, gray and alpha, RGB, RGBA),
// rows from the top.
bool writePng(const std::string& path, int size, int channels, const std::vector<unsigned char>& pixels);

// A smooth noise in 0..1 over the plane, one lump per unit; `seed` picks one
// of many unrelated fields.
float smoothNoise(float x, float y, unsigned seed);

// A 0..1 share as an 8-bit channel.
unsigned char toChannel(float share);
