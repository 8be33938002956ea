#pragma once

#include "ObjectAttribute.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "ResourceProvider.h"

#include <OgreDataStream.h>
#include <OgreMaterialManager.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// The shipped sample buildings read as the game reads them: the archives of
// the units and the battle, the generated meshes, the materials of
// "statics.material", and the samples' size classes named in `params`.
inline void useSampleStatics(OgreResourceProvider& archives, const ObjectAttributeRef& params)
{
    setResourceProvider(&archives);
    OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
    OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/tactic", "FileSystem");
    OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/statics.material");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Ogre::DataStreamPtr stream = std::make_shared<Ogre::MemoryDataStream>(&text[0], text.size());
    Ogre::MaterialManager::getSingleton().parseScript(stream, Ogre::RGN_DEFAULT);
    params->createChild(ATTR_STRING, "SizeClasses")->fromString("res://SampleSizeClasses.xml");
}
