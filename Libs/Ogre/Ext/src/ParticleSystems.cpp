#include "OgreExt/ParticleSystems.h"

#include "OgreExt/LayerLog.h"
#include "OgreExt/AttachedSystems.h"
#include "OgreExt/ParticleOrientation.h"
#include "OgreExt/ParticlePosition.h"

#include <OgreAny.h>
#include <OgreException.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreParticleSystemManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <memory>
#include <utility>
#include <vector>

namespace OgreExt
{
namespace
{
Ogre::SceneManager* gBoundSceneManager = nullptr;

const Ogre::String PARTICLE_SYSTEM_TYPE = "ParticleSystem";
const Ogre::String TEMPLATE_COPY_KEY = "OgreExt/TemplateCopy";

// What the engine's copy of a template gives a new system, prepared once per
// template.  The engine copies the renderer, each emitter and each affector
// by asking every parameter for its text and parsing that text again, and
// the asking cost more than all the rest of making a system.  Here the texts
// are asked once; a new system takes the template's own settings from
// `frame` (the template without renderer, emitters and affectors), then a
// renderer, emitters and affectors of the template's types, in its order,
// parsed from the kept texts.
struct TemplateCopy
{
    struct Part
    {
        Ogre::String type;
        std::vector<std::pair<Ogre::String, Ogre::String>> parameters;
    };

    std::unique_ptr<Ogre::ParticleSystem> frame;
    // Its type empty when the template has none.
    Part renderer;
    std::vector<Part> emitters;
    std::vector<Part> affectors;
};

template <class Source>
TemplateCopy::Part partOf(const Source& source)
{
    TemplateCopy::Part part{source.getType(), {}};
    for (const Ogre::ParameterDef& parameter : source.getParameters())
        part.parameters.emplace_back(parameter.name, source.getParameter(parameter.name));
    return part;
}

template <class Target>
void applyPart(const TemplateCopy::Part& part, Target& target)
{
    for (const auto& [name, value] : part.parameters)
        target.setParameter(name, value);
}

// Kept on the template itself, so that it goes with it: a template removed
// and parsed again starts a new copy.
const TemplateCopy& copyOf(Ogre::ParticleSystem& source)
{
    Ogre::UserObjectBindings& bindings = source.getUserObjectBindings();
    const Ogre::Any& kept = bindings.getUserAny(TEMPLATE_COPY_KEY);
    if (kept.has_value())
        return *Ogre::any_cast<std::shared_ptr<TemplateCopy>>(kept);
    auto copy = std::make_shared<TemplateCopy>();
    copy->frame = std::make_unique<Ogre::ParticleSystem>(source.getName(), source.getResourceGroupName());
    *copy->frame = source;
    copy->frame->removeAllEmitters();
    copy->frame->removeAllAffectors();
    copy->frame->setRenderer(Ogre::BLANKSTRING);
    if (const Ogre::ParticleSystemRenderer* renderer = source.getRenderer())
        copy->renderer = partOf(*renderer);
    for (unsigned short i = 0; i < source.getNumEmitters(); ++i)
        copy->emitters.push_back(partOf(*source.getEmitter(i)));
    for (unsigned short i = 0; i < source.getNumAffectors(); ++i)
        copy->affectors.push_back(partOf(*source.getAffector(i)));
    bindings.setUserAny(TEMPLATE_COPY_KEY, Ogre::Any(copy));
    return *copy;
}

// As the engine's own creation from a template, with the template's texts
// asked only once.
Ogre::ParticleSystem* createFromTemplate(Ogre::SceneManager& sceneManager, const Ogre::String& name,
                                         Ogre::ParticleSystem& source)
{
    const TemplateCopy& copy = copyOf(source);
    Ogre::ParticleSystem* system =
        sceneManager.createParticleSystem(name, source.getParticleQuota(), source.getResourceGroupName());
    try
    {
        *system = *copy.frame;
        if (!copy.renderer.type.empty())
        {
            system->setRenderer(copy.renderer.type);
            applyPart(copy.renderer, *system->getRenderer());
        }
        for (const TemplateCopy::Part& part : copy.emitters)
            applyPart(part, *system->addEmitter(part.type));
        for (const TemplateCopy::Part& part : copy.affectors)
            applyPart(part, *system->addAffector(part.type));
    }
    catch (const Ogre::Exception&)
    {
        // No half-made system stays in the scene under the name.
        sceneManager.destroyParticleSystem(system);
        throw;
    }
    return system;
}
}

void ParticleSystems::setSceneManager(Ogre::SceneManager* sceneManager)
{
    gBoundSceneManager = sceneManager;
}

Ogre::SceneManager* ParticleSystems::getSceneManager()
{
    return gBoundSceneManager;
}

bool ParticleSystems::hasTemplate(const Ogre::String& templateName)
{
    Ogre::ParticleSystemManager* manager = Ogre::ParticleSystemManager::getSingletonPtr();
    return manager != nullptr && manager->getTemplate(templateName) != nullptr;
}

Ogre::ParticleSystem* ParticleSystems::createSystem(const Ogre::String& name, const Ogre::String& templateName)
{
    return createSystem(name, templateName, nullptr);
}

Ogre::ParticleSystem* ParticleSystems::createSystem(const Ogre::String& name, const Ogre::String& templateName,
                                                    Ogre::ParticleSystem* owner)
{
    Ogre::SceneManager* sceneManager = owner != nullptr ? owner->_getManager() : gBoundSceneManager;
    if (sceneManager == nullptr)
    {
        LayerLog::error("ParticleSystems::createSystem", "no scene manager for '" + name + "'");
        return nullptr;
    }
    return createSystem(name, templateName, *sceneManager);
}

Ogre::ParticleSystem* ParticleSystems::createSystem(const Ogre::String& name, const Ogre::String& templateName,
                                                    Ogre::SceneManager& sceneManager)
{
    Ogre::ParticleSystemManager* manager = Ogre::ParticleSystemManager::getSingletonPtr();
    Ogre::ParticleSystem* source = manager != nullptr ? manager->getTemplate(templateName) : nullptr;
    if (source == nullptr)
        return nullptr;
    try
    {
        return createFromTemplate(sceneManager, name, *source);
    }
    catch (const Ogre::Exception& e)
    {
        LayerLog::error("ParticleSystems::createSystem",
                        "cannot create '" + name + "' from '" + templateName + "': " + e.getDescription());
        return nullptr;
    }
}

Ogre::ParticleSystem* ParticleSystems::getSystem(const Ogre::String& name)
{
    return getSystem(name, gBoundSceneManager);
}

Ogre::ParticleSystem* ParticleSystems::getSystem(const Ogre::String& name, Ogre::SceneManager* sceneManager)
{
    if (sceneManager == nullptr || !sceneManager->hasParticleSystem(name))
        return nullptr;
    return sceneManager->getParticleSystem(name);
}

void ParticleSystems::destroySystem(const Ogre::String& name)
{
    destroySystem(getSystem(name));
}

void ParticleSystems::destroySystem(const Ogre::String& name, Ogre::SceneManager* sceneManager)
{
    destroySystem(getSystem(name, sceneManager));
}

void ParticleSystems::destroySystem(Ogre::ParticleSystem* system)
{
    if (system == nullptr)
        return;
    Ogre::SceneManager* sceneManager = system->_getManager();
    if (Ogre::SceneNode* offsetNode = ParticlePosition::getOffsetNode(system))
    {
        offsetNode->detachObject(system);
        if (offsetNode->numAttachedObjects() == 0 && offsetNode->numChildren() == 0 && sceneManager != nullptr)
            sceneManager->destroySceneNode(offsetNode);
    }
    else if (Ogre::SceneNode* node = system->getParentSceneNode())
    {
        node->detachObject(system);
    }
    if (sceneManager == nullptr)
    {
        LayerLog::error("ParticleSystems::destroySystem", "'" + system->getName() + "' belongs to no scene manager");
        return;
    }
    // The registry still knows the system while its affectors end their children.
    sceneManager->destroyParticleSystem(system);
    // Keys only from here on; the watch has usually forgotten it already.
    AttachedSystems::forgetSystem(system);
    ParticlePosition::forgetSystem(system);
    ParticleOrientation::forgetSystem(system);
}

void ParticleSystems::clear()
{
    if (gBoundSceneManager == nullptr)
        return;
    // By name: destroying one system can destroy others (an affector's children).
    std::vector<Ogre::String> names;
    for (const auto& entry : gBoundSceneManager->getMovableObjects(PARTICLE_SYSTEM_TYPE))
        names.push_back(entry.first);
    for (const Ogre::String& name : names)
        destroySystem(name, gBoundSceneManager);
}

void ParticleSystems::setEnabled(Ogre::ParticleSystem* system, bool enabled)
{
    if (system != nullptr)
        system->setEmitting(enabled);
}

bool ParticleSystems::isEnabled(const Ogre::ParticleSystem* system)
{
    return system != nullptr && system->getEmitting();
}

bool ParticleSystems::isDisabledAndEmpty(const Ogre::ParticleSystem* system)
{
    return system == nullptr || (!system->getEmitting() && system->getNumParticles() == 0);
}
}
