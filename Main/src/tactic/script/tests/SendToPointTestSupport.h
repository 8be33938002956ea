/*
 * Lets tests read which orders a command decided on, without a unit carrying them out. Units made
 * by the fixture are real ships and aircraft whose order methods write a line of text into a list.
 * A test adds units, builds a command for a point or for a clicked unit, runs it and compares the
 * recorded lines. The hosts that the commands read are installed globally, so the fixture swaps
 * its own in and puts the former one back.
 */
#pragma once

#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "TLAirUnit.h"
#include "TLSendToPointCommand.h"
#include "TLShip.h"
#include "TLUnitInterfaceView.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"
#include "TLUnitTemplateInfo.h"
#include "WeaponsTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

// A unit of a real kind that writes down the orders it is given instead of
// carrying them out, so that a test reads what the command decided.
template <class Kind>
class OrderRecordingUnit : public Kind
{
public:
    using Kind::Kind;
    // Rounds to whole numbers so that expected texts need no decimals: (10.5, 0, -2.4) reads "11 0
    // -2", as lround takes halves away from zero.
    static std::string point(double x, double y, double z)
    {
        return std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)) + " " +
               std::to_string(std::lround(z));
    }
    // Any queue value but 0 adds " queued"; the last argument is not recorded, so a test cannot
    // see it.
    void moveTo(double x, double y, double z, std::int32_t queue, std::int32_t) override
    {
        calls.push_back("moveTo " + point(x, y, z) + (queue != 0 ? " queued" : ""));
    }
    void stop(std::int32_t a, std::int32_t b) override
    {
        calls.push_back("stop " + std::to_string(a) + " " + std::to_string(b));
    }
    void attackUnit(AIUnit* target, bool) override
    {
        calls.push_back("attackUnit " + (target != nullptr ? target->getName() : std::string("none")));
    }
    void attackPosition(const Ogre::Vector3& p, bool) override { calls.push_back("attackPosition " + point(p.x, p.y, p.z)); }
    std::vector<std::string> calls;
};
using OrderedShip = OrderRecordingUnit<TLShip>;
using OrderedPlane = OrderRecordingUnit<TLAirUnit>;

// What the orders read of the level, beside the weapons' host.
class SendTestHost : public WeaponsTestHost
{
public:
    // Only myPlayer has the side a test puts in nation; every other player is on side 0.
    std::int32_t getPlayerSide(std::int32_t player) const override { return player == myPlayer ? nation : 0; }
    std::int32_t nation = 1;
};

// The unit bar of a test: shows one unit for one player.
class FakeUnitBar : public TLUnitInterfaceView
{
public:
    ActionPanel getActionPanel() const override { return ActionPanel::PLAIN; }
    TLUnit* getUnitBarUnit(int player) const override { return player == barPlayer ? unit : nullptr; }
    int barPlayer = 0;
    TLUnit* unit = nullptr;
};

// A battle of hand-made ships and aircraft that record their orders.
class SendToPointFixture : public WeaponsFixture
{
protected:
    // The base fixture has already installed its own host, which is replaced here. Both aircraft
    // templates are of kind "air" and differ in their Icon. The random position is set to 0 so
    // that each test starts from the same point of the sequence.
    SendToPointFixture()
    {
        TLUnitHost::install(&orders);
        orders.parent = unitRoot;
        defineTemplate("stp_ship", "ship");
        defineTemplate("stp_fighter", "air").Icon = "Fighter";
        defineTemplate("stp_bomber", "air").Icon = "Bomber";
        OgreExt::Math::SetRandomPos(0);
    }
    // The weapons' host goes back in before the member `orders` is destroyed, because the base
    // destructor runs after that and must not meet a host that is gone.
    ~SendToPointFixture() override
    {
        TLUnitInterfaceView::install(nullptr);
        TLUnitHost::install(&weapons);
    }

    // Makes a unit, fills it in and only then adds it to the manager, which so never sees one
    // without template, flags or place. The local reference ends with this function; the manager's
    // hold keeps the returned unit alive.
    template <class Unit>
    Unit& addUnit(const std::string& name, const std::string& templateName, std::uint32_t kindFlag,
                  const Ogre::Vector3& at, std::int32_t player)
    {
        auto* unit = new Unit(name, makeObjectAttribute(templateName), unitRoot);
        const TLUnitRef ref(unit);
        unit->TemplateName = templateName;
        // Assigned, not combined: flags set by the constructor are dropped, so the kind is exactly
        // what the caller names.
        unit->Flags = kindFlag | TLUnit::UF_UPDATEABLE | TLUnit::UF_SELECTABLE;
        unit->PlayerID = player;
        unit->setTemplateParams(TLUnitManager::getTemplateInfo(templateName));
        unit->setPosition(at);
        manager->add(ref);
        return *unit;
    }
    OrderedShip& ship(const std::string& name, const Ogre::Vector3& at, std::int32_t player = 0, bool select = true)
    {
        OrderedShip& unit = addUnit<OrderedShip>(name, "stp_ship", TLUnit::UF_SHIP, at, player);
        // Selection goes by name through the manager, so it has to follow the adding of the unit.
        if (select)
            manager->selectUnitFromNet(player, name);
        return unit;
    }
    OrderedPlane& plane(const std::string& name, const Ogre::Vector3& at, bool bomber = false, std::int32_t player = 0)
    {
        OrderedPlane& unit =
            addUnit<OrderedPlane>(name, bomber ? "stp_bomber" : "stp_fighter", TLUnit::UF_IS_PLANE, at, player);
        manager->selectUnitFromNet(player, name);
        return unit;
    }
    // A command of player 0 to the world point.
    static TLSendToPointCommand toPoint(const Ogre::Vector3& point)
    {
        TLSendToPointCommand command;
        command.worldPoint = true;
        command.point = point;
        return command;
    }
    // A click on `unit`, seen by player 0.
    static TLSendToPointCommand onUnit(TLUnit& unit, bool own)
    {
        TLSendToPointCommand command;
        command.subjectUnit = &unit;
        (own ? command.ownUnit : command.otherUnit) = &unit;
        return command;
    }
    static std::string orderName(const TLUnit& unit)
    {
        // A unit without an orders queue gives an empty text, so a test can compare without a null
        // check.
        return unit.getOrdersQueue() != nullptr ? unit.getOrdersQueue()->getDescription() : std::string();
    }

    SendTestHost orders;
};
