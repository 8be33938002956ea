#pragma once

// A battle of the shipped sample units in a real window: the level's test
// environment, the sample unit archives and game parameters, and a tick clock
// the caller drives frame by frame.

#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ScratchFolder.h"
#include "ResourceProvider.h"
#include "TLLevelTestSupport.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Clock.h"
#include "OgreExt/ResourceLookup.h"

#include <cstdint>
#include <filesystem>
#include <string>

class SampleBattle
{
public:
    SampleBattle()
    {
        if (!env.available())
            return;
        setResourceProvider(&mArchives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        // The interface's configuration, the explosion templates and the
        // buildings' library alone: the rest of their folders holds scripts
        // the engine would parse.
        std::filesystem::copy_file(QM_DATA_DIR "/arch0000/gui/ui.xml", mInterfaceFolder.path() / "ui.xml");
        std::filesystem::copy_file(QM_DATA_DIR "/arch0000/tactic/explosions.xml",
                                   mInterfaceFolder.path() / "explosions.xml");
        std::filesystem::copy_file(QM_DATA_DIR "/arch0000/tactic/static_objects.xml",
                                   mInterfaceFolder.path() / "static_objects.xml");
        OgreExt::addCommonArchiveEx(mInterfaceFolder.path().string(), "FileSystem");
        OgreExt::Clock::setSource([this] { return ticks; });
        module = &env.make();
        env.shell->gameParams = QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml");
    }
    ~SampleBattle()
    {
        if (!env.available())
            return;
        if (module != nullptr && module->isActivated())
            module->deactivate();
        env.module.reset();
        OgreExt::Clock::setSource(nullptr);
        setResourceProvider(&env.level.env.provider);
    }
    SampleBattle(const SampleBattle&) = delete;
    SampleBattle& operator=(const SampleBattle&) = delete;

    bool available() const { return env.available(); }

    // Sample cruisers and fighters in turn on a square grid 300 apart.
    void addSampleUnits(int count)
    {
        TLUnitManager& units = *module->getUnitManager();
        for (int i = 0; i < count; ++i)
        {
            const char* templateName = i % 2 == 0 ? "SampleCruiser" : "SampleFighter";
            const TLUnitRef unit =
                units.instantiate(module->getUnitRoot(), templateName, "bench" + std::to_string(i), true);
            // A fighter on the water would soon crash into it.
            const float height = unit && (unit->Flags & TLUnit::UF_IS_PLANE) != 0 ? 600.0f : 0.0f;
            if (unit)
                unit->setPosition(Ogre::Vector3(static_cast<float>(i % 25) * 300.0f, height,
                                                static_cast<float>(i / 25) * 300.0f));
        }
    }

    // One rendered frame `milliseconds` after the last, by the tick clock and
    // by the frame event.
    bool frame(std::uint32_t milliseconds)
    {
        ticks += milliseconds;
        const float seconds = static_cast<float>(milliseconds) / 1000.0f;
        return module->frameStarted(Ogre::FrameEvent{seconds, seconds});
    }

    LevelEnvironment env;
    TacticLevelModule* module = nullptr;
    std::uint32_t ticks = 1000;

private:
    OgreResourceProvider mArchives;
    ScratchFolder mInterfaceFolder{"qm-sample-battle"};
};
