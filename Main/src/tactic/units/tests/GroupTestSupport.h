/*
 * Makes planes, ships, carriers and guns with the flags, ammunition and template icon that tell
 * group members apart, and installs a view that records camera focuses and answers for formation
 * names. A unit is first built by `kindUnit`, which leaves it unregistered, and then passed to
 * `add`, which makes it known to the manager. For tests of the buttons, an overlay script held in
 * a string is parsed into an engine without a window, and the last fixture joins that panel to the
 * units.
 */
#pragma once

#include "SelectionTestSupport.h"
#include "TLAirUnit.h"
#include "TLGroup.h"
#include "TLGroupView.h"
#include "TLSelectionMark.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"

#include <OgreBillboardSet.h>
#include <OgreDataStream.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The camera and the campaign as the groups see them: focuses are recorded,
// formations are named by the test.
class RecordingGroupView : public TLGroupView
{
public:
    bool focusActiveCamera(const Ogre::Vector3& direction, const Ogre::Vector3& position) override
    {
        focuses.emplace_back(direction, position);
        return true;
    }
    bool getFormationDisplayName(std::int32_t id, StringW& name) const override
    {
        // Without a campaign the call fails and leaves `name` untouched. With one, an unknown id
        // still succeeds but gives an empty name, so callers can be tested for both cases.
        if (!campaign)
            return false;
        const auto found = names.find(id);
        name = found != names.end() ? found->second : StringW();
        return true;
    }

    std::vector<std::pair<Ogre::Vector3, Ogre::Vector3>> focuses;
    bool campaign = false;
    std::map<std::int32_t, StringW> names;
};

// A unit manager whose selectable units of player 0 the tests make by kind
// and template icon, with the groups' view installed.
class GroupFixture : public SelectionFixture
{
protected:
    static constexpr const char* SELECT_VOICE = "group_select";

    enum class Kind
    {
        PLANE,
        TORPEDO_PLANE,
        SHIP,
        // A ship with an airstrip among its parts.
        CARRIER,
        GROUND,
    };

    GroupFixture() { TLGroupView::install(&view); }
    // Taken out in the destructor's body, while `view` still exists; the base fixture then tears
    // down with no group view installed.
    ~GroupFixture() override { TLGroupView::install(nullptr); }

    // An unregistered unit of the kind whose template icon is `icon`; named
    // by a running number unless `name` is given.
    TLUnitRef kindUnit(Kind kind, const std::string& icon, std::string name = std::string())
    {
        // The first unnamed unit is "GroupUnit1" and the next "GroupUnit2"; units with a name of
        // their own do not advance the number.
        if (name.empty())
            name = "GroupUnit" + std::to_string(++mMade);
        TLUnitRef built = makeKind(kind, name);
        // Units with the same icon share one record, so changing it through one unit changes it
        // for the others too.
        built->setTemplateParams(&info(icon));
        // Added with |= because `makeKind` has already set the flags of the kind, which an
        // assignment would wipe out.
        built->Flags |= TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        built->PlayerID = 0;
        built->BoundingRadius = 2.0f;
        return built;
    }
    // Registered and in the active list.
    TLUnit& add(const TLUnitRef& unit)
    {
        manager->add(unit);
        manager->addActiveUnit(unit.get());
        return *unit;
    }
    static std::string markMaterial(const TLUnit& unit)
    {
        TLSelectionMark* mark = theTLSelectionMarkManager->getMark(unit.getObjectName());
        // A missing mark and a mark drawn by something other than a billboard set both end as "(no
        // mark)".
        auto* billboards = mark != nullptr ? dynamic_cast<Ogre::BillboardSet*>(mark->getDrawable()) : nullptr;
        return billboards != nullptr ? billboards->getMaterialName() : std::string("(no mark)");
    }

    RecordingGroupView view;

private:
    TLUnitRef makeKind(Kind kind, const std::string& name)
    {
        const ObjectAttributeRef node = makeObjectAttribute("GroupTemplate");
        switch (kind)
        {
        case Kind::PLANE:
        case Kind::TORPEDO_PLANE:
        {
            auto* plane = new TLAirUnit(name, node, unitRoot);
            plane->Flags |= TLUnit::UF_IS_PLANE;
            if (kind == Kind::TORPEDO_PLANE)
                loadTorpedo(*plane);
            return TLUnitRef(plane);
        }
        case Kind::SHIP:
        case Kind::CARRIER:
        {
            TLUnitRef ship(new TLShip(name, node, unitRoot));
            ship->Flags |= TLUnit::UF_SHIP;
            if (kind == Kind::CARRIER)
            {
                TLUnitRef deck(new TLUnit(name + "Deck", makeObjectAttribute("GroupDeck"), unitRoot));
                // Assigned rather than added, so the deck carries the airstrip flag alone and is
                // not selectable itself. It is registered here at once, while its ship waits for
                // `add`.
                deck->Flags = TLUnit::UF_AIRSTRIP;
                manager->add(deck);
                ship->addSubUnit(deck.get());
            }
            return ship;
        }
        case Kind::GROUND:
        {
            TLUnitRef gun(new TLUnit(name, node, unitRoot));
            gun->IsGround = true;
            return gun;
        }
        }
        // Reached by no named kind, since each of them returns inside the switch.
        return TLUnitRef();
    }
    void loadTorpedo(TLAirUnit& plane)
    {
        const std::string torpedo = "group_test_torpedo";
        // The record is found by name through static calls, so a second torpedo plane reuses the
        // one already stored instead of initialising it again.
        if (TLUnitManager::getTemplateInfo(torpedo) == nullptr)
        {
            storeTemplate(torpedo, "torpedo");
            TLUnitManager::initBasicParamsForUnitFromFile(torpedo, std::string());
        }
        TLUnitTemplateInfo* record = TLUnitManager::getTemplateInfo(torpedo);
        // Set on each call, also for a record that was already there, so the plane counts as a
        // torpedo carrier whatever the record held before.
        record->IsTorpedo = true;
        record->IsBomb = false;
        // The list and the current choice must name the same template: one round of the torpedo is
        // available, and it is the one selected.
        plane.getAmmo()->availableBombs = {{torpedo, 1}};
        plane.getAmmo()->CurrentAvailableBomb = torpedo;
    }
    TLUnitTemplateInfo& info(const std::string& icon)
    {
        // A reference into the map: the first request for an icon inserts an empty pointer, and
        // filling it below stores the record. The record's address then stays the same as more
        // icons are added, which the units' plain pointers rely on.
        std::unique_ptr<TLUnitTemplateInfo>& made = mInfos[icon];
        if (!made)
        {
            made = std::make_unique<TLUnitTemplateInfo>();
            made->Icon = icon;
            made->SndSelect = SELECT_VOICE;
            made->SndSelCount = 0;
        }
        return *made;
    }

    int mMade = 0;
    std::map<std::string, std::unique_ptr<TLUnitTemplateInfo>> mInfos;
};

// The battle screen's groups panel and button templates, as the overlay
// script defines them.
inline const char* groupPanelScript()
{
    // The panel is a real container of 70 by 70 pixels, whereas the three buttons are templates,
    // which show nothing until an element is made from them.
    return "TL/GroupTest\n{\n    zorder 300\n"
           "    container Panel(TL/Main/GroupsPanel)\n    {\n        metrics_mode pixels\n"
           "        width 70\n        height 70\n    }\n}\n"
           "template element Button(TL/Main/GroupOneButton)\n{\n    metrics_mode pixels\n"
           "    width 64\n    height 32\n}\n"
           "template element Button(TL/Main/GroupShowHideIcon)\n{\n    metrics_mode pixels\n"
           "    left 6\n    top 6\n    width 64\n    height 32\n}\n"
           "template element Button(TL/Main/GroupShowShowIcon)\n{\n    metrics_mode pixels\n"
           "    left 6\n    top 6\n    width 64\n    height 32\n}\n";
}

// The overlays of the groups panel, parsed from `groupPanelScript` into a
// windowless engine.
class GroupOverlays
{
public:
    GroupOverlays()
    {
        std::string script = groupPanelScript();
        // The stream reads the string's own buffer and does not free it (the `false`), so `script`
        // has to live until parsing ends.
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream("GroupTest.overlay", script.data(), script.size(), false, true));
        Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
    }
    ~GroupOverlays()
    {
        // Runs before the members are destroyed, so the overlay manager still exists. Overlays go
        // first, then the elements made from templates, and last the templates themselves
        // (`true`).
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
    }
    GroupOverlays(const GroupOverlays&) = delete;
    GroupOverlays& operator=(const GroupOverlays&) = delete;

    static Ogre::OverlayContainer* panel()
    {
        // Gives null both when no such element is registered and when the element found is not a
        // container.
        OgreExt::GuiElement* found = OgreExt::GuiManager::getSingleton().findGuiElement(TLGroup::PANEL);
        return found != nullptr ? dynamic_cast<Ogre::OverlayContainer*>(found->getOverlayElement()) : nullptr;
    }

private:
    // Made in this order after the engine, destroyed before it.
    std::unique_ptr<Ogre::OverlaySystem> mOverlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> mGui = std::make_unique<OgreExt::GuiSystem>();
};

// GroupFixture with the panel's overlays.
class GroupButtonFixture : public GroupFixture
{
protected:
    // The manager must go here: `overlays` is destroyed before the base fixture's members, so a
    // manager left to the base would outlive the overlay engine.
    ~GroupButtonFixture() override { manager.reset(); }
    static Ogre::OverlayContainer* panel() { return GroupOverlays::panel(); }

    GroupOverlays overlays;
};
