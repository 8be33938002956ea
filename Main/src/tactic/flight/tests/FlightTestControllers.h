#pragma once

#include "TLUnitController.h"

#include <string>
#include <vector>

// A controller that records what it is asked, in one journal that several
// of them share, so that a test sees the order of calls across controllers.
class JournalController : public TLUnitController
{
public:
    JournalController(const std::string& name, std::vector<std::string>& journal, int* destroyed = nullptr)
        : TLUnitController(name), mJournal(journal), mDestroyed(destroyed)
    {
    }
    ~JournalController() override
    {
        if (mDestroyed != nullptr)
            ++*mDestroyed;
    }
    void _notifyAdd(TLUnit*) override { mJournal.push_back(getName() + ".add"); }
    void _notifyRemove(TLUnit*) override { mJournal.push_back(getName() + ".remove"); }
    void update(TLUnit*, float) override { mJournal.push_back(getName() + ".update"); }
    bool save(const ObjectAttributeRef& node) const override
    {
        mJournal.push_back(getName() + ".save" + (node ? ":" + node->getName() : std::string()));
        return saveResult;
    }
    bool load(const ObjectAttributeRef& node) override
    {
        mJournal.push_back(getName() + ".load" + (node ? ":" + node->getName() : std::string()));
        return loadResult;
    }

    bool saveResult = true;
    bool loadResult = true;

private:
    std::vector<std::string>& mJournal;
    int* mDestroyed;
};
