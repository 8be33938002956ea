// unitsamples <folder>: writes the sample units' meshes (plain coloured
// boxes of the parts' sizes) and their unlit materials into the folder.
// The build runs it; data/ packs the folder into an archive of its own.
#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreMeshSerializer.h>

#include <cstdio>
#include <fstream>
#include <string>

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
    // Projectiles: a bomb of 2, a shell of 0.6 and a depth charge of 0.8.
    {"sample_bomb.mesh", "UnitSamples/Gear", {-0.2f, -0.2f, -1}, {0.2f, 0.2f, 1}},
    {"sample_shell.mesh", "UnitSamples/Gear", {-0.1f, -0.1f, -0.3f}, {0.1f, 0.1f, 0.3f}},
    {"sample_charge.mesh", "UnitSamples/Turret", {-0.3f, -0.3f, -0.4f}, {0.3f, 0.3f, 0.4f}},
    // An aircraft's rack: a pylon under the wing and the drop tank it carries.
    {"sample_pylon.mesh", "UnitSamples/Gear", {-1, -0.3f, -0.1f}, {1, 0, 0.1f}},
    {"sample_droptank.mesh", "UnitSamples/Hull", {-0.3f, -0.3f, -1.2f}, {0.3f, 0.3f, 1.2f}},
    // A 127 mm dual-purpose mount with its barrel along +X, and a stern
    // rack that rolls its depth charges out over the side.
    {"sample_dp_turret.mesh", "UnitSamples/Turret", {-2, 0, -2}, {6, 2.5f, 2}},
    {"sample_dc_thrower.mesh", "UnitSamples/Gear", {-0.5f, 0, -0.5f}, {1.5f, 1, 0.5f}},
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
                colour_op_ex source1 src_manual src_current 0.9 0.55 0.1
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
        std::ofstream(folder + "/unit_samples.material") << MATERIALS;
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
