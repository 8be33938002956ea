// unitsamples <folder>: writes the sample units' meshes (plain coloured
// boxes of the parts' sizes) and their unlit materials into the folder, the
// sample buildings' meshes, the battle's sky dome and the muzzle flash with
// its pictures, and the sample forests' trees (TreeSamples.cpp).
// The build runs it; data/ packs the folder into an archive of its own.
#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreMeshSerializer.h>

#include "TexturedSubMesh.h"
#include "TreeSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct Part
{
    const char* mesh;
    const char* material;
    Ogre::Vector3 min;
    Ogre::Vector3 max;
};

// Sizes in model units: the cruiser is about 120 long, the destroyer 90,
// the submarine 70, the fighter 10.
const Part PARTS[] = {
    {"sample_cruiser.mesh", "UnitSamples/Hull", {-8, -4, -60}, {8, 6, 60}},
    {"sample_cruiser_lod.mesh", "UnitSamples/Hull", {-8, -4, -60}, {8, 6, 60}},
    {"sample_cruiser_lod1.mesh", "UnitSamples/Hull", {-8, -4, -60}, {8, 6, 60}},
    // Its own colour, so that a picture tells which of the cruiser's models is drawn.
    {"sample_cruiser_last_lod.mesh", "UnitSamples/HullFar", {-8, -4, -60}, {8, 6, 60}},
    {"sample_destroyer.mesh", "UnitSamples/Hull", {-5, -3, -45}, {5, 5, 45}},
    {"sample_sub.mesh", "UnitSamples/Hull", {-3, -3, -35}, {3, 3, 35}},
    {"sample_turret.mesh", "UnitSamples/Turret", {-3, 0, -3}, {3, 3, 6}},
    // Guns fire along their x axis: the barrel reaches 6 out from its port.
    {"sample_gun.mesh", "UnitSamples/Gear", {0, -0.25f, -0.25f}, {6, 0.25f, 0.25f}},
    {"sample_aa.mesh", "UnitSamples/Turret", {-1, 0, -1}, {2.5f, 1.2f, 1}},
    {"sample_fighter.mesh", "UnitSamples/Body", {-0.8f, -0.8f, -5}, {0.8f, 0.8f, 5}},
    {"sample_fighter_wing.mesh", "UnitSamples/Wing", {-4, -0.1f, -1}, {4, 0.1f, 1}},
    {"sample_fighter_gear.mesh", "UnitSamples/Gear", {-0.1f, -1.2f, -0.1f}, {0.1f, 0, 0.1f}},
    // An exhaust stack beside the cowl, whose glow each aircraft scrolls with its throttle.
    {"sample_fighter_exhaust.mesh", "UnitSamples/EngineGlow", {-0.15f, -0.15f, -0.6f}, {0.15f, 0.15f, 0.6f}},
    // What a shot-off wing leaves on the fuselage, and the torn wing falling away.
    {"sample_fighter_wing_remains.mesh", "UnitSamples/Wing", {-1, -0.1f, -1}, {1, 0.1f, 1}},
    {"sample_fighter_wing_damaged.mesh", "UnitSamples/Wing", {-3, -0.1f, -0.8f}, {3, 0.1f, 0.8f}},
    // A wing gun, its barrel along x like every gun's.
    {"sample_mg.mesh", "UnitSamples/Gear", {0, -0.05f, -0.05f}, {1.2f, 0.05f, 0.05f}},
    // Control surfaces, hinged at their leading edge.
    {"sample_fighter_aileron.mesh", "UnitSamples/Wing", {-1, -0.05f, -0.4f}, {1, 0.05f, 0}},
    {"sample_fighter_flap.mesh", "UnitSamples/Wing", {-1, -0.05f, -0.4f}, {1, 0.05f, 0}},
    {"sample_fighter_elevator.mesh", "UnitSamples/Wing", {-1.5f, -0.05f, -0.5f}, {1.5f, 0.05f, 0}},
    {"sample_fighter_rudder.mesh", "UnitSamples/Wing", {-0.05f, 0, -0.5f}, {0.05f, 1.2f, 0}},
    // Painted plates on the fuselage's back: the insignia ahead, the two
    // digits of the aircraft's number side by side behind it.  Their
    // materials name the digit slot and colour that a battle repaints.
    {"sample_fighter_logo.mesh", "LogoUSA", {-0.7f, 0.8f, 0.5f}, {0.7f, 0.85f, 2.2f}},
    {"sample_fighter_digit1.mesh", "Digit_01w", {-0.75f, 0.8f, 2.5f}, {-0.05f, 0.85f, 4.8f}},
    {"sample_fighter_digit2.mesh", "Digit_02w", {0.05f, 0.8f, 2.5f}, {0.75f, 0.85f, 4.8f}},
    // Projectiles: a bomb of 2, a shell of 0.6, a depth charge of 0.8 and a rocket of 3.
    {"sample_bomb.mesh", "UnitSamples/Gear", {-0.2f, -0.2f, -1}, {0.2f, 0.2f, 1}},
    {"sample_shell.mesh", "UnitSamples/Gear", {-0.1f, -0.1f, -0.3f}, {0.1f, 0.1f, 0.3f}},
    {"sample_charge.mesh", "UnitSamples/Turret", {-0.3f, -0.3f, -0.4f}, {0.3f, 0.3f, 0.4f}},
    // A rocket, its nose along +X as every missile flies.
    {"sample_rocket.mesh", "UnitSamples/Gear", {-1.5f, -0.2f, -0.2f}, {1.5f, 0.2f, 0.2f}},
    // An aircraft's rack: a pylon under the wing and the drop tank it carries.
    {"sample_pylon.mesh", "UnitSamples/Gear", {-1, -0.3f, -0.1f}, {1, 0, 0.1f}},
    {"sample_droptank.mesh", "UnitSamples/Hull", {-0.3f, -0.3f, -1.2f}, {0.3f, 0.3f, 1.2f}},
    // A 127 mm dual-purpose mount with its barrel along +X, and a stern
    // rack that rolls its depth charges out over the side.
    {"sample_dp_turret.mesh", "UnitSamples/Turret", {-2, 0, -2}, {6, 2.5f, 2}},
    {"sample_dc_thrower.mesh", "UnitSamples/Gear", {-0.5f, 0, -0.5f}, {1.5f, 1, 0.5f}},
    // Parts that turn about their vertical axis: a radar aerial much wider
    // than deep, so that a picture shows its turn, a searchlight looking
    // along x, and the flat turntable under a catapult.
    {"sample_radar.mesh", "UnitSamples/Gear", {-0.3f, 0, -3}, {0.3f, 1.5f, 3}},
    {"sample_searchlight.mesh", "UnitSamples/Turret", {-0.6f, 0, -0.6f}, {1.2f, 1.2f, 0.6f}},
    {"sample_turntable.mesh", "UnitSamples/Turret", {-1, 0, -8}, {1, 0.5f, 8}},
    // An aircraft carrier: hull, island to starboard, and the flight deck,
    // whose strip runs along the deck's own x axis.  The land airfield's
    // runway lies along x too.
    {"sample_carrier.mesh", "UnitSamples/Hull", {-11, -4, -75}, {11, 7, 75}},
    {"sample_carrier_island.mesh", "UnitSamples/Turret", {8, 7, -12}, {13, 22, 8}},
    {"sample_deck.mesh", "UnitSamples/Wing", {-68, 0, -10}, {68, 0.5f, 10}},
    {"sample_airstrip.mesh", "UnitSamples/Hull", {-320, 0, -25}, {320, 0.5f, 25}},
    // A base's ground defences: the map's generic gun, big bunker and
    // missile launcher, and the red rocket launcher that a base's building
    // may put in a gun's place, so that a picture tells it from the gun.
    {"sample_pushka.mesh", "UnitSamples/Turret", {-3, 0, -3}, {3, 4, 3}},
    {"sample_bunker_big.mesh", "UnitSamples/Hull", {-10, 0, -8}, {10, 6, 8}},
    {"sample_pu_launcher.mesh", "UnitSamples/Gear", {-4, 0, -4}, {4, 3, 4}},
    {"sample_pu_rheintochter.mesh", "UnitSamples/Rail", {-4, 0, -4}, {4, 8, 4}},
};

const char* const MATERIALS = R"(// Unlit plain colours of the sample units.  The engine reads a property
// up to the end of its line, so each stands on a line of its own.
material UnitSamples/Hull
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.45 0.47 0.5
            }
        }
    }
}
material UnitSamples/HullFar
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.6 0.2 0.7
            }
        }
    }
}
material UnitSamples/Turret
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.3 0.32 0.35
            }
        }
    }
}
material UnitSamples/Body
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.35 0.45 0.3
            }
        }
    }
}
material UnitSamples/Wing
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.3 0.4 0.25
            }
        }
    }
}
material UnitSamples/EngineGlow
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.9 0.45 0.1
                scroll_anim -0.2 0
            }
        }
    }
}
material UnitSamples/Boat
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.95 0.95 0.9
            }
        }
    }
}
material UnitSamples/Rail
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.8 0.15 0.1
            }
        }
    }
}
material UnitSamples/DialFace
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.95 0.95 0.9
            }
        }
    }
}
material UnitSamples/Needle
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.9 0.1 0.05
            }
        }
    }
}
material UnitSamples/Panel
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.12 0.12 0.14
            }
        }
    }
}
material UnitSamples/Gear
{
    technique
    {
        pass
        {
            lighting off
            texture_unit
            {
                colour_op_ex source1 src_manual src_current 0.15 0.15 0.15
            }
        }
    }
}
)";

std::string plainMaterial(const std::string& name, const Ogre::ColourValue& colour)
{
    return "material " + name + "\n{\n    technique\n    {\n        pass\n        {\n            lighting off\n"
           "            texture_unit\n            {\n                colour_op_ex source1 src_manual src_current " +
           std::to_string(colour.r) + " " + std::to_string(colour.g) + " " + std::to_string(colour.b) +
           "\n            }\n        }\n    }\n}\n";
}

// The insignia and the digits as plain colours that a picture tells apart:
// each digit its own colour, white ("w") at full strength and black ("b")
// at half.
std::string markingMaterials()
{
    using C = Ogre::ColourValue;
    const C digits[10] = {C(1.0f, 0.0f, 0.0f), C(0.0f, 1.0f, 0.0f), C(0.0f, 0.0f, 1.0f),   C(1.0f, 1.0f, 0.0f),
                          C(1.0f, 0.0f, 1.0f), C(0.0f, 1.0f, 1.0f), C(1.0f, 0.5f, 0.0f),   C(0.5f, 0.0f, 1.0f),
                          C(0.0f, 0.5f, 0.25f), C(0.6f, 0.6f, 0.6f)};
    std::string text = "// The aircraft's markings (generated).\n";
    text += plainMaterial("LogoUSA", Ogre::ColourValue(0.1f, 0.1f, 0.6f));
    text += plainMaterial("LogoUSA7", Ogre::ColourValue(0.2f, 0.2f, 0.8f));
    text += plainMaterial("LogoJAP", Ogre::ColourValue(0.9f, 0.9f, 0.9f));
    for (int d = 0; d < 10; ++d)
    {
        text += plainMaterial("Digit_0" + std::to_string(d) + "w", digits[d]);
        text += plainMaterial("Digit_0" + std::to_string(d) + "b", digits[d] * 0.5f);
    }
    return text;
}

Ogre::MeshPtr makeBox(const Part& part)
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(
        part.mesh, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Ogre::SubMesh* sub = mesh->createSubMesh();
    sub->useSharedVertices = false;
    sub->vertexData = new Ogre::VertexData();
    sub->vertexData->vertexCount = 8;
    Ogre::VertexDeclaration* declaration = sub->vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    float positions[8 * 3];
    for (int corner = 0; corner < 8; ++corner)
    {
        positions[corner * 3 + 0] = (corner & 1) ? part.max.x : part.min.x;
        positions[corner * 3 + 1] = (corner & 2) ? part.max.y : part.min.y;
        positions[corner * 3 + 2] = (corner & 4) ? part.max.z : part.min.z;
    }
    Ogre::HardwareVertexBufferSharedPtr vertices = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        declaration->getVertexSize(0), 8, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    vertices->writeData(0, vertices->getSizeInBytes(), positions, true);
    sub->vertexData->vertexBufferBinding->setBinding(0, vertices);
    const Ogre::uint16 faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    Ogre::HardwareIndexBufferSharedPtr indices = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_16BIT, 36, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    indices->writeData(0, indices->getSizeInBytes(), faces, true);
    sub->indexData->indexBuffer = indices;
    sub->indexData->indexCount = 36;
    sub->indexData->indexStart = 0;
    // The engine keeps a sub-mesh's material only when the material exists;
    // the real one is read from the script written beside the meshes.
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (!materials.resourceExists(part.material, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME))
        materials.create(part.material, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    sub->setMaterialName(part.material);
    mesh->_setBounds(Ogre::AxisAlignedBox(part.min, part.max));
    mesh->_setBoundingSphereRadius(std::max(part.min.length(), part.max.length()));
    mesh->load();
    return mesh;
}

// The static objects' meshes: boxes with normals and texture coordinates
// (the cluster buffers copy all three), one sub-mesh per material, each box
// its own four vertices a face so that every face keeps its normal.
struct StaticBox
{
    const char* material;
    Ogre::Vector3 min;
    Ogre::Vector3 max;
};
struct StaticSample
{
    const char* mesh;
    std::vector<StaticBox> boxes;
};

const StaticSample STATIC_SAMPLES[] = {
    {"sample_house.mesh",
     {{"Statics/HouseWall", {-8, 0, -6}, {8, 8, 6}}, {"Statics/HouseRoof", {-9, 8, -7}, {9, 11, 7}}}},
    {"sample_house_lod3.mesh", {{"Statics/HouseFar", {-9, 0, -7}, {9, 11, 7}}}},
    {"sample_house_dead.mesh", {{"Statics/HouseRuin", {-8, 0, -6}, {8, 3, 6}}}},
    {"sample_hangar.mesh", {{"Statics/Hangar", {-20, 0, -15}, {20, 12, 15}}}},
    {"sample_tank.mesh", {{"Statics/Tank", {-6, 0, -6}, {6, 9, 6}}}},
    {"sample_tank_dead.mesh", {{"Statics/TankRuin", {-6, 0, -6}, {6, 2, 6}}}},
};

// The cruiser's small fixed parts, which a unit may merge by material: a
// ship's boat and a deck rail, each in a colour far from the hull's and
// the sea's, so that a picture tells where they are drawn.
const StaticSample DPORT_SAMPLES[] = {
    {"sample_boat.mesh", {{"UnitSamples/Boat", {-1.5f, 0, -4}, {1.5f, 2, 4}}}},
    {"sample_rail.mesh", {{"UnitSamples/Rail", {-0.3f, 0, -20}, {0.3f, 2, 20}}}},
};

// The pilot's cockpit of the sample fighter, in the aircraft's own space:
// its nose along +X, the pilot's eye at (0, 0.9, -0.4).  The panel stands
// across the nose far enough ahead to clear the near clip, two rows of
// dials on it; each dial's needle is a mesh of its own at its dial, as the
// cockpit turns each needle about its dial's centre.  The gunner's and the
// anti-aircraft gun's parts are small meshes around their own origins.
const int DIAL_COLUMNS = 8;
const int DIAL_ROWS = 2;
const float PANEL_X = 1.6f;
const float DIAL_HALF = 0.06f;
const float NEEDLE_LENGTH = 0.055f;

Ogre::Vector3 dialCentre(int dial)
{
    const int column = dial % DIAL_COLUMNS;
    const int row = dial / DIAL_COLUMNS;
    return {PANEL_X - 0.005f, 1.0f - 0.16f * float(row), -0.4f + 0.15f * (float(column) - 3.5f)};
}

StaticSample cockpitPanel()
{
    StaticSample panel{"sample_cockpit_panel.mesh", {{"UnitSamples/Panel", {PANEL_X, 0.72f, -1.05f}, {PANEL_X + 0.02f, 1.1f, 0.25f}}}};
    for (int dial = 0; dial < DIAL_COLUMNS * DIAL_ROWS; ++dial)
    {
        const Ogre::Vector3 centre = dialCentre(dial);
        panel.boxes.push_back({"UnitSamples/DialFace", {centre.x, centre.y - DIAL_HALF, centre.z - DIAL_HALF},
                               {PANEL_X, centre.y + DIAL_HALF, centre.z + DIAL_HALF}});
    }
    return panel;
}

const StaticSample COCKPIT_FRAME = {"sample_cockpit_frame.mesh",
                                    {{"UnitSamples/Panel", {1.4f, 0.8f, -1.2f}, {1.45f, 1.5f, -1.15f}},
                                     {"UnitSamples/Panel", {1.4f, 0.8f, 0.35f}, {1.45f, 1.5f, 0.4f}},
                                     {"UnitSamples/Panel", {1.4f, 1.45f, -1.2f}, {1.45f, 1.5f, 0.4f}}}};

// The needle of dial `dial`: from its centre up, a little in front of the face.
std::string needleName(int dial) { return "sample_cockpit_needle_" + std::to_string(dial) + ".mesh"; }

StaticSample cockpitNeedle(int dial)
{
    const Ogre::Vector3 centre = dialCentre(dial);
    return {"", {{"UnitSamples/Needle", {centre.x - 0.005f, centre.y - 0.006f, centre.z - 0.006f},
                  {centre.x, centre.y + NEEDLE_LENGTH, centre.z + 0.006f}}}};
}

const StaticSample GUN_COCKPIT_PARTS[] = {
    {"sample_gun_cockpit_base.mesh", {{"UnitSamples/Turret", {-0.4f, -0.05f, -0.4f}, {0.4f, 0, 0.4f}}}},
    {"sample_gun_cockpit_mount.mesh", {{"UnitSamples/Gear", {-0.1f, 0, -0.25f}, {0.1f, 0.3f, 0.25f}}}},
    // Two barrels either side of the sight line, along the gun's +X; the
    // fighter's gunner, who looks aft, has them along -X.
    {"sample_gun_cockpit_barrels.mesh",
     {{"UnitSamples/Gear", {0, -0.03f, -0.2f}, {1.2f, 0.03f, -0.14f}},
      {"UnitSamples/Gear", {0, -0.03f, 0.14f}, {1.2f, 0.03f, 0.2f}}}},
    {"sample_gun_cockpit_barrels_aft.mesh",
     {{"UnitSamples/Gear", {-1.2f, -0.03f, -0.2f}, {0, 0.03f, -0.14f}},
      {"UnitSamples/Gear", {-1.2f, -0.03f, 0.14f}, {0, 0.03f, 0.2f}}}},
};

void appendBoxFaces(const StaticBox& box, std::vector<float>& vertices, std::vector<Ogre::uint16>& indices)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const auto first = static_cast<Ogre::uint16>(vertices.size() / 8);
            Ogre::Vector3 normal = Ogre::Vector3::ZERO;
            normal[axis] = side == 0 ? -1.0f : 1.0f;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& corner : corners)
            {
                Ogre::Vector3 position;
                position[axis] = side == 0 ? box.min[axis] : box.max[axis];
                position[u] = corner[0] == 0 ? box.min[u] : box.max[u];
                position[v] = corner[1] == 0 ? box.min[v] : box.max[v];
                vertices.insert(vertices.end(), {position.x, position.y, position.z, normal.x, normal.y, normal.z,
                                                 corner[0], corner[1]});
            }
            // Outward faces wind counter-clockwise seen from outside.
            const Ogre::uint16 quad[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
            for (Ogre::uint16 corner : quad[side])
                indices.push_back(static_cast<Ogre::uint16>(first + corner));
        }
}

void addStaticSubMesh(Ogre::Mesh& mesh, const StaticBox& box)
{
    std::vector<float> vertices;
    std::vector<Ogre::uint16> indices;
    appendBoxFaces(box, vertices, indices);
    Ogre::SubMesh* sub = mesh.createSubMesh();
    sub->useSharedVertices = false;
    sub->vertexData = new Ogre::VertexData();
    sub->vertexData->vertexCount = vertices.size() / 8;
    Ogre::VertexDeclaration* declaration = sub->vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    declaration->addElement(0, 12, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
    declaration->addElement(0, 24, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        declaration->getVertexSize(0), sub->vertexData->vertexCount, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    buffer->writeData(0, buffer->getSizeInBytes(), vertices.data(), true);
    sub->vertexData->vertexBufferBinding->setBinding(0, buffer);
    Ogre::HardwareIndexBufferSharedPtr indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_16BIT, indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    indexBuffer->writeData(0, indexBuffer->getSizeInBytes(), indices.data(), true);
    sub->indexData->indexBuffer = indexBuffer;
    sub->indexData->indexCount = indices.size();
    sub->indexData->indexStart = 0;
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (!materials.resourceExists(box.material, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME))
        materials.create(box.material, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    sub->setMaterialName(box.material);
}

Ogre::MeshPtr makeStaticSample(const StaticSample& sample)
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(
        sample.mesh, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Ogre::AxisAlignedBox bounds;
    for (const StaticBox& box : sample.boxes)
    {
        addStaticSubMesh(*mesh, box);
        bounds.merge(Ogre::AxisAlignedBox(box.min, box.max));
    }
    mesh->_setBounds(bounds);
    mesh->_setBoundingSphereRadius(std::max(bounds.getMinimum().length(), bounds.getMaximum().length()));
    mesh->load();
    return mesh;
}

void writeCockpitSamples(const std::string& folder, Ogre::MeshSerializer& serializer)
{
    std::vector<StaticSample> samples = {cockpitPanel(), COCKPIT_FRAME};
    samples.insert(samples.end(), std::begin(GUN_COCKPIT_PARTS), std::end(GUN_COCKPIT_PARTS));
    std::vector<std::string> needles;
    for (int dial = 0; dial < DIAL_COLUMNS * DIAL_ROWS; ++dial)
        needles.push_back(needleName(dial));
    for (int dial = 0; dial < DIAL_COLUMNS * DIAL_ROWS; ++dial)
    {
        samples.push_back(cockpitNeedle(dial));
        samples.back().mesh = needles[std::size_t(dial)].c_str();
    }
    for (const StaticSample& sample : samples)
        serializer.exportMesh(makeStaticSample(sample).get(), folder + "/" + sample.mesh);
}

// The muzzle flash: two crossed quads reaching 6 out along x from the
// muzzle, one upright and one flat, each its own sub-mesh and material so
// that the flash animates them apart.  Positions and texture coordinates.
struct FlashQuad
{
    const char* material;
    Ogre::Vector3 side;
};
const FlashQuad FLASH_QUADS[] = {{"GunFlash1", {0, 1.5f, 0}}, {"GunFlash2", {0, 0, 1.5f}}};
const float FLASH_LENGTH = 6.0f;

void addFlashQuad(Ogre::Mesh& mesh, const FlashQuad& quad)
{
    const Ogre::Vector3 tip(FLASH_LENGTH, 0, 0);
    const Ogre::Vector3 corners[4] = {-quad.side, tip - quad.side, tip + quad.side, quad.side};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    std::vector<float> vertices;
    for (int i = 0; i < 4; ++i)
        vertices.insert(vertices.end(), {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1]});
    addTexturedSubMesh(mesh, vertices, {0, 1, 2, 0, 2, 3}, quad.material);
}

Ogre::MeshPtr makeFlash()
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("GunFlash.mesh", Ogre::RGN_DEFAULT);
    for (const FlashQuad& quad : FLASH_QUADS)
        addFlashQuad(*mesh, quad);
    mesh->_setBounds(Ogre::AxisAlignedBox(Ogre::Vector3(0, -1.5f, -1.5f), Ogre::Vector3(FLASH_LENGTH, 1.5f, 1.5f)));
    mesh->_setBoundingSphereRadius(FLASH_LENGTH);
    mesh->load();
    return mesh;
}

// The flash's frames: a hot blob fading out from the muzzle's end of the
// quad (u = 0) in the flash's colour, and the grey puffs of smoke after it.
// Uncompressed 32-bit pictures, rows from the top.
struct FlashPicture
{
    const char* file;
    float red, green, blue;
    // How far along the quad the blob reaches, and how strong it is.
    float reach, strength;
};
const FlashPicture FLASH_PICTURES[] = {
    {"GunFlash2_1.tga", 1.0f, 0.95f, 0.6f, 0.9f, 1.0f},  {"GunFlash1_1.tga", 1.0f, 0.8f, 0.3f, 1.0f, 1.0f},
    {"GunFlash1_2.tga", 1.0f, 0.6f, 0.2f, 0.7f, 0.8f},   {"vspokaT0000.tga", 0.8f, 0.8f, 0.8f, 0.5f, 0.6f},
    {"vspokaT0002.tga", 0.7f, 0.7f, 0.7f, 0.6f, 0.45f},  {"vspokaT0004.tga", 0.6f, 0.6f, 0.6f, 0.7f, 0.3f},
    // The puff the flash ends on, held for most of its frames.
    {"vspokaT0005.tga", 0.5f, 0.5f, 0.5f, 0.8f, 0.5f},
};
const int PICTURE_SIZE = 32;

void writeFlashPicture(const std::string& folder, const FlashPicture& picture)
{
    std::vector<unsigned char> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, PICTURE_SIZE, 0, PICTURE_SIZE, 0, 32,
                                        0x28};
    for (int row = 0; row < PICTURE_SIZE; ++row)
        for (int column = 0; column < PICTURE_SIZE; ++column)
        {
            const float u = (float(column) + 0.5f) / float(PICTURE_SIZE);
            const float v = (float(row) + 0.5f) / float(PICTURE_SIZE) * 2.0f - 1.0f;
            const float along = u / picture.reach;
            const float glow = std::max(0.0f, 1.0f - along * along - v * v) * picture.strength;
            const auto channel = [glow](float value) { return static_cast<unsigned char>(255.0f * value * glow); };
            // Blue, green, red, alpha.
            bytes.insert(bytes.end(), {channel(picture.blue), channel(picture.green), channel(picture.red),
                                       channel(1.0f)});
        }
    std::ofstream(folder + "/" + picture.file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The battle's sky: a dome of radius 100 around its node, a white glow at
// the horizon darkening to a steady grey from 4 degrees up, so that each
// time of day's material tints it by a colour a picture can be probed for.
// It ends at the horizon: drawn after the sea and nearer than the sea's far
// edge, anything of it below would cover the far sea with sky.  Below it,
// past where the sea is drawn, the window shows the fog.
const float DOME_RADIUS = 100.0f;
const int DOME_SIDES = 32;
const float DOME_RINGS[][2] = {{0.0f, 1.0f}, {4.0f, 0.7f}, {30.0f, 0.7f}, {60.0f, 0.7f}};
const float DOME_TOP_SHADE = 0.7f;

void addDomeVertex(std::vector<float>& positions, std::vector<Ogre::uint32>& colours, float elevation,
                   float azimuth, float shade)
{
    const float up = Ogre::Math::DegreesToRadians(elevation);
    const float around = Ogre::Math::DegreesToRadians(azimuth);
    positions.push_back(DOME_RADIUS * std::cos(up) * std::cos(around));
    positions.push_back(DOME_RADIUS * std::sin(up));
    positions.push_back(DOME_RADIUS * std::cos(up) * std::sin(around));
    colours.push_back(Ogre::ColourValue(shade, shade, shade, 1.0f).getAsABGR());
}

Ogre::MeshPtr makeDome()
{
    std::vector<float> positions;
    std::vector<Ogre::uint32> colours;
    for (const auto& ring : DOME_RINGS)
        for (int side = 0; side < DOME_SIDES; ++side)
            addDomeVertex(positions, colours, ring[0], 360.0f * float(side) / float(DOME_SIDES), ring[1]);
    addDomeVertex(positions, colours, 90.0f, 0.0f, DOME_TOP_SHADE);
    const int rings = int(std::size(DOME_RINGS));
    const Ogre::uint16 top = Ogre::uint16(rings * DOME_SIDES);
    std::vector<Ogre::uint16> faces;
    for (int ring = 0; ring + 1 < rings; ++ring)
        for (int side = 0; side < DOME_SIDES; ++side)
        {
            const auto at = [](int r, int s) { return Ogre::uint16(r * DOME_SIDES + s % DOME_SIDES); };
            faces.insert(faces.end(), {at(ring, side), at(ring + 1, side), at(ring, side + 1)});
            faces.insert(faces.end(), {at(ring, side + 1), at(ring + 1, side), at(ring + 1, side + 1)});
        }
    for (int side = 0; side < DOME_SIDES; ++side)
        faces.insert(faces.end(), {Ogre::uint16((rings - 1) * DOME_SIDES + side), top,
                                   Ogre::uint16((rings - 1) * DOME_SIDES + (side + 1) % DOME_SIDES)});

    Ogre::MeshPtr mesh =
        Ogre::MeshManager::getSingleton().createManual("skydome.mesh", Ogre::RGN_DEFAULT);
    Ogre::SubMesh* sub = mesh->createSubMesh();
    sub->useSharedVertices = false;
    sub->vertexData = new Ogre::VertexData();
    sub->vertexData->vertexCount = colours.size();
    Ogre::VertexDeclaration* declaration = sub->vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    declaration->addElement(1, 0, Ogre::VET_COLOUR_ABGR, Ogre::VES_DIFFUSE);
    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    Ogre::HardwareVertexBufferSharedPtr places = buffers.createVertexBuffer(
        declaration->getVertexSize(0), colours.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    places->writeData(0, places->getSizeInBytes(), positions.data(), true);
    Ogre::HardwareVertexBufferSharedPtr shades = buffers.createVertexBuffer(
        declaration->getVertexSize(1), colours.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    shades->writeData(0, shades->getSizeInBytes(), colours.data(), true);
    sub->vertexData->vertexBufferBinding->setBinding(0, places);
    sub->vertexData->vertexBufferBinding->setBinding(1, shades);
    finishSubMesh(*sub, faces, "SkyDome1");
    mesh->_setBounds(Ogre::AxisAlignedBox(Ogre::Vector3(-DOME_RADIUS), Ogre::Vector3(DOME_RADIUS)));
    mesh->_setBoundingSphereRadius(DOME_RADIUS);
    mesh->load();
    return mesh;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: unitsamples <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    auto* logs = new Ogre::LogManager();
    logs->createLog("unitsamples.log", true, false, true);
    auto* root = new Ogre::Root("", "", "");
    auto* buffers = new Ogre::DefaultHardwareBufferManager();
    Ogre::MaterialManager::getSingleton().initialise();
    int result = 0;
    try
    {
        Ogre::MeshSerializer serializer;
        for (const Part& part : PARTS)
            serializer.exportMesh(makeBox(part).get(), folder + "/" + part.mesh);
        for (const StaticSample& sample : STATIC_SAMPLES)
            serializer.exportMesh(makeStaticSample(sample).get(), folder + "/" + sample.mesh);
        for (const StaticSample& sample : DPORT_SAMPLES)
            serializer.exportMesh(makeStaticSample(sample).get(), folder + "/" + sample.mesh);
        writeCockpitSamples(folder, serializer);
        serializer.exportMesh(makeDome().get(), folder + "/skydome.mesh");
        serializer.exportMesh(makeFlash().get(), folder + "/GunFlash.mesh");
        for (const FlashPicture& picture : FLASH_PICTURES)
            writeFlashPicture(folder, picture);
        std::ofstream(folder + "/unit_samples.material") << MATERIALS << markingMaterials();
        writeTreeSamples(folder, serializer);
    }
    catch (const Ogre::Exception& error)
    {
        std::fprintf(stderr, "unitsamples: %s\n", error.getFullDescription().c_str());
        result = 1;
    }
    delete root;
    delete buffers;
    delete logs;
    return result;
}
