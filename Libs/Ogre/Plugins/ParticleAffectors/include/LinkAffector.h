#pragma once

#include <OgreExt/SplitParticleAffector.h>

#include <OgreParticleAffectorFactory.h>
#include <OgreStringInterface.h>

#include <atomic>
#include <cstdint>

namespace Latchfx
{
// Affector "Linker": keeps one companion particle system, made from
// "template", linked to the system it affects: made on the first frame (and
// again, under a new name, whenever it is missing), registered with the owner
// as an attached system, hung on the owner's node and given the owner's system
// position every frame.  Called by the engine on the thread that updates the
// owner.  Not copyable: it owns its companion.
class LinkAffector : public OgreExt::SplitParticleAffector
{
public:
    class CmdTemplateAdjust : public Ogre::ParamCommand
    {
    public:
        Ogre::String doGet(const void* target) const override;
        void doSet(void* target, const Ogre::String& value) override;
    };
    static CmdTemplateAdjust msTemplateCmd;

    static const Ogre::String TYPE_NAME;

    explicit LinkAffector(Ogre::ParticleSystem* parent);
    ~LinkAffector() override;
    LinkAffector(const LinkAffector&) = delete;
    LinkAffector& operator=(const LinkAffector&) = delete;

    void setTemplateAdjust(Ogre::String templateName);
    const Ogre::String& getTemplateAdjust() const;

    void _affectParticlesBegin(Ogre::ParticleSystem* owner, Ogre::Real timeElapsed) override;

    // The name last asked for, also when no system could be made; empty before
    // the first frame.
    const Ogre::String& getCompanionName() const;
    // The companion alive now, or null.
    Ogre::ParticleSystem* getCompanion() const;

    // "_u" + the count in lower-case hexadecimal + "LinkAffector" + the template.
    static Ogre::String makeCompanionName(std::uint32_t count, const Ogre::String& templateName);
    // The last count used in a companion's name (all affectors share it).
    static std::uint32_t getLinkCounter();

private:
    Ogre::ParticleSystem* findCompanion() const;
    bool createCompanion(Ogre::ParticleSystem* owner);

    Ogre::String mTemplate;
    Ogre::String mCompanionName;
    // A key only: followed after the name lookup and the registry agree.
    Ogre::ParticleSystem* mCompanion = nullptr;
    bool mCreateFailureLogged = false;

    static std::atomic<std::uint32_t> msLinkCounter;
};

class LinkAffectorFactory : public Ogre::ParticleAffectorFactory
{
public:
    Ogre::String getName() const override;
    Ogre::ParticleAffector* createAffector(Ogre::ParticleSystem* system) override;
};
}
