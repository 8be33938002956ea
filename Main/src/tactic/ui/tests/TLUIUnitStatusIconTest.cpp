/*
 * Checks which status icons a unit shows, in what order, and what happens to slots that are not
 * needed. The fixture creates four hidden panels as slots and takes the list of kinds from the
 * code under test. A call to showUnitStatusIcons walks that list, and the kinds that apply take
 * the slots from the first on until none is left. The slots keep their state between calls, so a
 * later call also has to hide what no longer holds. A table drives the cases, and a fake kind
 * shows where the walk stops.
 */
#include "TLUIUnitStatusIcon.h"

#include "PanelTestSupport.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"

#include <OgreMaterialManager.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Four status slots of a panel, and units of every kind the icons tell apart.
class TLUIUnitStatusIconTest : public PanelUnitsFixture
{
protected:
    TLUIUnitStatusIconTest()
    {
        OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            slots[i] = gui.createGuiElement("Panel", "StatusTest/Slot" + std::to_string(i));
            slots[i]->getOverlayElement()->hide();
        }
        // The materials are created empty under the names the kinds ask for, so no icon files are
        // needed. A name already taken is left alone, as Ogre would throw on a second one.
        for (const auto& kind : kinds)
            if (!Ogre::MaterialManager::getSingleton().resourceExists(kind->getMaterialName()))
                Ogre::MaterialManager::getSingleton().create(kind->getMaterialName(), Ogre::RGN_DEFAULT);
        // The cases refer to these two drops by name, so they must be defined before a unit
        // carries them.
        defineDrop("st_bomb", true);
        defineDrop("st_torpedo", false);
    }
    ~TLUIUnitStatusIconTest() override
    {
        // The body of the destructor runs before the members are destroyed, so the overlay manager
        // still exists here.
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
    }

    // A dropped weapon's template: a bomb, else a torpedo.
    void defineDrop(const std::string& name, bool bomb)
    {
        storeTemplate(name, "bomb");
        // The template has to be stored before it is loaded, and loaded before its info can be
        // fetched. The flags are set last, on the loaded info, and exactly one of the two is true.
        TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
        TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(name);
        ASSERT_NE(nullptr, info);
        info->IsBomb = bomb;
        info->IsTorpedo = !bomb;
    }
    // What the slots show, as "material|tooltip", hidden slots left out.
    std::vector<std::string> shown(TLUnit& unit)
    {
        // Fills the slots anew for this unit and then reads them back, so two calls in a row also
        // show what the second one cleared.
        showUnitStatusIcons(unit, kinds, slots);
        std::vector<std::string> out;
        // The slots are read from first to last, so the result keeps their order. The 19
        // characters cut off are "TL/Icon/UnitStatus/", which leaves "Landing" of
        // "TL/Icon/UnitStatus/Landing"; a shorter material name would make substr throw.
        for (OgreExt::GuiElement* slot : slots)
            if (slot->getOverlayElement()->isVisible())
                out.push_back(slot->getOverlayElement()->getMaterialName().substr(19) + "|" +
                              utf16ToUtf8(slot->getToolTip()));
        return out;
    }

    // The order of these members matters: the overlay system is made before the GUI that builds on
    // it and is destroyed after it.
    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> gui = std::make_unique<OgreExt::GuiSystem>();
    std::vector<std::unique_ptr<TLUIUnitStatusIcon>> kinds = TLUIUnitStatusIcon::createAll();
    // Empty until the constructor's body fills them. The fixture does not delete the elements
    // through these pointers.
    TLUIStatusSlots slots{};
};

// Sets the load, the selected drop and the ammunition kind together, as the icons depend on their
// combination: the same bomb shows as a bomb under one kind and as rockets under another.
void loadDrops(TLUnit& unit, const std::map<std::string, std::int32_t>& drops, const std::string& current,
               std::int32_t kind)
{
    unit.getAmmo()->availableBombs = drops;
    unit.getAmmo()->CurrentAvailableBomb = current;
    unit.getAmmo()->CurrentAmmoType = kind;
}

TEST_F(TLUIUnitStatusIconTest, kindsShowInPriorityOrderForEachUnit)
{
    enum Kind
    {
        OWN_PLANE,
        ENEMY_PLANE,
        OWN_SHIP,
        ENEMY_SHIP,
        GROUND,
    };
    struct Case
    {
        const char* what;
        Kind kind;
        // Runs after the unit has been built, and may cast it to the class that belongs to the
        // case's kind.
        std::function<void(TLUnit&)> setUp;
        std::vector<std::string> expected;
    };
    // The expected lists are in slot order, so they also fix the priority. In the case with four
    // slots full, landing, retreating, bomb and torpedo come first and attacking, which applies as
    // well, finds no slot. Attacking, protecting and being stuck show for the local side alone,
    // while landing and retreating show for an enemy too.
    const std::vector<Case> cases = {
        {"idle own aircraft", OWN_PLANE, [](TLUnit&) {}, {}},
        {"idle own ship", OWN_SHIP, [](TLUnit&) {}, {}},
        {"own aircraft landing, retreating, bombing, with torpedo, attacking: four slots full", OWN_PLANE,
         [this](TLUnit& u) {
             static_cast<TLAirUnit&>(u).LandingStatus = 2;
             u.setFlags(TLUnit::UF_RETREATING);
             loadDrops(u, {{"st_bomb", 1}, {"st_torpedo", 1}}, "st_bomb", TLUnitAmmo::AK_BOMB);
             u.setTargetUnit(manager->getUnit("enemyShip").get());
         },
         {"Landing|<TL_HINT_STATUS_LANDING>", "Retreating|<TL_HINT_STATUS_RETREATING>",
          "HaveBomb|<TL_HINT_STATUS_HAVE_BOMB>", "HaveTorpedo|<TL_HINT_STATUS_HAVE_TORPEDO>"}},
        {"landing status 1 lands too, 3 does not", OWN_PLANE,
         [](TLUnit& u) { static_cast<TLAirUnit&>(u).LandingStatus = 1; }, {"Landing|<TL_HINT_STATUS_LANDING>"}},
        {"landing status 3", OWN_PLANE, [](TLUnit& u) { static_cast<TLAirUnit&>(u).LandingStatus = 3; }, {}},
        {"own aircraft attacking", OWN_PLANE,
         [this](TLUnit& u) { u.setTargetUnit(manager->getUnit("enemyShip").get()); },
         {"AttackingEnemy|<TL_HINT_STATUS_ATTACKING>"}},
        {"enemy aircraft attacking and protecting shows neither", ENEMY_PLANE,
         [this](TLUnit& u) {
             // Both an attack and an escort are set, so the empty result covers the two icons at
             // once.
             u.setTargetUnit(manager->getUnit("ownShip").get());
             u.setProtectedUnitName("enemyShip");
         },
         {}},
        {"enemy aircraft landing and retreating shows both", ENEMY_PLANE,
         [](TLUnit& u) {
             static_cast<TLAirUnit&>(u).LandingStatus = 2;
             u.setFlags(TLUnit::UF_RETREATING);
         },
         {"Landing|<TL_HINT_STATUS_LANDING>", "Retreating|<TL_HINT_STATUS_RETREATING>"}},
        {"bomb kind with a bomb: bomb, not rockets", OWN_PLANE,
         [](TLUnit& u) { loadDrops(u, {{"st_bomb", 2}}, "st_bomb", TLUnitAmmo::AK_BOMB); },
         {"HaveBomb|<TL_HINT_STATUS_HAVE_BOMB>"}},
        {"piloted kind with a bomb: rockets, not bomb", OWN_PLANE,
         [](TLUnit& u) { loadDrops(u, {{"st_bomb", 2}}, "st_bomb", TLUnitAmmo::AK_PILOTED); },
         {"HaveRockets|<TL_HINT_STATUS_HAVE_ROCKETS>"}},
        {"radar missile kind: rockets", ENEMY_PLANE,
         [](TLUnit& u) { loadDrops(u, {}, "", TLUnitAmmo::AK_MISSILE_RADAR); },
         {"HaveRockets|<TL_HINT_STATUS_HAVE_ROCKETS>"}},
        {"the nuclear bomb on a ship", ENEMY_SHIP,
         [](TLUnit& u) { loadDrops(u, {{"bomb_nuclear", 1}}, "bomb_nuclear", TLUnitAmmo::AK_NONE); },
         {"HaveBigBomb|<TL_HINT_STATUS_HAVE_BIG_BOMB>"}},
        {"the other nuclear bomb on a ground unit", GROUND,
         [](TLUnit& u) { loadDrops(u, {{"bomb_US_NU2000", 1}}, "bomb_US_NU2000", TLUnitAmmo::AK_NONE); },
         {"HaveBigBomb|<TL_HINT_STATUS_HAVE_BIG_BOMB>"}},
        {"a nuclear bomb in other letter case is none", OWN_SHIP,
         [](TLUnit& u) { loadDrops(u, {{"Bomb_Nuclear", 1}}, "Bomb_Nuclear", TLUnitAmmo::AK_NONE); }, {}},
        {"enemy ship without anti-aircraft", ENEMY_SHIP, [](TLUnit& u) { static_cast<TLShip&>(u).AAVitality = 0; },
         {"HaveNoAA|<TL_HINT_STATUS_HAVE_NO_AA>"}},
        {"ship with a little anti-aircraft left", OWN_SHIP,
         [](TLUnit& u) { static_cast<TLShip&>(u).AAVitality = 0.01f; }, {}},
        {"own ship ready to launch a torpedo", OWN_SHIP,
         [](TLUnit& u) { static_cast<TorpedoTestShip&>(u).launches = true; },
         {"HaveTorpedo|<TL_HINT_STATUS_HAVE_TORPEDO>"}},
        {"own aircraft protecting", OWN_PLANE, [](TLUnit& u) { u.setProtectedUnitName("ownShip"); },
         {"Defending|<TL_HINT_STATUS_DEFENDING>"}},
        {"own ship stuck at an unreachable place", OWN_SHIP,
         [](TLUnit& u) { static_cast<TLShip&>(u).StayByUnAccessiblePos = true; },
         {"ShipStop|<TL_HINT_STATUS_SHIP_STOP>"}},
        {"own ship blocked by its value", OWN_SHIP, [](TLUnit& u) { static_cast<TLShip&>(u).BlockedValue = 101; },
         {"ShipStop|<TL_HINT_STATUS_SHIP_STOP>"}},
        {"enemy ship stuck", ENEMY_SHIP, [](TLUnit& u) { static_cast<TLShip&>(u).StayByUnAccessiblePos = true; }, {}},
        {"ground unit: no anti-aircraft, stuck, torpedo tube, all unseen", GROUND,
         [](TLUnit& u) {
             // The casts hold because a ground unit of this table is built as a TorpedoTestShip
             // too; it differs by its flags and not by its class.
             static_cast<TLShip&>(u).AAVitality = 0;
             static_cast<TLShip&>(u).StayByUnAccessiblePos = true;
             static_cast<TorpedoTestShip&>(u).launches = true;
         },
         {}},
    };
    // The targets and protected units the cases name.
    ship("ownShip", 0);
    ship("enemyShip", 1);
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The units of earlier cases remain in the manager, so each gets a name of its own.
        const std::string name = "unit" + std::to_string(n++);
        TLUnit* unit = nullptr;
        if (c.kind == OWN_PLANE || c.kind == ENEMY_PLANE)
            unit = &aircraft(name, c.kind == OWN_PLANE ? 0 : 1, 0);
        else
        {
            TorpedoTestShip& built = ship(name, c.kind == ENEMY_SHIP ? 1 : 0);
            // A ground unit keeps IsShip set as well. The last case thus shows that IsGround is
            // enough to suppress the ship icons, while a ground unit with a nuclear bomb still
            // shows that one.
            built.IsShip = true;
            built.IsGround = c.kind == GROUND;
            unit = &built;
        }
        c.setUp(*unit);
        // The whole list is compared, so an additional icon fails the case just as a missing one
        // does.
        EXPECT_EQ(c.expected, shown(*unit));
    }
}

// Stands for a kind that always holds, or counts how often it was asked.
class FakeKind : public TLUIUnitStatusIcon
{
public:
    // Without a counter the kind simply applies. The counter belongs to the test and must outlive
    // the kind.
    explicit FakeKind(int* asked = nullptr) : mAsked(asked) {}
    bool appliesTo(TLUnit&) const override
    {
        // The method is const, but the count lies outside the object and may change.
        if (mAsked != nullptr)
            ++*mAsked;
        return true;
    }
    const Ogre::String& getMaterialName() const override
    {
        // The name is one that the fixture has already created a material for, so the fake needs
        // none of its own.
        static const Ogre::String material("TL/Icon/UnitStatus/Landing");
        return material;
    }
    const char* getHintId() const override { return "fake"; }

private:
    int* mAsked;
};

TEST_F(TLUIUnitStatusIconTest, fullSlotsStopTheEvaluation)
{
    int asked = 0;
    std::vector<std::unique_ptr<TLUIUnitStatusIcon>> four;
    for (int i = 0; i < 4; ++i)
        four.push_back(std::make_unique<FakeKind>());
    // The fifth kind would apply if asked. The count tells whether it was, which the slots cannot
    // show, as they are full either way.
    four.push_back(std::make_unique<FakeKind>(&asked));
    TLUnit& plane = aircraft("p", 0);
    showUnitStatusIcons(plane, four, slots);
    // Stopping at the last slot is more than hiding the surplus: a kind that cannot be shown must
    // not even be evaluated.
    EXPECT_EQ(0, asked);
    for (OgreExt::GuiElement* slot : slots)
        EXPECT_TRUE(slot->getOverlayElement()->isVisible());
}

TEST_F(TLUIUnitStatusIconTest, slotsShownBeforeAreHiddenWhenTheStatusEnds)
{
    TLAirUnit& plane = aircraft("p", 0, 0);
    plane.LandingStatus = 2;
    plane.setFlags(TLUnit::UF_RETREATING);
    // Two visible slots are the precondition of what follows. If they were not shown here, finding
    // them hidden later would prove nothing.
    ASSERT_EQ(2u, shown(plane).size());
    // Landing keeps the first slot and the second has to be hidden again, although nothing new is
    // put into it.
    plane.resetFlags(TLUnit::UF_RETREATING);
    EXPECT_EQ(std::vector<std::string>{"Landing|<TL_HINT_STATUS_LANDING>"}, shown(plane));
    // With no status left the first slot must go as well, so the hiding also has to work when no
    // kind applies.
    plane.LandingStatus = 0;
    EXPECT_TRUE(shown(plane).empty());
}
}
