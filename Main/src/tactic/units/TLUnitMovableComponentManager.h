#pragma once

#include "ObjectAttribute.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class TLUnitMovableComponent;

// The unit's sets of movable parts by name.  A set moves its state towards
// its target each logic step and every part follows.  A set lives while it
// has parts.  Main thread only.
class TLUnitMovableComponentManager
{
public:
    class ComponentSet
    {
    public:
        virtual ~ComponentSet() = default;
        virtual bool bind(const ObjectAttributeRef& node, bool loading);
        virtual bool save(const ObjectAttributeRef& node);
        virtual bool load(const ObjectAttributeRef& node);

        bool add(TLUnitMovableComponent* part);
        bool remove(TLUnitMovableComponent* part);
        TLUnitMovableComponent* findComponent(const std::string& name) const;
        void update();

        float mTargetState = 0.0f;
        float mCurrentState = 0.0f;
        float mSpeed = 1.0f;
        float mFullTime = 0.0f;
        bool mChanged = false;
        std::vector<TLUnitMovableComponent*> mParts;

    private:
        friend class TLUnitMovableComponentManager;
        // Whether the manager lists the set among those still moving.
        bool mListedRestless = false;
    };

    // The sets an aircraft's step moves in every step, reached through
    // `setTargetState (FlightSet, ...)` without a search by name.
    enum class FlightSet
    {
        AILERONS,
        RUDDERS,
        ELEVATORS,
        BAYS,
        WHEELS,
        COUNT
    };
    // The set's name: "ailerons", "rudders", "elevators", "bays", "wheels".
    static const std::string& nameOf(FlightSet set);

    TLUnitMovableComponentManager() = default;
    virtual ~TLUnitMovableComponentManager();
    TLUnitMovableComponentManager(const TLUnitMovableComponentManager&) = delete;
    TLUnitMovableComponentManager& operator=(const TLUnitMovableComponentManager&) = delete;
    virtual bool save(const ObjectAttributeRef& node);
    virtual bool load(const ObjectAttributeRef& node);

    bool hasComponentSet(const std::string& name) const { return getComponentSet(name) != nullptr; }
    // The flight set, or null when the unit lacks it; no search by name.
    ComponentSet* getFlightSet(FlightSet set) const
    {
        const auto index = static_cast<std::size_t>(set);
        return index < mFlightSets.size() ? mFlightSets[index] : nullptr;
    }
    ComponentSet* getComponentSet(const std::string& name) const;
    bool setTargetState(const std::string& name, float state);
    // The same as for the set's name.
    bool setTargetState(FlightSet set, float state);
    bool setCurrentState(const std::string& name, float state);
    float getCurrentState(const std::string& name) const;
    void addComponent(const std::string& setName, TLUnitMovableComponent* part);
    bool removeComponent(const std::string& setName, TLUnitMovableComponent* part);
    void update();

private:
    using NamedSet = std::pair<std::string, ComponentSet*>;
    // The first set not named before `name`.
    std::vector<NamedSet>::iterator lowerBound(const std::string& name);
    std::vector<NamedSet>::const_iterator lowerBound(const std::string& name) const;
    // Finds the flight sets again after a set came or went.
    void findFlightSets();
    bool setTarget(ComponentSet* set, float state);
    void markRestless(ComponentSet* set);
    bool isRestless(const ComponentSet& set) const;

    // Sorted by name, the order the sets are stepped and saved in.  Looked
    // up by name in every flight step: an array keeps a unit's few sets on
    // neighbouring cache lines where a map scatters them.
    std::vector<NamedSet> mSets;
    // The sets not yet at rest at their target, the only ones the step
    // moves: a large battle would otherwise walk every set of every unit
    // while most of them rest.  Sets move parts of their own, so the order
    // they are stepped in changes nothing.
    std::vector<ComponentSet*> mRestlessSets;
    // The flight sets by `FlightSet`, null for those the unit lacks.
    std::array<ComponentSet*, static_cast<std::size_t>(FlightSet::COUNT)> mFlightSets{};
};
