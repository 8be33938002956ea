/*
 * Checks the sounds, particle effects, engine materials and selection mark of an aircraft against
 * a small real Ogre scene and a fake host. Tests assemble a template tree, build the aircraft from
 * it, set its state directly and call one update method. The results are then read from the host's
 * lists of requested sounds, from the particle systems on the parts and on the unit, or from
 * Ogre's material manager. The host has to be installed before an aircraft is built, and the
 * aircraft are released before the scene, the host and the parameter records they point to.
 */
#include "ModelTestScene.h"
#include "QMCC.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "TLAirUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitMeshComponent.h"
#include "TLPlaneUnitData.h"
#include "TLSelectionMark.h"
#include "TLUnitSceneComponent.h"
#include "TLUnitTemplateInfo.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreControllerManager.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgrePass.h>
#include <OgrePredefinedControllers.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The level as an aircraft's sounds reach it: every sound asked for is kept.
class EffectsHost : public FakeUnitHost
{
public:
    // One request as it reached the host. Sounds placed in the world and flat ones share this
    // record but go to separate lists, so a test can tell which way a sound was asked for.
    struct Played
    {
        std::string name;
        float volume;
        bool looping;
    };
    // Hands out a new buffer number per call, as the caller keeps it to adjust or stop the sound
    // later.
    std::int32_t playSound3D(const std::string& name, const Ogre::Vector3& position, bool looping,
                             float volume) override
    {
        (void)position;
        placed.push_back({name, volume, looping});
        return nextBuffer++;
    }
    void playSound2D(const std::string& name, float volume) override { flat.push_back({name, volume, false}); }
    // Answering true tells the caller that the buffer still takes changes.
    bool setSoundFrequencyScale(std::int32_t buffer, float scale) override
    {
        (void)buffer;
        frequencies.push_back(scale);
        return true;
    }
    void setSoundVolume(std::int32_t buffer, float volume) override
    {
        (void)buffer;
        volumes.push_back(volume);
    }
    bool isSoundEnabled() const override { return soundOn; }
    bool arePilotsVoicesEnabled() const override { return voices; }
    float getViewSoundAttenuation() const override { return attenuation; }
    std::int32_t getMySidePlayerNum() const override { return mySide; }

    std::vector<Played> placed;
    std::vector<Played> flat;
    std::vector<float> frequencies;
    std::vector<float> volumes;
    // Starts above zero, so a stored buffer number can be told from a field that is still 0 or -1.
    std::int32_t nextBuffer = 7;
    bool soundOn = true;
    bool voices = true;
    // Not 1, so a volume calculated without this factor would miss the expected value.
    float attenuation = 0.5f;
    std::int32_t mySide = 1;
};

// A value of the configuration at a dotted path, made with its parents.
void setConfig(const ObjectAttributeRef& root, const std::string& path, int type, const std::string& text)
{
    ObjectAttributeRef node = root;
    std::istringstream parts(path);
    std::string part;
    std::vector<std::string> names;
    while (std::getline(parts, part, '.'))
        names.push_back(part);
    // Stops before the last name, which is the value and not a parent. For "A.B.C" it walks or
    // creates A and B and leaves C to the lines below. The path needs at least one name, since
    // back() is used on the list.
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        node = getChildObject(node, names[i], true);
    // An older value is removed first, so setting the same path twice replaces it.
    node->removeChild(names.back());
    node->createChild(type, names.back())->fromString(text);
}

class TLAirUnitEffectsTest : public ::testing::Test
{
protected:
    TLAirUnitEffectsTest()
    {
        // Runs before a test body can build an aircraft, so each one finds this host and its
        // configuration.
        TLUnitHost::install(&host);
        // The Ogre managers refuse a second resource of the same name, so a template is created
        // only if an earlier test has not left one.
        for (const char* name : {"planesmoke", "planefire", "Jet_solid", "Seaplane/LandingTrace"})
            if (!OgreExt::ParticleSystems::hasTemplate(name))
                Ogre::ParticleSystemManager::getSingleton().createTemplate(
                    name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        if (!Ogre::MeshManager::getSingleton().resourceExists("fx_body.mesh"))
            UnitTestScene::makeMesh("fx_body.mesh");
    }
    // Releases the aircraft while the scene, the host and the records in infos are still whole.
    ~TLAirUnitEffectsTest() override { planes.clear(); }

    static ObjectAttributeRef part(const ObjectAttributeRef& parent, const std::string& list, const std::string& name,
                                   const std::string& type)
    {
        // Both lookups create what is missing, so a part can be added to a template that has no
        // such list yet.
        const ObjectAttributeRef node = getChildObject(getChildObject(parent, list, true), name, true);
        ModelTestScene::setText(node, "Type", type);
        return node;
    }
    // A port has three texts: the general type marks the node as a port, the concrete type as an
    // effect port, and the port type names the effect.
    static ObjectAttributeRef effectPort(const ObjectAttributeRef& parent, const std::string& list,
                                         const std::string& name, const std::string& portType)
    {
        const ObjectAttributeRef node = part(parent, list, name, "Port");
        ModelTestScene::setText(node, "ConcreteType", "EPort");
        ModelTestScene::setText(node, "PortType", portType);
        return node;
    }
    // A fighter of a body with a jet and a turbine exhaust.
    ObjectAttributeRef fighterTemplate(const std::string& name)
    {
        const ObjectAttributeRef fighter = makeObjectAttribute(name);
        ModelTestScene::setText(part(fighter, "Components", "Body", "MESH"), "Mesh", "fx_body.mesh");
        effectPort(fighter, "Components", "Jet", "Jet_solid");
        effectPort(fighter, "Components", "Turbine", "turbo");
        return fighter;
    }
    TLAirUnit& plane(const std::string& name, const ObjectAttributeRef& templateNode)
    {
        // The list keeps pointers, not aircraft, so a reference returned earlier stays valid when
        // the list grows.
        planes.push_back(std::make_unique<TLAirUnit>(name, templateNode, world.scene->getRootSceneNode()));
        TLAirUnit& built = *planes.back();
        built.buildFromPrototype();
        // Matches the host's side number of 1, so an aircraft counts as the local side's until a
        // test changes it.
        built.PlayerID = 1;
        built.setMaxHealth(100.0f);
        built.setHealth(100.0f);
        return built;
    }
    // The template is named after the aircraft, so two fighters do not share a template node.
    TLAirUnit& fighter(const std::string& name) { return plane(name, fighterTemplate(name + "_t")); }
    // The aircraft gets a raw pointer that the test does not delete. The owner link is set here as
    // well, because the data is made by hand and not by the aircraft.
    static TLPlaneUnitData& giveFlightData(TLAirUnit& unit)
    {
        unit.PlaneData = new TLPlaneUnitData();
        unit.PlaneData->owner = &unit;
        return *unit.PlaneData;
    }
    static std::vector<Ogre::ParticleSystem*> effectsOf(const TLAirUnit& unit, const std::string& prefix)
    {
        std::vector<Ogre::ParticleSystem*> list;
        unit.getComponentEffects(list, prefix);
        return list;
    }
    // On a part, or on the unit for the parts that hand their effects to it.
    static bool hasEffect(const TLAirUnit& unit, const std::string& name)
    {
        for (Ogre::ParticleSystem* system : effectsOf(unit, std::string()))
            if (system->getName() == name)
                return true;
        for (const auto& effect : unit.UnitEffects)
            if (effect.first->getName() == name)
                return true;
        return false;
    }
    // A record of basic parameters of the test's own with an engine sound.
    TLUnitTemplateInfo& soundInfo(TLAirUnit& unit, const std::string& engineSound)
    {
        // The unit keeps only the raw pointer. Holding the record through a unique_ptr keeps its
        // address fixed when infos grows, and infos outlives the aircraft.
        infos.push_back(std::make_unique<TLUnitTemplateInfo>());
        infos.back()->EngineSound = engineSound;
        unit.setTemplateParams(infos.back().get());
        return *infos.back();
    }

    ModelTestScene world;
    EffectsHost host;
    std::vector<std::unique_ptr<TLUnitTemplateInfo>> infos;
    std::vector<std::unique_ptr<TLAirUnit>> planes;
};
} // namespace

TEST_F(TLAirUnitEffectsTest, aPlaneShotDownSmokesFromTenAboveTheGroundUntilItIsInTheSea)
{
    struct Case
    {
        float height;
        bool crashed;
        bool smokes;
    };
    // The limit is inclusive: 9.99 gives no smoke and 10.0 does. The last row is high enough but
    // already crashed, which rules the smoke out.
    const Case cases[] = {{5.0f, false, false}, {9.99f, false, false}, {10.0f, false, true}, {200.0f, true, false}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        TLAirUnit& unit = fighter("Smoker" + std::to_string(index++));
        unit.HeightOverLand = c.height;
        unit.UnitIsCrashed = c.crashed;
        unit.showDamageEffect();
        EXPECT_EQ(c.smokes, hasEffect(unit, unit.getEngineName() + "_p_smoke"));
        EXPECT_EQ(c.smokes, hasEffect(unit, unit.getEngineName() + "_p_fire"));
    }

    TLAirUnit& sinking = fighter("Sinker");
    sinking.HeightOverLand = 50.0f;
    sinking.setPosition(Ogre::Vector3(0, 50, 0));
    sinking.showDamageEffect();
    // The first update above the sea must leave the effects alone. Without it, the removal below
    // could also come from an update that drops them at any height.
    sinking.graphUpdate();
    EXPECT_TRUE(hasEffect(sinking, sinking.getEngineName() + "_p_smoke")) << "above the sea it keeps smoking";
    sinking.setPosition(Ogre::Vector3(0, -1, 0));
    sinking.graphUpdate();
    EXPECT_FALSE(hasEffect(sinking, sinking.getEngineName() + "_p_smoke"));
    EXPECT_FALSE(hasEffect(sinking, sinking.getEngineName() + "_p_fire"));
    EXPECT_TRUE(sinking.SunkSmokeRemoved);
}

TEST_F(TLAirUnitEffectsTest, theEngineEffectsFollowWhetherTheThrottleRuns)
{
    TLAirUnit& unit = fighter("Throttled");
    TLPlaneUnitData& data = giveFlightData(unit);
    // The systems are fetched once before the loop. The same objects must be switched on and off,
    // not destroyed and made again.
    const std::vector<Ogre::ParticleSystem*> jets = effectsOf(unit, "Jet_solid");
    const std::vector<Ogre::ParticleSystem*> turbos = effectsOf(unit, "Turbo");
    ASSERT_EQ(1u, jets.size());
    ASSERT_EQ(1u, turbos.size());
    struct Case
    {
        float throttle;
        bool on;
    };
    // The size of the throttle counts, not its sign: 0.005 is off both ways while 0.02 and -0.5
    // are on. The order of the rows makes the effects go off again after having been on.
    const Case cases[] = {{0.005f, false}, {0.02f, true}, {-0.005f, false}, {-0.5f, true}, {1.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.throttle);
        data.rigidBody.throttle = c.throttle;
        unit.updateEngineSound();
        EXPECT_EQ(c.on, OgreExt::ParticleSystems::isEnabled(jets[0]));
        EXPECT_EQ(c.on, OgreExt::ParticleSystems::isEnabled(turbos[0]));
        EXPECT_EQ(c.on, unit.EngineEffectsOn);
    }
}

TEST_F(TLAirUnitEffectsTest, theEngineTexturesScrollByTheThrottleAndTheSoundPitchFollows)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(
        "fx_engine_glow_scale", Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Ogre::TextureUnitState* layer = material->getTechnique(0)->getPass(0)->createTextureUnitState();
    // The effect gets its controller once the layer is loaded, which needs
    // no render system.
    layer->setScrollAnimation(0.3f, 0.0f);
    layer->_load();
    ASSERT_EQ(1u, layer->getEffects().size());
    Ogre::Controller<Ogre::Real>* controller = layer->getEffects().begin()->second.controller;
    ASSERT_NE(nullptr, controller);
    // Kept for comparison: the update may replace the controller's function but must leave its
    // input as it was.
    const Ogre::ControllerValueRealPtr source = controller->getSource();

    TLAirUnit& unit = fighter("Glowing");
    TLPlaneUnitData& data = giveFlightData(unit);
    unit.EngineTextures.push_back(layer);
    // A buffer number of zero or more stands for a playing sound, so the update has something to
    // change the pitch of.
    unit.MoveSound = 4;
    struct Case
    {
        float throttle;
        bool boost;
        float factor;
        float pitch;
    };
    // The factor follows -(0.2 + 2 × throttle) and the pitch 0.65 + 0.5 × throttle. At 0.5 that
    // gives -1.2 and 0.9. The boosted row fits a throttle of 0.6, with -1.4 and 0.95.
    const Case cases[] = {
        {0.0f, false, -0.2f, 0.65f}, {0.5f, false, -1.2f, 0.9f}, {1.0f, false, -2.2f, 1.15f},
        {0.5f, true, -1.4f, 0.95f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.throttle) + (c.boost ? " boosted" : ""));
        data.rigidBody.throttle = c.throttle;
        data.methanolBoost = c.boost;
        host.frequencies.clear();
        unit.updateEngineSound();
        EXPECT_EQ(source.get(), controller->getSource().get()) << "the input stays the frame time";
        // With delta input the function adds up its steps and wraps them into 0 to 1, so -1.2 ×
        // 0.1 gives 0.88. The comparison holds when the aircraft's function is as fresh as this
        // one, which is why both are asked once per row.
        Ogre::ScaleControllerFunction expected(c.factor, true);
        EXPECT_NEAR(expected.calculate(0.1f), controller->getFunction()->calculate(0.1f), 1e-5f);
        ASSERT_EQ(1u, host.frequencies.size());
        EXPECT_NEAR(c.pitch, host.frequencies[0], 1e-5f);
    }
    // The layer belongs to the material, and the aircraft lives until the fixture ends. Its
    // pointer has to go before the material does.
    unit.EngineTextures.clear();
    Ogre::MaterialManager::getSingleton().remove(material);
}

TEST_F(TLAirUnitEffectsTest, pilotVoicesPlayOnlyForTheLocalSideWithVoicesOnAndTheEventFree)
{
    // The group is found by country and event number: event 0 reads Pilots0 and event 2 reads
    // Pilots2. Events without an entry, such as event 1 here, have no variants and stay silent.
    setConfig(host.config, "Loader.Media.SoundFX.USA.Plane.Pilots0.SndCount", ATTR_INTEGER, "3");
    setConfig(host.config, "Loader.Media.SoundFX.USA.Plane.Pilots0.Path", ATTR_STRING, "voices/us0_");
    setConfig(host.config, "Loader.Media.SoundFX.Japan.Plane.Pilots2.SndCount", ATTR_INTEGER, "1");
    setConfig(host.config, "Loader.Media.SoundFX.Japan.Plane.Pilots2.Path", ATTR_STRING, "voices/jp2_");
    setConfig(host.config, "Loader.Media.TacticLevelAttenuations.Misc.AirUnitPlaySoundOnEvent", ATTR_FLOAT, "0.5");
    struct Case
    {
        const char* name;
        std::int32_t event;
        std::int32_t country;
        bool voices;
        std::int32_t player;
        // The start of the expected file name, or null for silence. With three variants the final
        // digit is left open; the Japanese group has one, so its name is given in full.
        const char* played;
    };
    const Case cases[] = {
        {"american", 0, 1, true, 1, "voices/us0_"},
        {"japanese", 2, 2, true, 1, "voices/jp2_0"},
        {"voices off", 0, 1, false, 1, nullptr},
        {"other side", 0, 1, true, 3, nullptr},
        {"no variants", 1, 1, true, 1, nullptr},
        {"event 8", 8, 1, true, 1, nullptr},
        {"event -1", -1, 1, true, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The distance of the row from the start of the table is its index, which gives each
        // aircraft a name of its own.
        TLAirUnit& unit = fighter(std::string("Voice") + std::to_string(&c - cases));
        unit.Country = c.country;
        unit.PlayerID = c.player;
        host.voices = c.voices;
        host.flat.clear();
        EXPECT_EQ(c.played != nullptr, unit.playSoundOnEvent(c.event));
        if (c.played == nullptr)
        {
            EXPECT_TRUE(host.flat.empty());
            // Events -1 and 8 lie outside the eight block counters, so the block is asked for only
            // within 0 to 7. A refused call must not have blocked the event.
            if (c.event >= 0 && c.event < 8)
            {
                EXPECT_FALSE(unit.isPilotEventBlocked(c.event));
            }
            continue;
        }
        ASSERT_EQ(1u, host.flat.size());
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(0u, host.flat[0].name.rfind(c.played, 0)) << host.flat[0].name;
        // The volume varies by chance between 0.8 × 0.6 × 0.5 = 0.24 and 0.8 × 0.5 = 0.40.
        EXPECT_GE(host.flat[0].volume, 0.8f * 0.6f * 0.5f - 1e-6f);
        EXPECT_LE(host.flat[0].volume, 0.8f * 0.5f + 1e-6f);
        // A played event is blocked for 500, counted in its own slot, so other events stay free.
        EXPECT_EQ(500, unit.PilotSoundBlocks[static_cast<std::size_t>(c.event)]);
    }
}

TEST_F(TLAirUnitEffectsTest, pilotVoiceVariantsStayWithinTheCountAndNeverTouchTheSynchronisedTable)
{
    setConfig(host.config, "Loader.Media.SoundFX.USA.Plane.Pilots0.SndCount", ATTR_INTEGER, "3");
    setConfig(host.config, "Loader.Media.SoundFX.USA.Plane.Pilots0.Path", ATTR_STRING, "v");
    TLAirUnit& unit = fighter("Chatty");
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    for (int i = 0; i < 60; ++i)
    {
        // Playing blocks the event, so the block is cleared before each of the 60 calls; otherwise
        // the second one would be refused.
        unit.setPilotEventBlock(0, 0);
        ASSERT_TRUE(unit.playSoundOnEvent(0));
    }
    // The variant must come from another source of chance. A draw here would move the shared table
    // by something that depends on local sound settings.
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos());
    for (const EffectsHost::Played& played : host.flat)
        EXPECT_TRUE(played.name == "v0" || played.name == "v1" || played.name == "v2") << played.name;
}

TEST_F(TLAirUnitEffectsTest, theAttackCallPlaysAgainEachTimeTheBlockIsCleared)
{
    setConfig(host.config, "Loader.Media.SoundFX.USA.Plane.Pilots0.SndCount", ATTR_INTEGER, "1");
    setConfig(host.config, "Loader.Media.SoundFX.USA.Plane.Pilots0.Path", ATTR_STRING, "v");
    TLAirUnit& unit = fighter("Attacker");
    EXPECT_TRUE(unit.playSoundOnEvent(0));
    EXPECT_FALSE(unit.playSoundOnEvent(0)) << "while the target stays in the window";
    unit.setPilotEventBlock(0, 0);
    EXPECT_TRUE(unit.playSoundOnEvent(0)) << "the target came back into the window";
    EXPECT_EQ(2u, host.flat.size());
}

TEST_F(TLAirUnitEffectsTest, aFallingPlaneWhistlesByItsWeight)
{
    const ObjectAttributeRef downfall =
        getChildObject(getChildObject(getChildObject(getChildObject(getChildObject(host.config, "Loader", true), "Media",
                                                                    true),
                                                     "SoundFX", true),
                                      "Airplanes", true),
                       "Downfall", true);
    ModelTestScene::setText(downfall, "DownSmall", "fall/small");
    ModelTestScene::setText(downfall, "DownMedium", "fall/medium");
    ModelTestScene::setText(downfall, "DownBig", "fall/big");
    struct Case
    {
        const char* type;
        double weight;
        const char* sound;
    };
    // A weight of 5.0 still counts as small, 5.1 is medium and 11 is big. The last row uses -1 to
    // say that no weight is entered at all, and the small sound is expected then.
    const Case cases[] = {{"fx_light", 5.0, "fall/small"}, {"fx_medium", 5.1, "fall/medium"},
                          {"fx_heavy", 11.0, "fall/big"}, {"fx_unknown", -1.0, "fall/small"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        if (c.weight > 0.0)
            ModelTestScene::setNumber(getChildObject(getChildObject(host.gameParams, "Airplanes", true), c.type, true),
                                      "Weight", c.weight);
        TLAirUnit& unit = fighter(std::string("Faller_") + c.type);
        // Links the aircraft to the weight entered above, which is stored under this type name.
        unit.TemplateName = c.type;
        unit.setPosition(Ogre::Vector3(0, 500, 0));
        unit.setDead(true);
        host.placed.clear();
        unit.updateDownfallSound();
        ASSERT_EQ(1u, host.placed.size());
        EXPECT_EQ(c.sound, host.placed[0].name);
        EXPECT_TRUE(host.placed[0].looping);
        // 0.8 × the host's 0.5 gives 0.4.
        EXPECT_NEAR(0.8f * host.attenuation, host.placed[0].volume, 1e-6f);
    }
}

TEST_F(TLAirUnitEffectsTest, aPlayingFallingSoundFollowsTheSpeedAndIsNotStartedAgain)
{
    TLAirUnit& unit = fighter("Diver");
    unit.setPosition(Ogre::Vector3(0, 500, 0));
    unit.setDead(true);
    unit.updateDownfallSound();
    // Set after the first update has started the sound, so the second one has to adjust it instead
    // of placing another.
    unit.Speed = Ogre::Vector3(0, -50, 0);
    host.volumes.clear();
    unit.updateDownfallSound();
    EXPECT_EQ(1u, host.placed.size());
    ASSERT_EQ(1u, host.frequencies.size());
    // A speed of 50 gives 50 / 500 + 0.5 = 0.6 for the pitch and 0.5 × 0.8 × 0.5 = 0.2 for the
    // volume.
    EXPECT_NEAR(50.0f / 500.0f + 0.5f, host.frequencies[0], 1e-5f);
    ASSERT_EQ(1u, host.volumes.size());
    EXPECT_NEAR(0.5f * 0.8f * host.attenuation, host.volumes[0], 1e-5f);
    unit.Speed = Ogre::Vector3(0, -5000, 0);
    unit.updateDownfallSound();
    // The speed is cut to 1000 before the division, giving 2.5; the full 5000 would give 10.5.
    EXPECT_NEAR(1000.0f / 500.0f + 0.5f, host.frequencies.back(), 1e-5f) << "limited to MaxSpeed";
}

TEST_F(TLAirUnitEffectsTest, theEngineSoundStartsOnlyOnceTheAircraftWasDrawnAndIsVisible)
{
    struct Case
    {
        const char* name;
        std::int32_t drawn;
        bool visible;
        bool soundOn;
        bool starts;
    };
    // The second row meets all conditions and the others each break a single one, so a wrong
    // result points to its condition.
    const Case cases[] = {
        {"never drawn", 0, true, true, false},
        {"drawn", 1, true, true, true},
        {"hidden", 1, false, true, false},
        {"sound off", 1, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& unit = fighter(std::string("Engine") + std::to_string(&c - cases));
        soundInfo(unit, "engines/zero");
        unit.GraphUpdateCount = c.drawn;
        unit.IsVisible = c.visible;
        host.soundOn = c.soundOn;
        host.placed.clear();
        unit.stepEngineSound();
        EXPECT_EQ(c.starts ? 1u : 0u, host.placed.size());
        // The stored buffer number doubles as the state: below zero no engine sound plays.
        EXPECT_EQ(c.starts, unit.MoveSound >= 0);
        if (c.starts)
        {
            EXPECT_EQ("engines/zero", host.placed[0].name);
            EXPECT_TRUE(host.placed[0].looping);
            EXPECT_NEAR(host.attenuation, host.placed[0].volume, 1e-6f);
        }
    }
}

TEST_F(TLAirUnitEffectsTest, thePlayerHearsHisOwnEngineByThePlaceHeSitsIn)
{
    setConfig(host.config, "Loader.Media.TacticLevelAttenuations.Common.MyEngineInTurret", ATTR_FLOAT, "0.3");
    struct Case
    {
        const char* cockpit; // empty: none active
        bool own;
        float volume; // before "AirplaneEngine", which is 1 here
    };
    // A volume of -1 marks the rows that expect the host's distance attenuation instead, either
    // because another player flies the aircraft or because no cockpit is active. Only "GunTop"
    // takes the configured 0.3; "Bay" is heard like the main seat.
    const Case cases[] = {{"Main", true, 0.8f}, {"GunTop", true, 0.3f}, {"Bay", true, 0.8f},
                          {"Main", false, -1.0f}, {"", true, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.cockpit) + (c.own ? " own" : " another's"));
        TLAirUnit& unit = fighter(std::string("Seat") + std::to_string(&c - cases));
        soundInfo(unit, "engines/zero");
        unit.GraphUpdateCount = 1;
        // Set or cleared explicitly, so the row does not depend on the flag's state after
        // building.
        unit.Flags = c.own ? (unit.Flags | TLUnit::UF_PLAYER_FLOWN) : (unit.Flags & ~TLUnit::UF_PLAYER_FLOWN);
        if (*c.cockpit != '\0')
        {
            const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
            // The tree holds a single cockpit named by the row, so index 0 below selects it.
            getChildObject(cockpits, c.cockpit, true);
            ASSERT_TRUE(unit.getCockpitManager(true)->createCockpits(cockpits));
            ASSERT_TRUE(unit.getCockpitManager(true)->setCurrentCockpit(0));
        }
        // The first step starts the sound and the second adjusts it. The volume list is emptied
        // between them, so the value checked comes from the second step.
        unit.stepEngineSound();
        host.volumes.clear();
        unit.stepEngineSound();
        ASSERT_EQ(1u, host.volumes.size());
        EXPECT_NEAR(c.volume < 0.0f ? host.attenuation : c.volume, host.volumes[0], 1e-6f);
    }
}

TEST_F(TLAirUnitEffectsTest, aPlayingEngineSoundStopsWhenTheAircraftIsHiddenOrItsPlaceRefused)
{
    // The hidden case runs first. The refused buffer stays set on the host afterwards, so the
    // other order could disturb it.
    for (const bool refuse : {false, true})
    {
        SCOPED_TRACE(refuse);
        TLAirUnit& unit = fighter(std::string("Hidden") + (refuse ? "R" : "H"));
        soundInfo(unit, "engines/zero");
        unit.GraphUpdateCount = 1;
        unit.stepEngineSound();
        // Copied before the step, which resets the aircraft's own number to -1; the copy is needed
        // to check which sound was stopped.
        const std::int32_t buffer = unit.MoveSound;
        ASSERT_GE(buffer, 0);
        if (refuse)
            host.refusedBuffer = buffer;
        else
            unit.IsVisible = false;
        unit.stepEngineSound();
        EXPECT_EQ(-1, unit.MoveSound);
        ASSERT_FALSE(host.stoppedSounds.empty());
        EXPECT_EQ(buffer, host.stoppedSounds.back());
    }
}

TEST_F(TLAirUnitEffectsTest, aDeadAircraftsEngineSoundStopsBelowTheSea)
{
    TLAirUnit& unit = fighter("Drowned");
    soundInfo(unit, "engines/zero");
    unit.GraphUpdateCount = 1;
    // The sound has to start while the aircraft is alive and visible, so that there is something
    // to stop.
    unit.stepEngineSound();
    ASSERT_GE(unit.MoveSound, 0);
    unit.setDead(true);
    // Read after the start, so the comparison covers just the step that stops the sound.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    unit.setPosition(Ogre::Vector3(0, -2, 0));
    unit.stepEngineSound();
    EXPECT_EQ(-1, unit.MoveSound);
    EXPECT_EQ(before, OgreExt::Math::GetRandomPos()) << "the stop chance is no synchronised draw";
}

TEST_F(TLAirUnitEffectsTest, farFromTheCameraAnAircraftHasNoEffectSystems)
{
    Ogre::Camera* camera = world.scene->createCamera("FxCamera");
    Ogre::SceneNode* eye = world.scene->getRootSceneNode()->createChildSceneNode("FxCameraNode");
    eye->attachObject(camera);
    host.camera = camera;
    TLAirUnit& unit = fighter("Distant");
    TLPlaneUnitData& data = giveFlightData(unit);
    // The built ports already have systems. They are destroyed before the list is handed to the
    // flight data, so a system found later was made by setEffectsEnabled.
    TLUnit::destroyEffectParticleSystems(unit.ExhaustPorts);
    data.effects = unit.ExhaustPorts;
    struct Case
    {
        float distance;
        bool on;
        bool created;
    };
    // The limit lies between 999 and 1001. The third row is near enough but switched off, and the
    // fourth shows that the systems come back after that.
    const Case cases[] = {{999.0f, true, true}, {1001.0f, true, false}, {500.0f, false, false}, {500.0f, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // Placed relative to the aircraft along one axis, so the row's number is the distance
        // itself.
        eye->setPosition(unit.getPosition() + Ogre::Vector3(c.distance, 0, 0));
        data.setEffectsEnabled(c.on);
        EXPECT_EQ(c.created, data.areEffectsCreated());
        for (const TLUnit::EffectPort& slot : data.effects)
            EXPECT_EQ(c.created, slot.System != nullptr);
    }
    // Takes the systems down and drops the host's camera pointer, as the camera belongs to the
    // scene of this test.
    data.setEffectsEnabled(false);
    host.camera = nullptr;
}

TEST_F(TLAirUnitEffectsTest, aSeaplaneHangsAndTakesDownItsLandingTraces)
{
    const ObjectAttributeRef seaplane = fighterTemplate("fx_seaplane_t");
    const ObjectAttributeRef floats = part(seaplane, "Components", "Floats", "MESH");
    ModelTestScene::setText(floats, "Mesh", "fx_body.mesh");
    effectPort(floats, "SubComponents", "WakeLeft", "Seaplane/LandingTrace");
    effectPort(floats, "SubComponents", "WakeRight", "Seaplane/LandingTrace");
    TLAirUnit& unit = plane("Seaplane", seaplane);
    // The port must exist as a part although its effect does not. The wake is made later by an
    // explicit call and not while building.
    ASSERT_NE(nullptr, unit.getComponent("WakeLeft")) << "a landing-trace port is a part";
    EXPECT_TRUE(effectsOf(unit, "Seaplane/LandingTrace").empty()) << "no wake while flying";

    const ObjectAttributeRef components = getChildObject(seaplane, "Components", false);
    // Passes in the top-level components only. The two wake ports sit below "Floats", so finding
    // both shows that the method goes down into sub-components; the body and engine ports add
    // nothing.
    for (auto child = components->childrenBegin(); child != components->childrenEnd(); ++child)
        unit.createLandingTraces(ObjectAttributeRef(child->second));
    ASSERT_EQ(2u, unit.LandingTraces.size());
    EXPECT_TRUE(hasEffect(unit, "Seaplane/WakeLeft_p_landtrace"));
    EXPECT_EQ(2u, effectsOf(unit, "Seaplane/LandingTrace").size());

    unit.destroyLandingTraces();
    EXPECT_TRUE(unit.LandingTraces.empty());
    EXPECT_TRUE(effectsOf(unit, "Seaplane/LandingTrace").empty());
}

TEST_F(TLAirUnitEffectsTest, anAircraftsEnginePartGetsMaterialsOfItsOwnThatLeaveWithIt)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr glow =
        materials.create("fx_engine_glow", Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    // The texture layer is what the aircraft is expected to list in EngineTextures.
    glow->getTechnique(0)->getPass(0)->createTextureUnitState();
    Ogre::MeshPtr engine = Ogre::MeshManager::getSingleton().createManual(
        "fx_engine.mesh", Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    engine->_setBounds(Ogre::AxisAlignedBox(-1, -1, -1, 1, 1, 1));
    engine->createSubMesh()->setMaterialName("fx_engine_glow");

    const ObjectAttributeRef withEngine = fighterTemplate("fx_vport_t");
    const ObjectAttributeRef port = part(withEngine, "Components", "VPortEngine", "Port");
    ModelTestScene::setText(port, "ConcreteType", "VPort");
    // The port names the model without its ending; the mesh created above is "fx_engine.mesh".
    ModelTestScene::setText(port, "PortType", "fx_engine");
    // The material the engine part's entity shows.
    const auto engineMaterial = [](const TLAirUnit& unit) {
        // The cast gives null for a missing part as well as for one of another type, and the empty
        // pointer returned then fails the ASSERT in the test.
        const auto* part = dynamic_cast<const TLUnitMeshComponent*>(unit.getComponent("VPortEngine"));
        return part != nullptr && part->mEntity != nullptr ? part->mEntity->getSubEntity(0)->getMaterial()
                                                           : Ogre::MaterialPtr();
    };
    TLAirUnit& first = plane("EngineOne", withEngine);
    ASSERT_EQ(1u, first.EngineTextures.size());
    const Ogre::MaterialPtr firstClone = engineMaterial(first);
    ASSERT_TRUE(firstClone);
    EXPECT_NE("fx_engine_glow", firstClone->getName());
    EXPECT_TRUE(materials.resourceExists(firstClone->getName()));
    // The aircraft must drive the layer of its own clone; driving the shared material would change
    // the glow of other aircraft too.
    EXPECT_EQ(firstClone->getTechnique(0)->getPass(0)->getTextureUnitState(0), first.EngineTextures[0]);
    EXPECT_EQ("fx_engine_glow", engine->getSubMesh(0)->getMaterialName()) << "the shared mesh keeps its own";

    TLAirUnit& second = plane("EngineTwo", withEngine);
    ASSERT_EQ(1u, second.EngineTextures.size());
    EXPECT_NE(first.EngineTextures[0], second.EngineTextures[0]) << "no two aircraft share a glow";
    const Ogre::MaterialPtr secondClone = engineMaterial(second);
    ASSERT_TRUE(secondClone);
    EXPECT_NE(firstClone->getName(), secondClone->getName());

    // A part taken off its aircraft takes its clones along, and the aircraft
    // drives no glow of a material that is gone.
    second.removeComponent("VPortEngine", true);
    EXPECT_TRUE(second.EngineTextures.empty());
    // The local pointer still holds the material object, so this asks whether the manager lists
    // the name, not whether the object is gone.
    EXPECT_FALSE(materials.resourceExists(secondClone->getName()));
    // An aircraft that goes leaves none of its clones with the engine.
    const std::string firstName = firstClone->getName();
    // The slot is emptied, not erased, and the fixture can clear an empty one. The name was copied
    // beforehand because the reference first must not be used afterwards.
    for (std::unique_ptr<TLAirUnit>& built : planes)
        if (built.get() == &first)
            built.reset();
    EXPECT_FALSE(materials.resourceExists(firstName));
}

TEST_F(TLAirUnitEffectsTest, aLivingAircraftsMarkKeepsItsScreenSizeAsTheCameraMoves)
{
    if (!Ogre::MeshManager::getSingleton().resourceExists("GUI/Empty"))
        UnitTestScene::makeMesh("GUI/Empty");
    Ogre::Camera* camera = world.scene->createCamera("MarkCamera");
    Ogre::SceneNode* eye = world.scene->getRootSceneNode()->createChildSceneNode("MarkCameraNode");
    eye->attachObject(camera);
    host.camera = camera;
    for (const bool dead : {false, true})
    {
        SCOPED_TRACE(dead);
        TLAirUnit& unit = fighter(dead ? "MarkedDead" : "Marked");
        // Owned by player 0, the same player that selects it on the next line.
        unit.PlayerID = 0;
        unit.select(0);
        auto* mark = unit.getSelectionMark() != nullptr
                         ? static_cast<Ogre::BillboardSet*>(unit.getSelectionMark()->getDrawable())
                         : nullptr;
        ASSERT_NE(nullptr, mark);
        unit.setDead(dead);
        // Read before the camera moves, so the dead aircraft can be shown to keep this width.
        const float before = mark->getDefaultWidth();
        eye->setPosition(unit.getPosition() + Ogre::Vector3(0, 0, 4000));
        unit.graphUpdate();
        // At a distance of 4000 the living aircraft's mark is 200 wide.
        EXPECT_FLOAT_EQ(dead ? before : 200.0f, mark->getDefaultWidth());
        unit.unselect(0);
    }
    host.camera = nullptr;
}

TEST_F(TLAirUnitEffectsTest, theShippedSeaplaneDrawsAWakeFromEachFloat)
{
    // Plain meshes under the names of real ones let the shipped unit file be built without its
    // models.
    for (const char* mesh : {"sample_fighter.mesh", "sample_fighter_wing.mesh"})
        if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
            UnitTestScene::makeMesh(mesh);
    const AttributeRef file = QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/sample_seaplane.qmu");
    // Rejects a file that could not be read as well as one that does not hold an object, before it
    // is converted to an object reference.
    ASSERT_TRUE(file && file->typeCode() == ATTR_OBJECT);
    const ObjectAttributeRef seaplane(file);
    TLAirUnit& unit = plane("ShippedSeaplane", seaplane);
    // False means that a missing list is not created, so the ASSERT below can notice its absence.
    const ObjectAttributeRef components = getChildObject(seaplane, "Components", false);
    ASSERT_TRUE(components);
    for (auto child = components->childrenBegin(); child != components->childrenEnd(); ++child)
        unit.createLandingTraces(ObjectAttributeRef(child->second));
    EXPECT_EQ(2u, unit.LandingTraces.size());
    unit.destroyLandingTraces();
}

TEST_F(TLAirUnitEffectsTest, aPlaneMadeAgainUnderTheNameOfOneNotYetReleasedHasEffectsOfItsOwn)
{
    // The first stands for a plane removed this frame whose engine objects
    // live until the next step; the second takes its name.
    const ObjectAttributeRef seaplane = fighterTemplate("fx_twin_t");
    const ObjectAttributeRef floats = part(seaplane, "Components", "Floats", "MESH");
    ModelTestScene::setText(floats, "Mesh", "fx_body.mesh");
    effectPort(floats, "SubComponents", "Wake", "Seaplane/LandingTrace");
    TLAirUnit& removed = plane("Twin", seaplane);
    TLAirUnit& again = plane("Twin", seaplane);
    // Both aircraft are called "Twin", yet effect names are built from the engine name. A scene in
    // Ogre refuses two particle systems of one name, so the engine names have to differ.
    ASSERT_NE(removed.getEngineName(), again.getEngineName());
    const ObjectAttributeRef components = getChildObject(seaplane, "Components", false);
    // Both get their effects before either is checked, so the two sets exist side by side and a
    // clash of names would show.
    for (TLAirUnit* unit : {&removed, &again})
    {
        unit->HeightOverLand = 100.0f;
        unit->showDamageEffect();
        for (auto child = components->childrenBegin(); child != components->childrenEnd(); ++child)
            unit->createLandingTraces(ObjectAttributeRef(child->second));
    }
    for (TLAirUnit* unit : {&removed, &again})
    {
        SCOPED_TRACE(unit->getEngineName());
        EXPECT_TRUE(hasEffect(*unit, unit->getEngineName() + "_p_smoke"));
        EXPECT_TRUE(hasEffect(*unit, unit->getEngineName() + "_p_fire"));
        // One wake port each, so a count of 1 shows that neither aircraft took or lost the other's
        // trace.
        EXPECT_EQ(1u, unit->LandingTraces.size());
    }
}
