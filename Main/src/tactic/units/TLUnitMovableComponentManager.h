#pragma once

#include "ObjectAttribute.h"

#include <map>
#include <string>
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
    };

    TLUnitMovableComponentManager() = default;
    virtual ~TLUnitMovableComponentManager();
    TLUnitMovableComponentManager(const TLUnitMovableComponentManager&) = delete;
    TLUnitMovableComponentManager& operator=(const TLUnitMovableComponentManager&) = delete;
    virtual bool save(const ObjectAttributeRef& node);
    virtual bool load(const ObjectAttributeRef& node);

    bool hasComponentSet(const std::string& name) const { return mSets.count(name) != 0; }
    ComponentSet* getComponentSet(const std::string& name) const;
    bool setTargetState(const std::string& name, float state);
    bool setCurrentState(const std::string& name, float state);
    float getCurrentState(const std::string& name) const;
    void addComponent(const std::string& setName, TLUnitMovableComponent* part);
    bool removeComponent(const std::string& setName, TLUnitMovableComponent* part);
    void update();

private:
    std::map<std::string, ComponentSet*> mSets;
    // False while every set rests at its target: the step then leaves the
    // sets alone, which spares a large battle walking every unit's sets.
    bool mRestless = true;
};
