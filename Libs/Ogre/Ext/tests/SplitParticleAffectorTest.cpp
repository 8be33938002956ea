/*
 * Checks the order in which a particle system calls an affector that splits its work into begin,
 * per particle and end steps. A recording affector is registered through a factory, added to a
 * bare system by its type name and driven for three frames by hand. Its calls land in one shared
 * list that is compared as a whole.
 */
#include "OgreExt/SplitParticleAffector.h"

#include "HeadlessParticleScene.h"

#include <OgreParticleAffectorFactory.h>
#include <OgreParticleEmitter.h>

#include <gtest/gtest.h>

namespace
{
// Shared at file level because the particle system has the affector made through the factory and
// the test holds no pointer to it.
std::vector<std::string> gCalls;

class RecordingAffector : public OgreExt::SplitParticleAffector
{
public:
    explicit RecordingAffector(Ogre::ParticleSystem* parent)
        : SplitParticleAffector(parent)
    {
        mType = "Recorder";
    }
    void _initParticle(Ogre::Particle*) override { gCalls.push_back("init"); }
    void _affectParticlesBegin(Ogre::ParticleSystem* system, Ogre::Real timeElapsed) override
    {
        gCalls.push_back("begin " + system->getName() + " " + Ogre::StringConverter::toString(timeElapsed));
    }
    void _affectParticlesInProcess(Ogre::Particle*) override { gCalls.push_back("particle"); }
    void _affectParticlesEnd() override { gCalls.push_back("end"); }
};

class RecordingAffectorFactory : public Ogre::ParticleAffectorFactory
{
public:
    Ogre::String getName() const override { return "Recorder"; }
    Ogre::ParticleAffector* createAffector(Ogre::ParticleSystem* system) override
    {
        Ogre::ParticleAffector* affector = OGRE_NEW RecordingAffector(system);
        // The base factory destroys the affectors in this list, so each new one has to be entered.
        mAffectors.push_back(affector);
        return affector;
    }
};
}

TEST(SplitParticleAffector, framesCallBeginEachLiveParticleThenEnd)
{
    // Declared outside the inner block so that it outlives the scene, whose particle manager keeps
    // a pointer to it.
    RecordingAffectorFactory factory;
    {
        HeadlessParticleScene scene;
        Ogre::ParticleSystemManager::getSingleton().addAffectorFactory(&factory);
        scene.parsePlainTemplate();
        Ogre::ParticleSystem* system = scene.placeBare("recorded");
        // Ten particles a second at 0.1 s a frame make one new particle per frame.
        system->addEmitter("Point")->setParameter("emission_rate", "10");
        system->addAffector("Recorder");
        gCalls.clear();
        for (int frame = 0; frame < 3; ++frame)
            system->_update(0.1f);
        scene.scene()->destroyParticleSystem(system);
    }
    // Affecting comes before emitting, so the first frame has no particle to visit and a new one
    // is first visited in the frame after its "init".
    const std::vector<std::string> expected = {
        "begin recorded 0.1", "end", "init",
        "begin recorded 0.1", "particle", "end", "init",
        "begin recorded 0.1", "particle", "particle", "end", "init"};
    EXPECT_EQ(expected, gCalls);
}
