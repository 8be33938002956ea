/*
 * Checks that vectors, quaternions and colours are read from the float children of an object
 * attribute, with a default filling whatever is missing, and that written values come back
 * unchanged.
 */
#include "ValueReaders.h"

#include <gtest/gtest.h>

TEST(ValueReaders, missingComponentsComeFromTheDefault)
{
    const Ogre::Vector3 defaultVector(1, 2, 3);
    EXPECT_EQ(defaultVector, readVector3(ObjectAttributeRef(), defaultVector));

    // With X and Z given and Y absent, the result mixes both sources: 10 and 30 from the object, 2
    // from the default.
    ObjectAttributeRef partial = makeObjectAttribute("P");
    getChildAttribute<FloatAttribute>(partial, "X", true)->setValue(10);
    getChildAttribute<FloatAttribute>(partial, "Z", true)->setValue(30);
    EXPECT_EQ(Ogre::Vector3(10, 2, 30), readVector3(partial, defaultVector));

    ObjectAttributeRef onlyW = makeObjectAttribute("Q");
    getChildAttribute<FloatAttribute>(onlyW, "W", true)->setValue(0.5);
    // Ogre's constructor takes w first, so 0.5 replaces the default's 1 and the other three stay.
    EXPECT_EQ(Ogre::Quaternion(0.5f, 0.1f, 0.2f, 0.3f), readQuaternion(onlyW, Ogre::Quaternion(1, 0.1f, 0.2f, 0.3f)));

    ObjectAttributeRef colour = makeObjectAttribute("C");
    getChildAttribute<FloatAttribute>(colour, "G", true)->setValue(0.25);
    EXPECT_EQ(Ogre::ColourValue(1, 0.25f, 1, 0.5f), readColour(colour, Ogre::ColourValue(1, 1, 1, 0.5f)));
    EXPECT_EQ(Ogre::ColourValue::Red, readColour(ObjectAttributeRef(), Ogre::ColourValue::Red));
}

TEST(ValueReaders, writtenValuesReadBack)
{
    const Ogre::Vector3 v(1.5f, -2.25f, 1e6f);
    const ObjectAttributeRef vector = writeVector3("Pos", v);
    EXPECT_EQ("Pos", vector->getName());
    EXPECT_EQ(3u, vector->childCount());
    EXPECT_EQ(ATTR_FLOAT, vector->getChild("Y")->typeCode());
    // Compared exactly, without tolerance: the components must survive writing and reading to the
    // last bit.
    EXPECT_EQ(v, readVector3(vector, Ogre::Vector3::ZERO));

    const Ogre::Quaternion q(Ogre::Degree(33), Ogre::Vector3::UNIT_Y);
    const ObjectAttributeRef rotation = writeQuaternion("Rot", q);
    EXPECT_EQ(4u, rotation->childCount());
    // The default of all zeros differs from q, so a component that was not read would show.
    EXPECT_EQ(q, readQuaternion(rotation, Ogre::Quaternion::ZERO));
}
