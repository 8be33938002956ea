#pragma once

#include <OgreMeshSerializer.h>

#include <string>

// The sample forests' trees: "sample_palm.mesh" and "sample_pine.mesh", each
// a trunk and a crown listed as plain triangle triples (positions and
// texture coordinates) and a flat "Trees_Shadows" part, with their pictures
// "sample_palm.tga" and "sample_pine.tga" (bark on the left half, leaves on
// the right).
void writeTreeSamples(const std::string& folder, Ogre::MeshSerializer& serializer);
