#pragma once

// The unit tests' windowless scene with what the shipped sample units need
// to fly and fight: the unit archives (templates from the main archive,
// meshes generated), the game parameters, both sides' shipped
// modifications, the arcade flight model, the falling-body controller and
// the order kinds.  Needs QM_DATA_DIR and QM_UNIT_SAMPLES.

#include "AIFlightGeometry.h"
#include "AINode.h"
#include "AIOrdersFactory.h"
#include "ModelTestScene.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLAISupervisor.h"
#include "TLDynamicModelManager.h"
#include "TLGravityUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLUnitControllerManager.h"

#include <OgreSceneNode.h>

#include <string>

// The fake host, which also makes the units the supervisor asks for under
// `parent` and lets a unit that dies or goes leave the AI trees of `roots`,
// as the level does.
class UnitMakingHost : public FakeUnitHost
{
public:
    void releasePlayerUnit(TLUnit* unit) override
    {
        if (roots != nullptr)
            releaseAIUnit(*roots, unit);
    }
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                    const std::string& extra) override
    {
        (void)extra;
        if (theTLUnitManager == nullptr || parent == nullptr)
            return;
        if (const TLUnitRef unit = theTLUnitManager->instantiate(parent, templateName, name, true))
            unit->setPosition(position);
    }
    Ogre::SceneNode* parent = nullptr;
    AINodeList* roots = nullptr;
};

class ShippedSampleScene
{
public:
    ShippedSampleScene()
    {
        host.parent = world.scene->getRootSceneNode();
        host.roots = &roots;
        TLUnitHost::install(&host);
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        TLAISupervisor::setSideModifications(1, shipped);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        TLPlaneUnitData::restartRackRotation();
        TLAISupervisor::clearPlaneChoices();
        orderKinds.registerAll();
        AIFlightGeometry::setCommandStep(0.03f);
        world.makeManager();
    }
    ~ShippedSampleScene()
    {
        host.roots = nullptr;
        roots.clear();
        world.manager.reset();
        TLAISupervisor::clearPlaneChoices();
        TLAISupervisor::clearSideModifications();
        TLUnitHost::install(&world.host);
        setResourceProvider(nullptr);
    }
    ShippedSampleScene(const ShippedSampleScene&) = delete;
    ShippedSampleScene& operator=(const ShippedSampleScene&) = delete;

    TLUnitManager& manager() { return *world.manager; }

    // A unit of the shipped type for `side` at `position`, as missions add
    // them; null when the type makes no unit.
    TLUnit* shippedUnit(const std::string& name, const std::string& type, int side, const Ogre::Vector3& position)
    {
        TLUnit* unit = TLAISupervisor::createDefaultUnitModification(name, type, side, appendNewAINode(roots),
                                                                    position, false, "", "");
        if (unit != nullptr)
            unit->getSceneNode()->setPosition(position);
        return unit;
    }

    ModelTestScene world;
    UnitMakingHost host;
    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    TLUnitControllerManager controllers;
    AIOrdersFactory orderKinds;
    AINodeList roots;
};
