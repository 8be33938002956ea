#pragma once

#include <OgreMesh.h>
#include <OgreSubMesh.h>

#include <string>
#include <vector>

// A part of positions and texture coordinates (five floats a vertex, in one
// buffer) drawn through 16-bit indices with `material`, which is made empty
// when missing so that the mesh can name it.
void addTexturedSubMesh(Ogre::Mesh& mesh, const std::vector<float>& vertices, const std::vector<Ogre::uint16>& faces,
                        const std::string& material);

// The part's 16-bit index list and its material, made empty when missing.
void finishSubMesh(Ogre::SubMesh& sub, const std::vector<Ogre::uint16>& faces, const std::string& material);
