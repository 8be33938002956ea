#pragma once

// The pictures the battle's particle effects are drawn with: smoke, flame,
// spray and the glow of a flash.  Each is light where it shows, for the
// particle's own colour to tint it, and its alpha falls softly to nothing
// well inside the square, so that no particle shows an edge.

#include <string>

// Writes ParticleSmoke.png, ParticleFlame.png, ParticleSpray.png and
// ParticleGlow.png into the folder; false when one cannot be written.
bool writeEffectImages(const std::string& folder);
