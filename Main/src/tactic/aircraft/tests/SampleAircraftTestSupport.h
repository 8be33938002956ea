#pragma once

#include "AINode.h"
#include "AIFlightGeometry.h"
#include "AIOrdersFactory.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "RackTestSupport.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLBombFall.h"
#include "TLDynamicModelManager.h"
#include "TLGravityUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TLUnitControllerManager.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>

// The shipped aircraft and ships of both sides over open sea, with the
// order kinds registered.  The aircraft's own step is not run: tests update
// its orders and its movable parts each step, as that step will.
class SampleAircraftFixture : public PlaneFixture
{
protected:
    SampleAircraftFixture()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        rackHost.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        rackHost.parent = unitRoot;
        TLUnitHost::install(&rackHost);
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        TLAISupervisor::setSideModifications(1, shipped);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        TLPlaneUnitData::restartRackRotation();
        TLAISupervisor::clearPlaneChoices();
        orderKinds.registerAll();
        AIFlightGeometry::setCommandStep(0.03f);
    }
    ~SampleAircraftFixture() override
    {
        TLAISupervisor::clearPlaneChoices();
        roots.clear();
        manager.reset();
        TLUnitHost::install(&planeHost);
        setResourceProvider(nullptr);
    }

    // A unit of the shipped template for `side`, placed and turned as given;
    // null when the template does not make that kind.
    template <class Kind>
    Kind* shippedUnit(const std::string& name, const std::string& templateName, int side,
                      const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
    {
        TLUnit* unit = TLAISupervisor::createDefaultUnitModification(name, templateName, side, appendNewAINode(roots),
                                                                    position, false, "", "");
        auto* kind = dynamic_cast<Kind*>(unit);
        if (kind == nullptr)
            return nullptr;
        kind->getSceneNode()->setPosition(position);
        kind->getSceneNode()->setOrientation(orientation);
        return kind;
    }

    // A shipped fighter flown by its computer pilot from where it stands.
    TLAirUnit& computerFighter(const std::string& name, const Ogre::Vector3& position)
    {
        auto* unit = shippedUnit<TLAirUnit>(name, "SampleFighter", 0, position, Ogre::Quaternion::IDENTITY);
        EXPECT_NE(nullptr, unit);
        unit->setController(nullptr);
        unit->Position = position;
        unit->TargetPos = position;
        unit->WaitHere = position;
        return *unit;
    }

    // Where a bomb let go now lands and how long it falls, leaving along
    // the nose at the flying speed as a release does.
    static Ogre::Vector3 noseImpactOf(TLUnit& plane)
    {
        const Ogre::Vector3 saved = plane.Speed;
        plane.Speed = plane.getOrientation() * Ogre::Vector3::UNIT_X * plane.getSpeed();
        const Ogre::Vector3 impact = calcBombImpactPoint(&plane, false);
        plane.Speed = saved;
        return impact;
    }
    static float noseFallSecondsOf(TLUnit& plane)
    {
        const Ogre::Vector3 saved = plane.Speed;
        plane.Speed = plane.getOrientation() * Ogre::Vector3::UNIT_X * plane.getSpeed();
        const float seconds = calcBombFallTime(&plane, false);
        plane.Speed = saved;
        return seconds;
    }

    RackTestHost rackHost;
    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    TLUnitControllerManager controllers;
    AIOrdersFactory orderKinds;
};
