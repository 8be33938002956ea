#pragma once

#include <OgreExt/SplitParticleAffector.h>

#include <OgreParticleAffectorFactory.h>
#include <OgreStringInterface.h>

#include <atomic>
#include <list>

namespace Latchfx
{
// Affector "Attacher": gives every particle its system emits a particle system
// of its own, made from "template", that travels with the particle while the
// particle lives and is destroyed "time" x the particle's total life after the
// particle's birth.  The children hang on nodes under the scene's attach root
// and are registered with the owner as attached systems.  The engine creates
// and destroys the affector with its particle system and calls it on the
// thread that updates that system.  Not copyable: it owns its children.
class AttachAffector : public OgreExt::SplitParticleAffector
{
public:
    class CmdTemplateAdjust : public Ogre::ParamCommand
    {
    public:
        Ogre::String doGet(const void* target) const override;
        void doSet(void* target, const Ogre::String& value) override;
    };
    class CmdTimeAdjust : public Ogre::ParamCommand
    {
    public:
        Ogre::String doGet(const void* target) const override;
        void doSet(void* target, const Ogre::String& value) override;
    };
    static CmdTemplateAdjust msTemplateCmd;
    static CmdTimeAdjust msTimeCmd;

    static const Ogre::String TYPE_NAME;

    explicit AttachAffector(Ogre::ParticleSystem* parent);
    ~AttachAffector() override;
    AttachAffector(const AttachAffector&) = delete;
    AttachAffector& operator=(const AttachAffector&) = delete;

    void setTemplateAdjust(Ogre::String templateName);
    const Ogre::String& getTemplateAdjust() const;
    void setTimeAdjust(float time);
    float getTimeAdjust() const;

    void _initParticle(Ogre::Particle* particle) override;
    void _affectParticlesBegin(Ogre::ParticleSystem* owner, Ogre::Real timeElapsed) override;

    // The children alive now, oldest first.
    std::vector<Ogre::ParticleSystem*> getChildren() const;
    // The last number used in a child's name (all affectors share the count).
    static int getAttachmentCounter();

private:
    struct Attachment
    {
        Ogre::ParticleSystem* child = nullptr;
        Ogre::String childName;
        // Null once the particle has died; the child then stands still.
        Ogre::Particle* particle = nullptr;
        // Seconds until the child is destroyed.
        float lifeLeft = 0.0f;
        Ogre::SceneManager* sceneManager = nullptr;
    };

    bool isChildAlive(const Attachment& attachment) const;
    void endAttachment(Attachment& attachment);
    Ogre::Vector3 worldPosition(const Ogre::Particle* particle) const;

    Ogre::String mTemplate;
    float mTime = 1.0f;
    std::list<Attachment> mAttachments;
    bool mCreateFailureLogged = false;

    static std::atomic<int> msAttachmentCounter;
};

class AttachAffectorFactory : public Ogre::ParticleAffectorFactory
{
public:
    Ogre::String getName() const override;
    Ogre::ParticleAffector* createAffector(Ogre::ParticleSystem* system) override;
};
}
