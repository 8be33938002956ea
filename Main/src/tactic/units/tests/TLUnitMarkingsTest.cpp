// The insignia and the two-digit number painted on a unit's model.

#include "ModelTestScene.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using S = ModelTestScene;

// Every case builds its own unit, but the materials and meshes live in Ogre's global managers and
// outlast it. The setup therefore creates only what is not there yet, because creating a second
// resource of the same name throws.
class TLUnitMarkingsTest : public ::testing::Test
{
protected:
    TLUnitMarkingsTest()
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        std::vector<std::string> names = {"LogoUSA", "Plain", "Digit_03n"};
        // The loop gives "Digit_00w" and "Digit_00b" up to "Digit_09b". "Digit_03n" is listed by
        // hand because just one case needs a digit without either colour.
        for (int digit = 0; digit < 10; ++digit)
            for (const char* colour : {"w", "b"})
                names.push_back("Digit_0" + std::to_string(digit) + colour);
        for (const std::string& name : names)
            if (!materials.resourceExists(name))
                materials.create(name, Ogre::RGN_DEFAULT);
    }

    // A part of the unit whose mesh has one sub-mesh of `material`, or none
    // for an empty material.
    void addPart(TLUnit& unit, const std::string& name, const std::string& material)
    {
        // The material is part of the mesh name so that a mesh kept from an earlier case is not
        // reused with the wrong one: "L2_Dig1" exists both with "Digit_01w" and with no sub-mesh
        // at all.
        const std::string meshName = "mk_" + name + "_" + material + ".mesh";
        if (!Ogre::MeshManager::getSingleton().resourceExists(meshName))
        {
            Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(
                meshName, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            // A manual mesh without geometry has no vertices to take its bounds from, so they are
            // set by hand.
            mesh->_setBounds(Ogre::AxisAlignedBox(-1, -1, -1, 1, 1, 1));
            if (!material.empty())
                mesh->createSubMesh()->setMaterialName(material);
        }
        unit.addComponent(new TLUnitMeshComponent(S::meshPort(name, meshName)));
    }
    static std::string materialOf(const TLUnit& unit, const std::string& name)
    {
        // An unknown name and a part of another type both end as "no part". The texts are no
        // material names, so a failed comparison tells which step was missing.
        const auto* part = dynamic_cast<const TLUnitMeshComponent*>(unit.getComponent(name));
        if (part == nullptr || part->mEntity == nullptr)
            return "no part";
        if (part->mEntity->getNumSubEntities() == 0)
            return "no sub-entity";
        return part->mEntity->getSubEntity(0)->getMaterialName();
    }

    ModelTestScene world;
};
}

TEST_F(TLUnitMarkingsTest, theNumberPlatesTakeTheirDigitInTheirOwnColour)
{
    struct Part
    {
        const char* name;
        const char* material;
        const char* painted;
    };
    struct Case
    {
        const char* label;
        std::vector<Part> parts;
    };
    // The plate's present material picks the digit, not the part's name: "Digit_01w" takes the 7
    // of 17 and becomes "Digit_07w", "Digit_02w" takes the 3. The last letter is kept, and a plate
    // of "Plain" ends in "n".
    const Case cases[] = {
        {"plates of the first prefix; the others keep theirs",
         {{"L2_Logo_Left", "Plain", "LogoUSA"},
          {"L2_Dig1", "Digit_01w", "Digit_07w"},
          {"L2_Dig2", "Digit_02w", "Digit_03w"},
          {"Dig3", "Digit_01b", "Digit_01b"}}},
        {"plates of the second prefix, any colour",
         {{"Dig1", "Digit_01b", "Digit_07b"}, {"Dig2", "Digit_02w", "Digit_03w"}, {"pPlane1", "Plain", "Plain"}}},
        {"the last prefix; any other material shows the second digit",
         {{"pPlane1", "Plain", "Digit_03n"}, {"pPlane2", "Digit_01w", "Digit_07w"}}},
        {"no number plates: the insignia alone", {{"L2_Logo_Right", "Plain", "LogoUSA"}, {"Hull", "Plain", "Plain"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto unit = world.unit("Marked");
        for (const Part& part : c.parts)
            addPart(*unit, part.name, part.material);
        EXPECT_TRUE(unit->setMarkings("LogoUSA", 17, 3));
        for (const Part& part : c.parts)
            EXPECT_EQ(part.painted, materialOf(*unit, part.name)) << part.name;
    }
}

// The call still succeeds with a plate that has nothing to paint. The other plate carries
// "Digit_01w", so it takes the 4 of the first number.
TEST_F(TLUnitMarkingsTest, aPlateWithoutSubEntitiesCountsAsTheSecondDigitInWhite)
{
    auto unit = world.unit("Bare");
    addPart(*unit, "L2_Dig1", "");
    addPart(*unit, "L2_Dig2", "Digit_01w");
    EXPECT_TRUE(unit->setMarkings("LogoUSA", 4, 25));
    EXPECT_EQ("no sub-entity", materialOf(*unit, "L2_Dig1"));
    EXPECT_EQ("Digit_04w", materialOf(*unit, "L2_Dig2"));
}
