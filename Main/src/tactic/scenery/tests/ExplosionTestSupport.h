#pragma once

#include "Log.h"
#include "QMCC.h"
#include "TLExplosion.h"
#include "TLExplosionEffect.h"
#include "TLExplosionManager.h"
#include "UnitManagerTestSupport.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <memory>
#include <string>
#include <vector>

// The level as the explosion manager sees it: craters and positioned sounds
// recorded, the view's attenuation set by the test.
class ExplosionTestHost : public ManagerTestHost
{
public:
    struct Crater
    {
        Ogre::Vector3 position;
        int sizeGroup;
        int timeToLive;
        float spread;
    };
    struct Sound3D
    {
        std::string name;
        Ogre::Vector3 position;
        float volume;
    };
    bool hasCraters() const override { return craters; }
    void addCrater(const Ogre::Vector3& position, int sizeGroup, int timeToLive, float spread) override
    {
        madeCraters.push_back({position, sizeGroup, timeToLive, spread});
    }
    // The unnamed flag is not recorded, and every sound gets the same handle, 1, so tests cannot
    // tell sounds apart by it.
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool, float volume) override
    {
        sounds3D.push_back({name, position, volume});
        return 1;
    }
    float getViewSoundAttenuation() const override { return attenuation; }

    bool craters = true;
    float attenuation = 1.0f;
    std::vector<Crater> madeCraters;
    std::vector<Sound3D> sounds3D;
};

// Every line logged while it lives, information included; the sink before
// it gets them too.
class AllLinesLog : public LogSink
{
public:
    // The former sink is remembered before this one takes its place. Nested logs must therefore
    // end in the reverse order of their making, or a sink that no longer exists could be put back.
    AllLinesLog() : mPrevious(getLogSink()) { setLogSink(this); }
    ~AllLinesLog() override { setLogSink(mPrevious); }
    AllLinesLog(const AllLinesLog&) = delete;
    AllLinesLog& operator=(const AllLinesLog&) = delete;
    void write(const std::string& line, int level) override
    {
        lines.push_back(line);
        if (mPrevious != nullptr)
            mPrevious->write(line, level);
    }
    std::vector<std::string> lines;

private:
    LogSink* mPrevious;
};

// What the fake effects were told, in order, each with the tick the test
// was running then.
struct EffectCall
{
    std::string effect;
    std::string call;
    // For "start" and "stop" this is the fixture's current tick; for "update" it is the value the
    // effect was handed, not the tick.
    std::uint32_t elapsed;
    bool operator==(const EffectCall& other) const
    {
        return effect == other.effect && call == other.call && elapsed == other.elapsed;
    }
};

class RecordingEffect : public TLExplosionEffect
{
public:
    // Only references are kept to the list, the tick and the flag. A test that changes the flag
    // changes the answer of every fake effect at once, including those already running.
    RecordingEffect(const ObjectAttributeRef& description, TLExplosion& explosion, std::vector<EffectCall>& calls,
                    const std::uint32_t& now, const bool& finished)
        : TLExplosionEffect(description, explosion), mCalls(calls), mNow(now), mFinished(finished)
    {
    }
    void _notifyStart() override { mCalls.push_back({getName(), "start", mNow}); }
    void _notifyStop() override { mCalls.push_back({getName(), "stop", mNow}); }
    void _notifyUpdate(std::uint32_t elapsed) override { mCalls.push_back({getName(), "update", elapsed}); }
    bool isFinished() const override { return mFinished; }

private:
    std::vector<EffectCall>& mCalls;
    const std::uint32_t& mNow;
    const bool& mFinished;
};

// Makes recording effects of the type "Fake".
class RecordingFactory : public ExplosionEffectFactory
{
public:
    // "Fake" is the type effectText() writes by default, which ties the descriptions to this
    // factory.
    RecordingFactory(std::vector<EffectCall>& calls, const std::uint32_t& now, const bool& finished)
        : ExplosionEffectFactory("Fake"), mCalls(calls), mNow(now), mFinished(finished)
    {
    }
    TLExplosionEffectRef createEffect(const ObjectAttributeRef& description, TLExplosion& explosion) override
    {
        return TLExplosionEffectRef(new RecordingEffect(description, explosion, mCalls, mNow, mFinished));
    }

private:
    std::vector<EffectCall>& mCalls;
    const std::uint32_t& mNow;
    const bool& mFinished;
};

// A manager whose nuclear waves are recorded instead of reaching units.
class WaveRecordingManager : public TLExplosionManager
{
public:
    using TLExplosionManager::TLExplosionManager;
    struct Wave
    {
        Ogre::Vector3 position;
        float radius;
        float power;
        float innerRadius;
        std::int32_t attacker;
    };
    std::vector<Wave> waves;

protected:
    // Replaces the base class's wave altogether: the arguments are stored in the order of Wave's
    // fields, and nothing else happens.
    void makeNuclearWave(const Ogre::Vector3& position, float radius, float power, float innerRadius,
                         std::int32_t attacker) override
    {
        waves.push_back({position, radius, power, innerRadius, attacker});
    }
};

// A fake effect's description: "Type" "Fake" unless `type` says otherwise
// (empty: none).
inline std::string effectText(const std::string& name, int start, int duration,
                              const std::string& type = "Fake")
{
    // The texts are joined without escaping, so names and types must not contain characters that
    // have a meaning in XML.
    std::string body;
    if (!type.empty())
        body += "<string name=\"Type\" value=\"" + type + "\" />";
    body += "<integer name=\"Start\" value=\"" + std::to_string(start) + "\" />";
    body += "<integer name=\"Duration\" value=\"" + std::to_string(duration) + "\" />";
    return "<object name=\"" + name + "\">" + body + "</object>";
}

// `extra` lands beside the "Effects" object, not inside it, so it can give the template further
// values of its own.
inline std::string templateText(const std::string& name, const std::string& effects, const std::string& extra = "")
{
    return "<object name=\"" + name + "\"><object name=\"Effects\">" + effects + "</object>" + extra + "</object>";
}

// A unit manager, the recording host and an explosion manager whose
// templates the test gives, with the fake factory registered and
// explosions switched on.
class ExplosionFixture : public UnitManagerFixture
{
protected:
    ExplosionFixture()
    {
        // Takes the place of the base fixture's host until the destructor puts that one back.
        TLUnitHost::install(&explosionHost);
        TLExplosionManager::resetRunSettings();
        // Has to exist before the first setConfig(), which uses it without a test.
        explosionHost.config = makeObjectAttribute("Config");
        setConfig("TLevel.ExplosionsEnabled", ATTR_BOOLEAN, "true");
    }
    ~ExplosionFixture() override
    {
        // The explosion manager goes first, while the scene, the unit manager and the recording
        // host it works with are still there.
        explosions.reset();
        if (camera != nullptr)
            world.scene->destroyCamera(camera);
        manager.reset();
        TLExplosionManager::resetRunSettings();
        // The recording host is a member and dies after this body, so the installed pointer must
        // be moved off it here.
        TLUnitHost::install(&host);
    }

    void setConfig(const std::string& path, int type, const std::string& value)
    {
        // Missing steps of the path are created, and the text is then read as the type given, so
        // "true" with ATTR_BOOLEAN sets a boolean.
        explosionHost.config->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }
    WaveRecordingManager& makeExplosions(const std::string& templates)
    {
        const AttributeRef tree = QMCC::parseText(treeText("Explosions", templates));
        // Its root node's name is taken while it lives.
        explosions.reset();
        // The assignment alone would build the new manager while the old one still lived, hence
        // the reset before it. A reference returned by an earlier call is no longer valid from
        // then on.
        explosions = std::make_unique<WaveRecordingManager>(ObjectAttributeRef(tree), world.root());
        explosions->registerEffectFactory(ExplosionEffectFactoryRef(new RecordingFactory(calls, now, finished)));
        return *explosions;
    }
    // A camera at the origin looking down -Z, as the player's would.
    void makeCamera()
    {
        // Further calls keep the first camera; its name could not be given to a second one in the
        // same scene.
        if (camera != nullptr)
            return;
        camera = world.scene->createCamera("ExplosionTestCamera");
        world.root()->createChildSceneNode()->attachObject(camera);
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(5000.0f);
        explosionHost.camera = camera;
    }
    void step(std::uint32_t ticks = 1)
    {
        for (std::uint32_t i = 0; i < ticks; ++i)
        {
            // Read before the update, so starts and stops recorded during it carry the tick count
            // from before that update.
            now = explosions->getTickCount();
            explosions->update();
        }
    }

    ExplosionTestHost explosionHost;
    std::vector<EffectCall> calls;
    std::uint32_t now = 0;
    // Fake effects report themselves finished from the beginning; a test that needs them to linger
    // sets this to false.
    bool finished = true;
    Ogre::Camera* camera = nullptr;
    std::unique_ptr<WaveRecordingManager> explosions;
};
