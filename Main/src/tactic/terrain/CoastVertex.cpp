/*
 * Describes the memory of CoastVertex to Ogre, taking each offset from the struct itself, so a
 * reordered field moves its vertex element along with it.
 */
#include "CoastVertex.h"

#include "OgreExt/ColourPacking.h"

#include <OgreHardwareVertexBuffer.h>

#include <cstddef>

void addCoastVertexElements(Ogre::VertexDeclaration* declaration)
{
    declaration->addElement(0, offsetof(CoastVertex, x), Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    declaration->addElement(0, offsetof(CoastVertex, colour), OgreExt::ColourPacking::vertexElementType(),
                            Ogre::VES_DIFFUSE);
    declaration->addElement(0, offsetof(CoastVertex, u), Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
}
