// The cockpits' models as their files describe them: the pilot's parts and
// dials, the gun's turret sets and muzzles, and what an unreadable model or
// mesh leaves.

#include "CockpitTestSupport.h"
#include "OgreExt/NodeBounds.h"
#include "QMCC.h"
#include "SceneNodeWalk.h"
#include "TLUnitGunFlash.h"
#include "UnitTestScene.h"
#include "UOPlaneInstruments.h"

#include <OgreEntity.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Keys = std::vector<std::pair<std::string, std::string>>;

// The nodes below `node`, itself included.
void collectNodes(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes)
{
    // A parent is entered before its children. The cast below relies on the children of a scene
    // node being scene nodes themselves.
    nodes.push_back(node);
    for (Ogre::Node* child : node->getChildren())
        collectNodes(static_cast<Ogre::SceneNode*>(child), nodes);
}

// The entities of the model's own parts below `node`, muzzle flashes left out.
std::size_t entitiesBelow(Ogre::SceneNode* node)
{
    std::vector<Ogre::MovableObject*> objects;
    collectAttachedObjects(node, &objects);
    return static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(), [](Ogre::MovableObject* object) {
        // The type is checked before the cast, since an object of another kind must not be treated
        // as an entity. Searching backwards from position 0 finds "cm_" only at the very start, so
        // parts to be counted need meshes with that prefix.
        return object->getMovableType() == "Entity" &&
               static_cast<Ogre::Entity*>(object)->getMesh()->getName().rfind("cm_", 0) == 0;
    }));
}

class CockpitModels : public CockpitFixture
{
protected:
    CockpitModels()
    {
        // The mesh manager is a singleton shared by the tests, so a mesh left by an earlier one is
        // used again rather than made twice under one name.
        for (const char* mesh : {"cm_part.mesh", "cm_needle.mesh"})
            if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
                UnitTestScene::makeMesh(mesh);
    }

    // A model file of parts, each with its keys ("SPort1.MovableSet" makes
    // the objects on the way), offered as "res://<name>.qmu".
    void offerModel(const std::string& name, const std::vector<std::pair<std::string, Keys>>& parts)
    {
        const ObjectAttributeRef model = makeObjectAttribute(name);
        for (const auto& [part, keys] : parts)
        {
            // The part's object is made when it is missing, so a model can be described by names
            // and keys alone.
            const ObjectAttributeRef node = getChildObject(model, part, true);
            for (const auto& [path, value] : keys)
                setKey(node, path, typeOf(path), value);
        }
        // The tree is turned into text so that the cockpit has to read it as it would a file,
        // instead of being handed finished objects.
        const std::string text = QMCC::saveTreeToText(model);
        // The text is offered with and without the prefix, so a lookup under either name finds it.
        // Offering the same name again replaces the earlier model.
        provider.resources[name + ".qmu"] = text;
        provider.resources["res://" + name + ".qmu"] = text;
    }
    // The type follows from the key's path: "SPort1.MovableSet" is text because it contains
    // MovableSet, while "Rotate.Y" falls through to a float. A new text or boolean key must be
    // added here, or it is written as a number.
    static int typeOf(const std::string& path)
    {
        if (path == "NoTranslate")
            return ATTR_BOOLEAN;
        const bool text = path == "Mesh" || path.find("MovableSet") != std::string::npos;
        return text ? ATTR_STRING : ATTR_FLOAT;
    }
    // The caller owns the cockpit, and it goes at the end of the caller's scope, while the manager
    // it was built with stays with the unit.
    std::unique_ptr<TLUnitCockpit> build(TLUnit& owner, const std::string& model, bool pilot)
    {
        return std::make_unique<TLUnitCockpit>(model, owner.getCockpitManager(true), pilot);
    }

    // Two kinds of owner are needed because a ship's gun places its pitch part differently from an
    // aircraft's.
    TLUnit& plane = registered(makeOwner("plane", "cm_plane", TLUnit::UF_IS_PLANE));
    TLUnit& ship = registered(makeOwner("ship", "cm_ship", TLUnit::UF_SHIP));
};

// The set's name has to stay the first key, since a test below misspells it by position. The 10
// degrees of rotation and the port's 50 give the turret its range.
const Keys YAW_PART = {{"SPort1.MovableSet", "LeftRight"}, {"SPort1.Point1.Y", "0.5"}, {"Translate.Y", "0.5"},
                       {"Rotate.Y", "10"},  {"SPort1.PortMaxValue", "50"}, {"Mesh", "cm_part.mesh"}};
// The point at (0.2, 1) and the place at (0.4, 1.2) differ on both axes, so a mix-up of the two
// shows in the pitch part's position.
const Keys PITCH_PART = {{"SPort1.MovableSet", "UpDown"}, {"SPort1.Point1.Y", "1"},  {"SPort1.Point1.X", "0.2"},
                         {"Translate.Y", "1.2"},          {"Translate.X", "0.4"},    {"Mesh", "cm_part.mesh"}};
const Keys MUZZLE = {{"Translate.X", "2"}, {"Translate.Y", "1.2"}};

TEST_F(CockpitModels, TheGunsSetsMakeItsTurretAndItsMuzzles)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, Keys>> parts;
        bool hasTurret, yaw, pitch, pitchOnYaw;
        // The last number counts only the direct children of the model's node; a pitch part hung
        // on the yaw part is not among them.
        std::size_t flashes, entities, topNodes;
    };
    Keys misspelt = YAW_PART;
    // Element 0 is the set's name in YAW_PART. The other keys stay intact, so the spelling alone
    // decides what happens to the part.
    misspelt[0].second = "LeftRigth";
    const Keys dummy = {{"Translate.X", "1"}, {"Mesh", "sight_Dummy.mesh"}};
    // The yaw set alone makes a turret but no flashes, and the pitch set alone makes neither. With
    // both there is one flash for each muzzle, and a single top node because the pitch part hangs
    // below the yaw part. A misspelt set loses its part, node and mesh alike, while the dummy
    // keeps its node.
    const Case cases[] = {
        {"yaw alone", {{"Mount", YAW_PART}, {"EPort1", MUZZLE}, {"EPort2", MUZZLE}}, true, true, false, false, 0, 1, 1},
        {"pitch alone", {{"Guns", PITCH_PART}, {"EPort1", MUZZLE}}, false, false, true, false, 0, 1, 1},
        {"both", {{"Mount", YAW_PART}, {"Guns", PITCH_PART}, {"EPort1", MUZZLE}, {"EPort2", MUZZLE}},
         true, true, true, true, 2, 2, 1},
        {"misspelt set", {{"Mount", misspelt}}, false, false, false, false, 0, 0, 0},
        {"dummy", {{"Sight", dummy}}, false, false, false, false, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        // Each case replaces the model under the same name, so the cockpit must be built after
        // this call.
        offerModel("cm_gun", c.parts);
        std::unique_ptr<TLUnitCockpit> cockpit = build(plane, "cm_gun", false);
        EXPECT_EQ(c.hasTurret, cockpit->hasTurret) << c.what;
        EXPECT_EQ(c.yaw, cockpit->yawSet.node != nullptr) << c.what;
        EXPECT_EQ(c.pitch, cockpit->pitchSet.node != nullptr) << c.what;
        if (c.pitch)
        {
            // The pitch part hangs on the yaw part's joint when there is one, so that it turns
            // with it; otherwise it hangs on the model's own node.
            Ogre::Node* expectedParent = c.pitchOnYaw ? cockpit->yawSet.jointNode : cockpit->modelNode;
            EXPECT_EQ(expectedParent, cockpit->pitchSet.node->getParent()) << c.what;
        }
        EXPECT_EQ(c.flashes, cockpit->gunFlashes.size()) << c.what;
        EXPECT_EQ(c.entities, entitiesBelow(cockpit->modelNode)) << c.what;
        EXPECT_EQ(c.topNodes, cockpit->modelNode->numChildren()) << c.what;
    }
}

TEST_F(CockpitModels, TheTurretsRangesAndPlacesComeFromTheParts)
{
    offerModel("cm_turret", {{"Mount", YAW_PART}, {"Guns", PITCH_PART}, {"EPort1", MUZZLE}});
    std::unique_ptr<TLUnitCockpit> cockpit = build(plane, "cm_turret", false);
    // The part's rotation shifts the port's range: 50 + 10 gives 60 for the maximum. The minimum
    // is kept with its sign turned, so the missing lower value, 0, becomes -10 and stands for a
    // lowest yaw of +10 degrees.
    EXPECT_NEAR(Ogre::Degree(60).valueRadians(), cockpit->yawSet.max, 1e-5f);
    EXPECT_NEAR(Ogre::Degree(-10).valueRadians(), cockpit->yawSet.min, 1e-5f);
    EXPECT_EQ(Ogre::Vector3::UNIT_Y, cockpit->yawSet.axis);
    EXPECT_EQ(Ogre::Vector3::UNIT_Z, cockpit->pitchSet.axis);
    // The eye is kept relative to the raised part, and the view marked turned.
    EXPECT_TRUE(cockpit->eyeOffset.positionEquals(Ogre::Vector3(-0.4f, -1.2f, 0)));
    // The test asks only that the rotation is no longer the identity, not which rotation it is.
    EXPECT_NE(Ogre::Quaternion::IDENTITY, cockpit->viewRotation);
    // On an aircraft the pitch part turns about its own point on the yaw part.
    const Ogre::Vector3 q(-0.2f, -0.2f, 0);
    // The offset is the pitch part's point less its place: 0.2 - 0.4 and 1 - 1.2 give -0.2 on both
    // axes.
    EXPECT_TRUE(q.positionEquals(cockpit->pitchSet.node->getPosition(), 1e-5f));
    // The joint takes the opposite offset. At rest the two cancel and the part stays where the
    // model put it, while a turn of the outer node goes round the point.
    EXPECT_TRUE((-q).positionEquals(cockpit->pitchSet.jointNode->getPosition(), 1e-5f));
    // The muzzle flash hangs where the camera is, offset by the eye.
    ASSERT_EQ(1u, cockpit->gunFlashes.size());
    EXPECT_EQ(cockpit->getCameraNode(), cockpit->gunFlashes[0]->getNode()->getParent());
    // The angles are about 17 and 11 degrees, far above the one degree allowed below, so a node
    // that did not turn would be noticed.
    cockpit->setCockpitOrientation(0.3f, 0.2f, TLUnitCockpit::NO_LIMITS);
    EXPECT_FALSE(Ogre::Quaternion::IDENTITY.equals(cockpit->yawSet.node->getOrientation(), Ogre::Degree(1)));
    EXPECT_FALSE(Ogre::Quaternion::IDENTITY.equals(cockpit->pitchSet.node->getOrientation(), Ogre::Degree(1)));

    // A ship's gun hangs its pitch part at the point less the yaw part's place.
    std::unique_ptr<TLUnitCockpit> shipGun = build(ship, "cm_turret", false);
    // The point (0.2, 1) less the yaw part's place (0, 0.5) gives (0.2, 0.5). The joint then needs
    // no offset back, unlike on the aircraft.
    EXPECT_TRUE(Ogre::Vector3(0.2f, 0.5f, 0).positionEquals(shipGun->pitchSet.node->getPosition(), 1e-5f));
    EXPECT_EQ(Ogre::Vector3::ZERO, shipGun->pitchSet.jointNode->getPosition());
}

TEST_F(CockpitModels, ThePilotsPartsCarryTheirDials)
{
    // Five parts cover the different outcomes: a fixed part with a scale, one without, a proper
    // dial, a dial with an unknown name, and a dial whose mesh does not exist.
    offerModel("cm_seat", {{"Panel", {{"NoTranslate", "true"}, {"Scale.X", "2"}, {"Scale.Y", "1"}, {"Scale.Z", "1"},
                                      {"Mesh", "cm_part.mesh"}}},
                           {"Frame", {{"NoTranslate", "true"}, {"Mesh", "cm_part.mesh"}}},
                           {"SpeedKMH", {{"Translate.X", "1.5"}, {"Translate.Y", "0.8"}, {"Mesh", "cm_needle.mesh"}}},
                           {"Speed_KMH", {{"Translate.X", "1.5"}, {"Mesh", "cm_needle.mesh"}}},
                           {"RPM", {{"Translate.X", "1.5"}, {"Mesh", "no_such_needle.mesh"}}}});
    // The log has to be recording before the cockpit is built, because the messages come while it
    // reads its model.
    RecordingLogSink log;
    std::unique_ptr<TLUnitCockpit> cockpit = build(plane, "cm_seat", true);
    // The misspelt dial keeps its needle; the dial without its mesh has neither.
    EXPECT_EQ(1, log.countContaining("Invalid plane instrument type: Speed_KMH"));
    EXPECT_EQ(1, log.countContaining("Mesh for device RPM in cockpit from cm_seat not found!"));
    // Of the three dial parts only SpeedKMH ends up as an instrument.
    ASSERT_EQ(1u, cockpit->instruments.size());
    EXPECT_NE(nullptr, dynamic_cast<UOSpeedometer*>(cockpit->instruments[0].get()));
    // The four are Panel, Frame and the needles of SpeedKMH and Speed_KMH; RPM adds none.
    EXPECT_EQ(4u, entitiesBelow(cockpit->modelNode));
    // The pivot stands at the dial's point; the needle stays where the model put it.
    const TLCockpitDevice& dial = cockpit->devices.at("SpeedKMH");
    // The needle's mesh node takes the pivot's place negated, so 1.5 - 1.5 and 0.8 - 0.8 leave it
    // unmoved at rest, while turning the pivot swings it about the dial's centre.
    EXPECT_EQ(Ogre::Vector3(1.5f, 0.8f, 0), dial.pivot->getPosition());
    EXPECT_EQ(Ogre::Vector3(-1.5f, -0.8f, 0), dial.meshNode->getPosition());
    EXPECT_EQ(dial.pivot, dial.meshNode->getParent());
    // Fixed parts are not entered among the devices.
    EXPECT_EQ(0u, cockpit->devices.count("Panel"));
    // A fixed part without a scale is drawn at no size.
    std::vector<Ogre::Vector3> scales;
    // Only children without nodes of their own are taken, which leaves out the dial's pivot, since
    // that carries the needle's node.
    for (Ogre::Node* child : cockpit->modelNode->getChildren())
        if (child->getChildren().empty())
            scales.push_back(child->getScale());
    EXPECT_NE(scales.end(), std::find(scales.begin(), scales.end(), Ogre::Vector3::ZERO));
    // The panel's scale comes through unchanged, so the zero size above belongs to the part that
    // gave none.
    EXPECT_NE(scales.end(), std::find(scales.begin(), scales.end(), Ogre::Vector3(2, 1, 1)));
    // Every node culls by the fixed box, and every entity waits hidden.
    std::vector<Ogre::SceneNode*> nodes;
    // The whole tree is walked, as pivots and mesh nodes deeper down need the box as well as the
    // top nodes.
    collectNodes(cockpit->modelNode, nodes);
    for (Ogre::SceneNode* node : nodes)
        EXPECT_EQ(Ogre::AxisAlignedBox(Ogre::Vector3(-80), Ogre::Vector3(80)), OgreExt::NodeBounds::getFixedAABB(node))
            << node->getName();
    std::vector<Ogre::MovableObject*> objects;
    collectAttachedObjects(cockpit->modelNode, &objects);
    for (Ogre::MovableObject* object : objects)
    {
        // The condition reads as "if it is an entity, it is hidden"; objects of other types pass.
        EXPECT_TRUE(object->getMovableType() != "Entity" || !object->getVisible()) << object->getName();
    }
}

TEST_F(CockpitModels, ThePilotSeesAFlashForEachBarrelOfThePrimaryGuns)
{
    offerModel("cm_seat2", {{"SpeedKMH", {{"Mesh", "cm_needle.mesh"}}}});
    TLCannonUnit& wingGun = mountGun(plane, "Gun_Wing");
    // Only this gun carries the primary flag. The one mounted next does not, so two guns give one
    // flash. Both are mounted before the cockpit is built, because the flashes are made during the
    // building.
    wingGun.Flags |= TLUnit::UF_PRIMARY_WEAPON;
    mountGun(plane, "Gun_Rear");
    std::unique_ptr<TLUnitCockpit> cockpit = build(plane, "cm_seat2", true);
    ASSERT_EQ(1u, cockpit->gunFlashes.size());
    // The pilot's flashes hang on the model's node, whereas a gun cockpit's hang on the camera's.
    EXPECT_EQ(cockpit->modelNode, cockpit->gunFlashes[0]->getNode()->getParent());
}

TEST_F(CockpitModels, AnUnreadableModelLeavesTheCockpitWithoutOne)
{
    // The pilot's and the gun's cockpit are both tried, and each must report the missing file
    // exactly once.
    for (const bool pilot : {true, false})
    {
        RecordingLogSink log;
        std::unique_ptr<TLUnitCockpit> cockpit = build(plane, "cm_missing", pilot);
        EXPECT_EQ(1, log.countContaining("Can't find cockpit from cm_missing"));
        // The model's node exists even without a model, so code that reads its children needs no
        // special case. The assertion also guards the line below it.
        ASSERT_NE(nullptr, cockpit->modelNode);
        EXPECT_EQ(0u, cockpit->modelNode->numChildren());
        EXPECT_TRUE(cockpit->instruments.empty());
        EXPECT_FALSE(cockpit->hasTurret);
    }
    // The text breaks off inside a tag, so the file is found but cannot be parsed. It is reported
    // in the same words as a missing one.
    for (const char* name : {"cm_broken.qmu", "res://cm_broken.qmu"})
        provider.resources[name] = "<root><object name=\"x\"><object name=";
    RecordingLogSink log;
    // The cockpit is a temporary and is gone after this statement; the message stays in the log.
    EXPECT_EQ(0u, build(plane, "cm_broken", true)->modelNode->numChildren());
    EXPECT_EQ(1, log.countContaining("Can't find cockpit from cm_broken"));
}

TEST_F(CockpitModels, ACockpitTakesItsModelWithIt)
{
    offerModel("cm_all", {{"Mount", YAW_PART}, {"Guns", PITCH_PART}, {"EPort1", MUZZLE}, {"EPort2", MUZZLE}});
    Ogre::SceneNode* root = plane.getCockpitManager(true)->getRootNode();
    // This counts the entities of the whole scene, so one left behind would be noticed even after
    // its node has gone.
    const auto entityCount = [this] { return world.scene->getMovableObjects("Entity").size(); };
    const std::size_t entities = entityCount();
    const std::size_t children = root->numChildren();
    {
        // The inner scope ends the cockpit's life before the counts are compared again.
        std::unique_ptr<TLUnitCockpit> cockpit = build(plane, "cm_all", false);
        // The two parts give two entities at least; the comparison leaves room for any that the
        // flashes add.
        ASSERT_GE(entityCount(), entities + 2);
    }
    EXPECT_EQ(entities, entityCount());
    EXPECT_EQ(children, root->numChildren());

    // Let go while shown, its entities leave the cockpit pass with it.
    offerModel("cm_seat3", {{"SpeedKMH", {{"Translate.X", "1"}, {"Mesh", "cm_needle.mesh"}}}});
    // This time the manager owns the cockpit and shows it, since the entities are in the pass only
    // while it is the active one.
    TLUnitCockpitManager& manager = *plane.getCockpitManager(true);
    const ObjectAttributeRef cockpits = makeObjectAttribute("Cockpits");
    addEntry(cockpits, "MainSeat", {{"StructureFile", "cm_seat3"}});
    ASSERT_TRUE(manager.createCockpits(cockpits));
    ASSERT_TRUE(manager.setCurrentCockpit(0));
    // Without this check the last one would also pass if the entities had never been entered.
    ASSERT_FALSE(cockpitHost.pass->mEntities.empty());
    manager.destroyCockpits();
    // The pass must let go of the entities when they are destroyed, or it would be left pointing
    // at objects that no longer exist.
    EXPECT_TRUE(cockpitHost.pass->mEntities.empty());
}

// Model files as a stranger could ship them: values of the wrong type, and a
// great many parts.  What can be read is built; nothing crashes.
TEST_F(CockpitModels, OddModelFilesBuildWhatTheyCan)
{
    // The parts are written as raw text here, because offerModel picks the right type for each key
    // and so could not produce these files.
    struct Case
    {
        const char* what;
        std::string parts;
        bool pilot;
        std::size_t entities;
    };
    // The function is called on the spot, so the long text is built once and kept constant.
    const std::string manyParts = [] {
        std::string text;
        for (int i = 0; i < 500; ++i)
            text += "<object name=\"Part" + std::to_string(i) + "\"><string name=\"Mesh\" value=\"cm_part.mesh\" />"
                    "<boolean name=\"NoTranslate\" value=\"true\" /></object>";
        return text;
    }();
    // A translation of the wrong type still leaves the needle, and a port given as text leaves a
    // plain part. A set that is not text drops its part, like a misspelt one. The value 1e39 is
    // beyond what a float can hold, while 1e30 still fits and is nonetheless out of range.
    const Case cases[] = {
        {"translate as text", R"(<object name="SpeedKMH"><string name="Translate" value="1 2 3" />
                                 <string name="Mesh" value="cm_needle.mesh" /></object>)", true, 1},
        {"mesh as a number", R"(<object name="SpeedKMH"><integer name="Mesh" value="7" /></object>)", true, 0},
        {"set as a number", R"(<object name="Mount"><object name="SPort1"><float name="MovableSet" value="1" />
                               </object><string name="Mesh" value="cm_part.mesh" /></object>)", false, 0},
        {"port as text", R"(<object name="Mount"><string name="SPort1" value="LeftRight" />
                            <string name="Mesh" value="cm_part.mesh" /></object>)", false, 1},
        {"endless numbers", R"(<object name="Mount"><object name="SPort1"><string name="MovableSet" value="LeftRight" />
                               <float name="PortMaxValue" value="1e39" /></object>
                               <object name="Translate"><float name="X" value="nan" /></object>
                               <string name="Mesh" value="cm_part.mesh" /></object>)", false, 0},
        {"muzzle far out", R"(<object name="EPort1"><object name="Translate"><float name="Y" value="1e30" /></object>
                              </object>)", false, 0},
        {"five hundred parts", manyParts, true, 500},
    };
    for (const Case& c : cases)
    {
        const std::string text = "<root><object name=\"cm_odd\">" + c.parts + "</object></root>";
        for (const char* name : {"cm_odd.qmu", "res://cm_odd.qmu"})
            provider.resources[name] = text;
        RecordingLogSink log;
        std::unique_ptr<TLUnitCockpit> cockpit = build(plane, "cm_odd", c.pilot);
        EXPECT_EQ(c.entities, entitiesBelow(cockpit->modelNode)) << c.what;
        // These two labels also choose the expected message, so renaming them in the table means
        // renaming them here.
        const bool farOut = std::string(c.what) == "endless numbers" || std::string(c.what) == "muzzle far out";
        // Each of the two cases has a single bad part, which is reported once; the other cases
        // must not mention ranges at all.
        EXPECT_EQ(farOut ? 1 : 0, log.countContaining("has numbers out of range; it is left out")) << c.what;
    }
}

TEST_F(CockpitModels, TheShippedGunModelsBuildTheirTurrets)
{
    // These models come from the game's data directory, so a change to those files can break this
    // test without any change to the code.
    for (const char* model : {"sample_aa_cockpit", "sample_gun_cockpit"})
    {
        std::ifstream file(std::string(QM_DATA_DIR "/arch0000/units/") + model + ".qmu");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty text, so this catches a wrong path before
        // the cockpit is blamed for it.
        ASSERT_FALSE(text.empty()) << model;
        provider.resources[std::string("res://") + model + ".qmu"] = text;
        provider.resources[std::string(model) + ".qmu"] = text;
        // The meshes are made under the names the models use, so only the model files themselves
        // are read from the data.
        for (const char* mesh : {"sample_gun_cockpit_mount.mesh", "sample_gun_cockpit_barrels.mesh",
                                 "sample_gun_cockpit_barrels_aft.mesh", "sample_gun_cockpit_base.mesh"})
            if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
                UnitTestScene::makeMesh(mesh);
        RecordingLogSink log;
        std::unique_ptr<TLUnitCockpit> cockpit = build(ship, model, false);
        EXPECT_TRUE(cockpit->hasTurret) << model;
        EXPECT_EQ(2u, cockpit->gunFlashes.size()) << model;
        EXPECT_EQ(cockpit->yawSet.jointNode, cockpit->pitchSet.node->getParent()) << model;
        // The messages about a missing model or a dial's missing mesh both contain this word, so a
        // count of 0 rules out either.
        EXPECT_EQ(0, log.countContaining("cockpit")) << model;
    }
}
}
