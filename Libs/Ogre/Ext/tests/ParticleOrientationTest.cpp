/*
 * Checks the orientation pair kept per system and particle for a system whose renderer does not
 * store it itself. A first request yields the default axes, and later ones return the same
 * changeable entry.
 */
#include "OgreExt/ParticleOrientation.h"

#include "HeadlessParticleScene.h"

#include <OgreParticle.h>

#include <gtest/gtest.h>

using OgreExt::ParticleOrientation;

TEST(ParticleOrientation, otherRenderersKeepOrientationsInASideTable)
{
    HeadlessParticleScene scene;
    Ogre::ParticleSystem* system = scene.placeBare("plain");
    Ogre::Particle first;
    Ogre::Particle second;
    ParticleOrientation& orientation = ParticleOrientation::of(system, &first);
    EXPECT_EQ(Ogre::Vector3::UNIT_X, orientation.first);
    EXPECT_EQ(Ogre::Vector3::UNIT_Y, orientation.second);
    orientation.first = Ogre::Vector3::UNIT_Z;
    // Changing the first particle's entry must not leak into the second, which starts with the
    // defaults.
    EXPECT_EQ(Ogre::Vector3::UNIT_X, ParticleOrientation::of(system, &second).first);
    EXPECT_EQ(Ogre::Vector3::UNIT_Z, ParticleOrientation::of(system, &first).first);

    ParticleOrientation::forgetSystem(system);
    // The same particle gets UNIT_X again and not the stored UNIT_Z, so the old entry is really
    // gone.
    EXPECT_EQ(Ogre::Vector3::UNIT_X, ParticleOrientation::of(system, &first).first);
}
