/*
 * Covers making, finding, disabling and destroying particle systems through static helpers that
 * work on a bound scene manager unless an owner or another manager is given. Failures such as a
 * missing template or a taken name are reported as null. Systems are compared with ones the engine
 * makes from the same template, since the helpers keep a prepared copy of it that must be complete
 * and must follow a reparse. No frames are rendered: where time matters, the tests update the
 * system directly.
 */
#include "OgreExt/ParticleSystems.h"

#include "HeadlessParticleScene.h"
#include "OgreExt/AttachedSystems.h"
#include "OgreExt/ParticlePosition.h"

#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreStringConverter.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using OgreExt::ParticleSystems;

TEST(ParticleSystems, createFromAMissingTemplateGivesNull)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    EXPECT_FALSE(ParticleSystems::hasTemplate("Fx/None"));
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("smoke", "Fx/None"));
    // A failed creation must not leave a half-made system behind that blocks the name; the
    // creation below uses the same one.
    EXPECT_FALSE(scene.scene()->hasParticleSystem("smoke"));

    Ogre::ParticleSystem* smoke = ParticleSystems::createSystem("smoke", "Fx/Plain");
    ASSERT_NE(nullptr, smoke);
    EXPECT_EQ(scene.scene(), smoke->_getManager());
    EXPECT_EQ(smoke, ParticleSystems::getSystem("smoke"));
    // A name already in use gives null, where Ogre's own creation would throw.
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("smoke", "Fx/Plain"));
    EXPECT_EQ(nullptr, ParticleSystems::getSystem("fire"));
}

TEST(ParticleSystems, ownerDecidesTheSceneManager)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    Ogre::SceneManager* other = scene.root()->createSceneManager();
    Ogre::ParticleSystem* owner = other->createParticleSystem("owner", "Fx/Plain");
    // The owner lives in the second manager, so the child must be made there and not in the bound
    // one.
    Ogre::ParticleSystem* child = ParticleSystems::createSystem("child", "Fx/Plain", owner);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(other, child->_getManager());
    // A lookup without a manager searches only the bound one, so the caller has to name the other
    // to find or destroy the child.
    EXPECT_EQ(nullptr, ParticleSystems::getSystem("child"));
    EXPECT_EQ(child, ParticleSystems::getSystem("child", other));
    ParticleSystems::destroySystem("child", other);
    EXPECT_FALSE(other->hasParticleSystem("child"));
}

TEST(ParticleSystems, anUnboundSceneManagerTakesSystemsWhenNamed)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    Ogre::SceneManager* other = scene.root()->createSceneManager();
    Ogre::ParticleSystem* cloud = ParticleSystems::createSystem("cloud", "Fx/Plain", *other);
    ASSERT_NE(nullptr, cloud);
    EXPECT_EQ(other, cloud->_getManager());
    EXPECT_EQ(1u, cloud->getNumEmitters());
    EXPECT_EQ(nullptr, ParticleSystems::getSystem("cloud"));
    // The rules for a taken name and a missing template hold for a named manager as well.
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("cloud", "Fx/Plain", *other));
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("rain", "Fx/None", *other));
    // Only the pointer is passed, so the manager to destroy it in must come from the system itself
    // and not from the binding.
    ParticleSystems::destroySystem(cloud);
    EXPECT_FALSE(other->hasParticleSystem("cloud"));
}

TEST(ParticleSystems, withoutASceneManagerNothingIsMade)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    ParticleSystems::setSceneManager(nullptr);
    EXPECT_EQ(nullptr, ParticleSystems::createSystem("smoke", "Fx/Plain"));
    EXPECT_EQ(nullptr, ParticleSystems::getSystem("smoke"));
    // Clearing must cope with having no manager. The binding is put back afterwards, before the
    // scene goes out of scope.
    ParticleSystems::clear();
    ParticleSystems::setSceneManager(scene.scene());
}

TEST(ParticleSystems, destroyDetachesUnregistersAndRemovesTheOffsetNode)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* owner = scene.placeBare("owner");
    Ogre::ParticleSystem* smoke = scene.placeBare("smoke");
    Ogre::SceneNode* node = smoke->getParentSceneNode();
    OgreExt::ParticlePosition::setSystemPosition(smoke, Ogre::Vector3(0, 1, 0));
    OgreExt::AttachedSystems::registerAttachedSystem(owner, smoke);
    // Setting the offset has put one node below the system's own. This makes sure there is
    // something for the destruction to remove.
    ASSERT_EQ(1u, node->numChildren());

    ParticleSystems::destroySystem("smoke");
    EXPECT_FALSE(scene.scene()->hasParticleSystem("smoke"));
    EXPECT_EQ(0u, node->numChildren());
    // The owner outlives the system, so a leftover entry in its list would be a dangling pointer.
    EXPECT_TRUE(OgreExt::AttachedSystems::getAttachedSystems(owner).empty());
    // Destroying a name that is already gone does nothing, and neither does a null system. The
    // cast below picks the pointer overload, as a bare nullptr could also be meant for the name.
    ParticleSystems::destroySystem("smoke");
    ParticleSystems::destroySystem(static_cast<Ogre::ParticleSystem*>(nullptr));
}

TEST(ParticleSystems, clearLeavesNoSystem)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    for (const char* name : {"a", "b", "c"})
        ASSERT_NE(nullptr, ParticleSystems::createSystem(name, "Fx/Plain"));
    // This one is placed by the scene and not made by the helper, so clearing must go by what the
    // manager holds.
    scene.placeBare("d");
    ParticleSystems::clear();
    EXPECT_TRUE(scene.scene()->getMovableObjects("ParticleSystem").empty());
}

namespace
{
using Parameters = std::vector<std::pair<std::string, std::string>>;

// Reads an object's parameters as pairs of name and text. Emitters, affectors and renderers of
// different types can then be compared without listing their own settings here.
Parameters parametersOf(const Ogre::StringInterface& object)
{
    Parameters parameters;
    for (const Ogre::ParameterDef& parameter : object.getParameters())
        parameters.emplace_back(parameter.name, object.getParameter(parameter.name));
    return parameters;
}

// Everything a system takes from its template, as the engine's own creation
// gives it.
void expectSameAsTheEngineMakes(const Ogre::ParticleSystem& expected, const Ogre::ParticleSystem& made)
{
    EXPECT_EQ(expected.getParticleQuota(), made.getParticleQuota());
    EXPECT_EQ(expected.getEmittedEmitterQuota(), made.getEmittedEmitterQuota());
    EXPECT_EQ(expected.getMaterialName(), made.getMaterialName());
    EXPECT_EQ(expected.getDefaultWidth(), made.getDefaultWidth());
    EXPECT_EQ(expected.getDefaultHeight(), made.getDefaultHeight());
    EXPECT_EQ(expected.getCullIndividually(), made.getCullIndividually());
    EXPECT_EQ(expected.getSortingEnabled(), made.getSortingEnabled());
    EXPECT_EQ(expected.getKeepParticlesInLocalSpace(), made.getKeepParticlesInLocalSpace());
    EXPECT_EQ(expected.getIterationInterval(), made.getIterationInterval());
    EXPECT_EQ(expected.getNonVisibleUpdateTimeout(), made.getNonVisibleUpdateTimeout());
    EXPECT_EQ(expected.getResourceGroupName(), made.getResourceGroupName());
    // The parameters compared next belong to the renderer type, so a different type ends the
    // comparison here.
    ASSERT_EQ(expected.getRendererName(), made.getRendererName());
    EXPECT_EQ(parametersOf(*expected.getRenderer()), parametersOf(*made.getRenderer()));
    // The counts must agree before the loop, or the index could run past the emitters of the made
    // system. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(expected.getNumEmitters(), made.getNumEmitters());
    for (unsigned short i = 0; i < expected.getNumEmitters(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "emitter " << i);
        EXPECT_EQ(expected.getEmitter(i)->getType(), made.getEmitter(i)->getType());
        EXPECT_EQ(parametersOf(*expected.getEmitter(i)), parametersOf(*made.getEmitter(i)));
    }
    ASSERT_EQ(expected.getNumAffectors(), made.getNumAffectors());
    for (unsigned short i = 0; i < expected.getNumAffectors(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "affector " << i);
        EXPECT_EQ(expected.getAffector(i)->getType(), made.getAffector(i)->getType());
        EXPECT_EQ(parametersOf(*expected.getAffector(i)), parametersOf(*made.getAffector(i)));
    }
}

// Builds a script that touches many settings of a system, so that one forgotten in copying shows
// up. The second emitter emits the first by its name, spark, which makes the name and the
// emitted-emitter quota matter too. Only the scaler's rate varies, to tell two parsed versions
// apart.
std::string richTemplate(const std::string& rate)
{
    return "particle_system Fx/Rich\n{\n"
           "    quota 40\n    emit_emitter_quota 3\n    material BaseWhiteNoLighting\n"
           "    particle_width 3\n    particle_height 5\n    cull_each true\n    sorted true\n"
           "    local_space true\n    iteration_interval 0.05\n    nonvisible_update_timeout 2\n"
           "    billboard_type oriented_self\n    common_direction 0 0 1\n"
           "    emitter Box\n    {\n        name spark\n        width 4\n        height 2\n        depth 1\n"
           "        angle 15\n        emission_rate 7\n        time_to_live_min 1\n        time_to_live_max 3\n"
           "        direction 0 1 0\n        velocity_min 2\n        velocity_max 5\n"
           "        colour_range_start 1 0 0 1\n        colour_range_end 0 0 1 0.5\n"
           "        duration 4\n        repeat_delay 1\n    }\n"
           "    emitter Point\n    {\n        emission_rate 3\n        emit_emitter spark\n    }\n"
           "    affector Scaler\n    {\n        rate " + rate + "\n    }\n"
           "    affector LinearForce\n    {\n        force_vector 0 -9.8 0\n    }\n}\n";
}
}

TEST(ParticleSystems, aSystemTakesAllItsTemplateGivesEveryTime)
{
    HeadlessParticleScene scene;
    scene.parseScript(richTemplate("1.5"));
    // The engine's own creation is the yardstick, so the test does not need to repeat the values
    // in the script.
    Ogre::ParticleSystem* expected = scene.scene()->createParticleSystem("engine_made", "Fx/Rich");
    // The first system prepares the template's copy, the second uses it.
    for (const char* name : {"first", "second"})
    {
        SCOPED_TRACE(name);
        Ogre::ParticleSystem* made = ParticleSystems::createSystem(name, "Fx/Rich");
        ASSERT_NE(nullptr, made);
        expectSameAsTheEngineMakes(*expected, *made);
    }
}

TEST(ParticleSystems, aTemplateParsedAgainIsCopiedAfresh)
{
    HeadlessParticleScene scene;
    scene.parseScript(richTemplate("1.5"));
    // This creation leaves a prepared copy with the rate 1.5. The template is then removed, which
    // frees its name for the second parse.
    ASSERT_NE(nullptr, ParticleSystems::createSystem("before", "Fx/Rich"));
    Ogre::ParticleSystemManager::getSingleton().removeTemplate("Fx/Rich");
    scene.parseScript(richTemplate("0.25"));
    Ogre::ParticleSystem* after = ParticleSystems::createSystem("after", "Fx/Rich");
    ASSERT_NE(nullptr, after);
    // A stale copy would still give 1.5. The expected value goes through Ogre's converter because
    // the parameter is read back as text.
    EXPECT_EQ(Ogre::StringConverter::toString(0.25f), after->getAffector(0)->getParameter("rate"));
    expectSameAsTheEngineMakes(*scene.scene()->createParticleSystem("engine_made", "Fx/Rich"), *after);
}

TEST(ParticleSystems, aDisabledSystemKeepsItsParticlesUntilTheyExpire)
{
    HeadlessParticleScene scene;
    scene.parsePlainTemplate();
    Ogre::ParticleSystem* smoke = ParticleSystems::createSystem("spray", "Fx/Plain");
    ASSERT_NE(nullptr, smoke);
    // Ogre's update returns at once for a system without a parent node, so nothing would be
    // emitted unattached.
    scene.scene()->getRootSceneNode()->attachObject(smoke);
    EXPECT_TRUE(ParticleSystems::isEnabled(smoke));
    smoke->_update(1.0f);
    const std::size_t emitted = smoke->getNumParticles();
    ASSERT_GT(emitted, 0u);

    ParticleSystems::setEnabled(smoke, false);
    EXPECT_FALSE(ParticleSystems::isEnabled(smoke));
    smoke->_update(1.0f);
    // Equal counts mean that nothing new was emitted and nothing was dropped: the particles are at
    // most 2 s old.
    EXPECT_EQ(emitted, smoke->getNumParticles());
    EXPECT_FALSE(ParticleSystems::isDisabledAndEmpty(smoke));
    // Every particle lives 10 s.
    smoke->_update(10.0f);
    // The particles were emitted in the first second and have since aged by 1 + 10 = 11 s, which
    // is past their life.
    EXPECT_EQ(0u, smoke->getNumParticles());
    EXPECT_TRUE(ParticleSystems::isDisabledAndEmpty(smoke));

    ParticleSystems::setEnabled(smoke, true);
    // Being empty is not enough: an enabled system with no particles yet is about to emit and must
    // not count as finished.
    EXPECT_FALSE(ParticleSystems::isDisabledAndEmpty(smoke));
    smoke->_update(1.0f);
    EXPECT_GT(smoke->getNumParticles(), 0u);

    // Null is accepted throughout. It counts as disabled and empty, so code waiting for a system
    // to run out does not wait for one that is gone.
    ParticleSystems::setEnabled(nullptr, true);
    EXPECT_FALSE(ParticleSystems::isEnabled(nullptr));
    EXPECT_TRUE(ParticleSystems::isDisabledAndEmpty(nullptr));
}
