#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class AINode;
class TLUnit;

// The battle's set-up as the battle planner gives it.  GameMode 0: the local
// player's side attacks, 1: it defends.  Time is the battle's limit in
// minutes (0: none), StrTime the same as the player reads it.
struct GameDescriptor
{
    std::int32_t GameMode = 0;
    std::int32_t GameTask = 0;
    std::int32_t Time = 0;
    StringW StrTime;
    std::int32_t ExperiencePlayer = 2;
    std::int32_t ExperienceAI = 2;
    std::int32_t PlayerCountry = 1;

    // Bound to the object of a saved battle as the placer's other values are
    // (defined with the placer's saved state).
    void serialize(const ObjectAttributeRef& object, bool loading);
};

// What the computer players' control asks of the battle placer: the units
// it still holds for a player, its limits, and a call for reinforcements.
// The unit manager holds none until a placer registers; without one every
// side has nothing waiting.
class TLBattlePlacerView
{
public:
    virtual ~TLBattlePlacerView() = default;
    // Waiting aircraft and/or ships of the player.
    virtual std::int32_t countPlayerUnits(std::int32_t player, bool aircraft, bool ships) const = 0;
    virtual void createReinforcementUnits(std::int32_t player) = 0;
    virtual std::int32_t getMaxPlanesInPlacer() const = 0;
    virtual std::int32_t getMaxShipsInPlacer() const = 0;
    // The experience level (0 Recruit to 4 Elite) the battle planner gave
    // the player's side or the computer's side.
    virtual int getPlannerExperience(bool playerSide) const
    {
        const GameDescriptor& descriptor = getGameDescriptor();
        return playerSide ? descriptor.ExperiencePlayer : descriptor.ExperienceAI;
    }
    virtual const GameDescriptor& getGameDescriptor() const
    {
        static const GameDescriptor plain;
        return plain;
    }
    std::int32_t getGameMode() const { return getGameDescriptor().GameMode; }
    // The starting forces of a handed-over battle, as the AI reads them: a
    // player's whole tree first, each formation record, then each unit
    // record to be created later, or each unit created at once.
    virtual void logStartingTree(const ObjectAttributeRef& tree) = 0;
    virtual void parsePlayerStartingTree(const ObjectAttributeRef& tree, std::int32_t depth) = 0;
    virtual void loadFormationTemplates(std::int32_t player, const ObjectAttributeRef& record) = 0;
    virtual void registerUnit(const AttributeRef& record, std::uint8_t player, AINode* node) = 0;
    virtual void registerUnit(TLUnit* unit, const AttributeRef& record) = 0;
    virtual bool isCreatingReinforcements() const = 0;
    // The planner's time limit has run out.
    virtual bool isTimeOff() const { return false; }

    // Deploying: what the orders, the movement menu and the minimap ask of
    // the placer.  Without a placer nothing moves and the callers keep to
    // what they do outside deployment.
    // The middle of the units' positions; zero for none.
    static Ogre::Vector3 getUnitsCentre(const std::vector<TLUnit*>& units);
    // Shifts the whole group by target minus its centre when every unit stays
    // inside the player's deployment areas; otherwise moves none, false.
    virtual bool moveUnitsInZone(std::int32_t player, const std::vector<TLUnit*>& units, const Ogre::Vector3& target,
                                 std::int32_t mode)
    {
        (void)player;
        (void)units;
        (void)target;
        (void)mode;
        return false;
    }
    // False when the move was refused and undone.
    virtual bool moveUnitTo(TLUnit* unit, const Ogre::Vector3& position, std::int32_t mode)
    {
        (void)unit;
        (void)position;
        (void)mode;
        return false;
    }
    // The areas list shows the area as chosen.
    virtual void selectAreaInList(const std::string& name) { (void)name; }
};
