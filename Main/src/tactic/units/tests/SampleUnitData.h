#pragma once

#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "UnitTestScene.h"

// The shipped sample units with the generated meshes, read as the game
// reads them: their archive and the build's meshes through `archives`, and
// the shipped game parameters in `host`.  Needs QM_DATA_DIR and
// QM_UNIT_SAMPLES; `archives` stays the resource provider until reset.
inline void useSampleUnitData(FakeUnitHost& host, OgreResourceProvider& archives)
{
    setResourceProvider(&archives);
    OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
    OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
    host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
}
