#pragma once

#include "TLCannonUnit.h"
#include "TreeValues.h"
#include "WeaponsTestSupport.h"

#include <OgreSceneNode.h>

#include <string>

// Guns made by hand beside the weapons fixture's owners, with their rifles,
// turrets and shells written into the fake game parameters.
class CannonFixture : public WeaponsFixture
{
protected:
    // The entry `name` of the game parameters' group, made when missing.
    ObjectAttributeRef paramsEntry(const std::string& group, const std::string& name)
    {
        return getChildObject(getChildObject(weapons.gameParams, group, true), name, true);
    }
    // A gun of its own template, hung under `parentNode` (the units' root
    // when null) at `position`.
    TLCannonUnit& makeGun(const std::string& templateName, bool barrel, Ogre::SceneNode* parentNode = nullptr,
                          const Ogre::Vector3& position = Ogre::Vector3(0, 100, 0))
    {
        if (TLUnitManager::getTemplateInfo(templateName) == nullptr)
            defineTemplate(templateName, "cannon");
        const std::string unique = templateName + "_" + std::to_string(owners.size());
        auto* gun = new TLCannonUnit(unique, makeObjectAttribute(templateName),
                                     parentNode != nullptr ? parentNode : unitRoot);
        owners.push_back(TLUnitRef(gun));
        gun->TemplateName = templateName;
        gun->PlayerID = 1;
        gun->IsStvol = barrel;
        gun->setTemplateParams(TLUnitManager::getTemplateInfo(templateName));
        gun->setPosition(position);
        return *gun;
    }
};
