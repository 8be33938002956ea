/*
 * Checks the quads of a particle renderer that spans each particle along two vectors of its own. A
 * scripted system emits particles on update, _buildGeometry writes their corners into a vertex
 * buffer, and the tests read the corners back through the render operation. The geometry must be
 * built before it is read, and built again after a particle changes.
 */
#include "OgreExt/OrientedBillboardRenderer.h"

#include "HeadlessParticleScene.h"

#include <OgreHardwareVertexBuffer.h>
#include <OgreParticle.h>

#include <gtest/gtest.h>

using OgreExt::OrientedBillboardRenderer;
using OgreExt::ParticleOrientation;

namespace
{
Ogre::ParticleSystem* orientedSystem(HeadlessParticleScene& scene)
{
    // Registered before the script is parsed, because the script asks for the renderer by name. At
    // 10 particles a second, one update of 0.1 s emits one particle; they live 10 s, so none
    // expires during these tests.
    OrientedBillboardRenderer::registerFactory();
    scene.parseScript("particle_system Fx/Oriented\n{\n    quota 50\n    particle_width 4\n"
                      "    particle_height 2\n    renderer oriented_billboard\n"
                      "    emitter Point\n    {\n        emission_rate 10\n        time_to_live 10\n"
                      "        direction 1 0 0\n        velocity 1\n    }\n}\n");
    Ogre::ParticleSystem* system = OgreExt::ParticleSystems::createSystem("oriented", "Fx/Oriented");
    scene.scene()->getRootSceneNode()->createChildSceneNode()->attachObject(system);
    return system;
}

// Corner positions of the quads the renderer wrote.
std::vector<Ogre::Vector3> cornersOf(const OrientedBillboardRenderer& renderer)
{
    Ogre::RenderOperation op;
    // Fills op with the buffers of the last build. The position is found through the vertex
    // declaration and each vertex is reached by the buffer's vertex size, so other elements may
    // share the vertex. The corners are copied out while the buffer is locked.
    renderer.getRenderOperation(op);
    const Ogre::VertexElement* position =
        op.vertexData->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
    Ogre::HardwareVertexBufferSharedPtr buffer = op.vertexData->vertexBufferBinding->getBuffer(0);
    Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
    std::vector<Ogre::Vector3> corners;
    for (size_t i = 0; i < op.vertexData->vertexCount; ++i)
    {
        float* xyz = nullptr;
        position->baseVertexPointerToElement(static_cast<char*>(lock.pData) + i * buffer->getVertexSize(), &xyz);
        corners.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    return corners;
}
}

TEST(OrientedBillboardRenderer, quadIsSpannedByTheOrientationVectors)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* system = orientedSystem(scene);
    ASSERT_NE(nullptr, system);
    system->_update(0.1f);
    ASSERT_EQ(1u, system->getNumParticles());
    auto* renderer = dynamic_cast<OrientedBillboardRenderer*>(system->getRenderer());
    ASSERT_NE(nullptr, renderer);
    Ogre::Particle* particle = system->_getActiveParticles().front();
    // Set after the update, with no further update before the build, so the particle stays exactly
    // here.
    particle->mPosition = Ogre::Vector3(1, 2, 3);
    ParticleOrientation& orientation = ParticleOrientation::of(system, particle);
    // Both ways must lead to the same object; otherwise the vectors written below would not reach
    // the renderer.
    EXPECT_EQ(&orientation, &renderer->getOrientation(particle));
    orientation.first = Ogre::Vector3::UNIT_Z;
    orientation.second = Ogre::Vector3::UNIT_X;

    renderer->_buildGeometry(system->_getActiveParticles());
    // Half width 2 along the first vector, half height 1 along the second.
    const std::vector<Ogre::Vector3> expected = {
        {0, 2, 1}, {0, 2, 5}, {2, 2, 1}, {2, 2, 5}};
    // Around the centre (1, 2, 3), z runs over 3 - 2 and 3 + 2, x over 1 - 1 and 1 + 1, and y
    // stays 2. Each corner is searched for, since their order in the buffer does not matter here.
    std::vector<Ogre::Vector3> corners = cornersOf(*renderer);
    ASSERT_EQ(4u, corners.size());
    for (const Ogre::Vector3& corner : expected)
        EXPECT_NE(corners.end(), std::find(corners.begin(), corners.end(), corner)) << corner;

    Ogre::RenderOperation op;
    renderer->getRenderOperation(op);
    // Two triangles of three indices share the four corners.
    EXPECT_EQ(6u, op.indexData->indexCount);
}

TEST(OrientedBillboardRenderer, unorientedParticleLiesInTheXYPlaneAndBuffersGrow)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* system = orientedSystem(scene);
    ASSERT_NE(nullptr, system);
    // Twenty updates of 0.1 s emit 20 particles, below the quota of 50, and their quads need 20 *
    // 4 = 80 vertices.
    for (int frame = 0; frame < 20; ++frame)
        system->_update(0.1f);
    ASSERT_EQ(20u, system->getNumParticles());
    auto* renderer = static_cast<OrientedBillboardRenderer*>(system->getRenderer());
    renderer->_buildGeometry(system->_getActiveParticles());
    const std::vector<Ogre::Vector3> corners = cornersOf(*renderer);
    ASSERT_EQ(80u, corners.size());
    size_t corner = 0;
    // The quads lie in the order of the active particles, so the corner index runs on from one
    // particle to the next.
    for (const Ogre::Particle* particle : system->_getActiveParticles())
    {
        for (int i = 0; i < 4; ++i, ++corner)
        {
            const Ogre::Vector3 offset = corners[corner] - particle->mPosition;
            // No orientation was set, so the default vectors apply: half the width of 4 along x,
            // half the height of 2 along y, nothing along z.
            EXPECT_FLOAT_EQ(0.0f, offset.z);
            EXPECT_FLOAT_EQ(2.0f, std::abs(offset.x));
            EXPECT_FLOAT_EQ(1.0f, std::abs(offset.y));
        }
    }
}
