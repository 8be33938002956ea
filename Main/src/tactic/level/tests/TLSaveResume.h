#pragma once

// The sample battle saved mid-fight and built again from the save by a fresh
// activation: the digests noted step by step in the run that was saved and in
// the run that was loaded must agree from the save's step on.

#include "TLSampleFightSupport.h"

#include "DSoundWrapper.h"
#include "MediaCenter.h"
#include "SoundEntry.h"
#include "TLFrameDriver.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace save_resume
{
using StepDigests = std::map<std::int32_t, std::string>;

// The frame loop asks for the GUI timers once after every step it runs, so
// the battle is seen here step by step, whatever the frames bundle.
class StepWatchDriver : public TLFrameDriver
{
public:
    using Watch = std::function<void(std::int32_t step)>;

    StepWatchDriver(const TacticLevelModule& level, Watch watch) : mLevel(level), mWatch(std::move(watch)) {}
    void updateGuiTimers(float frameTime, bool paused) override
    {
        TLFrameDriver::updateGuiTimers(frameTime, paused);
        mWatch(mLevel.getOnFrameStartedCount());
    }

private:
    const TacticLevelModule& mLevel;
    Watch mWatch;
};

// The battle's digest and its synchronisation string every DIGEST_EVERY
// steps: the string holds what the digest leaves out (the update list, the
// players' units, the deploy modes, the units the cameras hold).
constexpr std::int32_t DIGEST_EVERY = 10;

inline void noteDigest(const TacticLevelModule& level, StepDigests& digests, std::int32_t step)
{
    if (step % DIGEST_EVERY == 0)
        digests[step] = level.battleDigest() + "\nsynchro " + level.synchroString("step");
}

inline void watchSteps(StagedGame& game, StepDigests& digests)
{
    const TacticLevelModule& level = *game.level;
    game.level->setFrameDriver(std::make_unique<StepWatchDriver>(
        level, [&level, &digests](std::int32_t step) { noteDigest(level, digests, step); }));
}

// A fresh activation builds the battle from the save, with the view the save
// names (a staged game otherwise switches the view off).
inline void activateFromSave(StagedGame& game, const ObjectAttributeRef& section)
{
    game.level->setSavedBattle(AttributeRef(section));
    game.overviewFlies = true;
    game.activate();
    sample_fight::watchPastTheEnd(game);
}

// Frames until the battle has run `step` steps, every fiftieth drawn and the
// others only stepped: the comparisons need the states, and a drawn frame
// of the sample battle costs the software renderer about as much as a
// dozen stepped ones (drawing every tenth was half of a save test's time);
// false when the loop ends first.
inline bool runUntil(StagedGame& game, std::int32_t step)
{
    constexpr int DRAWN_EVERY = 50;
    for (int frame = 1; game.level->getOnFrameStartedCount() < step; ++frame)
        if (!(frame % DRAWN_EVERY == 0 ? game.frame() : game.step()))
            return false;
    return true;
}

inline std::size_t countNodes(const Ogre::Node& node)
{
    std::size_t count = 1;
    for (const Ogre::Node* child : node.getChildren())
        count += countNodes(*child);
    return count;
}

// The sounds that play now.
inline std::size_t countSounds(const StagedGame& game)
{
    const MediaCenter* media = game.application->getMediaCenter();
    const DSoundWrapper* sounds = media != nullptr ? media->getSoundWrapper() : nullptr;
    std::size_t count = 0;
    for (int i = 0; sounds != nullptr && i < sounds->getPoolSize(); ++i)
        if (const SoundEntry* entry = sounds->getEntry(i))
            count += entry->isPlaying() ? 1 : 0;
    return count;
}

// What the battle holds of the engine's and of its own.
struct BattleSize
{
    std::size_t sceneNodes = 0;
    // Entities by their mesh's name: the names of entities are made anew.
    std::map<std::string, std::size_t> entities;
    std::size_t particleSystems = 0;
    std::size_t sounds = 0;
    std::size_t units = 0;
};

inline BattleSize battleSize(const StagedGame& game)
{
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    BattleSize size;
    size.sceneNodes = countNodes(*scene.getRootSceneNode());
    for (const auto& [name, object] : scene.getMovableObjects("Entity"))
        ++size.entities[static_cast<const Ogre::Entity*>(object)->getMesh()->getName()];
    size.particleSystems = scene.getMovableObjects("ParticleSystem").size();
    size.sounds = countSounds(game);
    size.units = game.level->getUnitManager()->getUnitsInNameOrder().size();
    return size;
}

// The meshes of which the loaded battle holds more entities than the saved
// one, each with both counts.
inline std::string entitiesLeftOver(const std::map<std::string, std::size_t>& saved,
                                    const std::map<std::string, std::size_t>& loaded)
{
    std::string over;
    for (const auto& [mesh, count] : loaded)
    {
        const auto before = saved.find(mesh);
        const std::size_t savedCount = before != saved.end() ? before->second : 0;
        if (count > savedCount)
            over += " " + mesh + " saved " + std::to_string(savedCount) + " loaded " + std::to_string(count);
    }
    return over;
}

// A loaded battle holds the saved one's units and nothing the saved one did
// not: what ended between the save and its load (a burst, a shot's sound, a
// gun's flash) may be missing, nothing may be left over or made twice, not
// even a model of a unit that left before the save.
inline void expectNoMoreThanSaved(const BattleSize& saved, const BattleSize& loaded)
{
    EXPECT_EQ(saved.units, loaded.units);
    EXPECT_EQ("", entitiesLeftOver(saved.entities, loaded.entities));
    EXPECT_LE(loaded.sceneNodes, saved.sceneNodes);
    EXPECT_LE(loaded.particleSystems, saved.particleSystems);
    EXPECT_LE(loaded.sounds, saved.sounds);
}

// Every line of the saved run's digest that the loaded run's lacks, with
// the loaded run's line of that unit.
inline std::string differingLines(const std::string& saved, const std::string& loaded)
{
    std::istringstream left(saved);
    std::istringstream right(loaded);
    std::string l;
    std::string r;
    std::string out;
    while (std::getline(left, l) && std::getline(right, r))
        if (l != r)
            out += "\n  " + l + "\n  " + r;
    return out;
}

// The digests of the loaded run from `from` (the save's step) on equal the
// saved run's, each step the loaded run reached.
inline void expectSameSteps(const StepDigests& saved, const StepDigests& loaded, std::int32_t from, std::int32_t to)
{
    std::int32_t compared = 0;
    for (auto step = saved.upper_bound(from); step != saved.end() && step->first <= to; ++step)
    {
        const auto other = loaded.find(step->first);
        ASSERT_NE(loaded.end(), other) << "the loaded battle never reached step " << step->first;
        ASSERT_TRUE(step->second == other->second)
            << "parted by step " << step->first << differingLines(step->second, other->second);
        ++compared;
    }
    EXPECT_GE(compared, (to - from) / DIGEST_EVERY - 1);
}
} // namespace save_resume
