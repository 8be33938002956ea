#pragma once

#include <OgreExt/SplitParticleAffector.h>

#include <OgreMatrix3.h>
#include <OgreParticleAffectorFactory.h>
#include <OgreStringInterface.h>

namespace Latchfx
{
// Affector "Flinder": makes particles tumble.  Each new particle gets a random
// orientation; every frame every particle turns by one fixed rotation, picked
// at random the first time the affector runs, by an angle between "min" and
// "max" radians per frame whatever the frame's length.  All its randomness is
// the non-networked table's, so lock-step peers stay identical.  What it turns
// is seen with the "oriented_billboard" renderer.  Called by the engine on the
// thread that updates its system.
class FlinderAffector : public OgreExt::SplitParticleAffector
{
public:
    class CmdMin : public Ogre::ParamCommand
    {
    public:
        Ogre::String doGet(const void* target) const override;
        void doSet(void* target, const Ogre::String& value) override;
    };
    class CmdMax : public Ogre::ParamCommand
    {
    public:
        Ogre::String doGet(const void* target) const override;
        void doSet(void* target, const Ogre::String& value) override;
    };
    static CmdMin msMinCmd;
    static CmdMax msMaxCmd;

    static const Ogre::String TYPE_NAME;

    explicit FlinderAffector(Ogre::ParticleSystem* parent);

    void setMin(float radians);
    float getMin() const;
    void setMax(float radians);
    float getMax() const;

    void _initParticle(Ogre::Particle* particle) override;
    void _affectParticlesBegin(Ogre::ParticleSystem* system, Ogre::Real timeElapsed) override;
    void _affectParticlesInProcess(Ogre::Particle* particle) override;

    // All zeros until the first frame has picked it.
    const Ogre::Matrix3& getRotation() const;

private:
    float mMin = 0.0f;
    float mMax = 0.1f;
    Ogre::Matrix3 mRotation = Ogre::Matrix3::ZERO;
    bool mFirstRun = true;
};

class FlinderAffectorFactory : public Ogre::ParticleAffectorFactory
{
public:
    Ogre::String getName() const override;
    Ogre::ParticleAffector* createAffector(Ogre::ParticleSystem* system) override;
};
}
