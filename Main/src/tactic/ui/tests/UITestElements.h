#pragma once

#include "TLUIElement.h"

#include <string>
#include <vector>

// An element that records what the registry asks of it; `visits` and
// `configs` are shared by the elements of one test.
class RecordingElement : public TLUIElement
{
public:
    RecordingElement(const std::string& name, std::vector<std::string>* visits = nullptr, bool* deleted = nullptr,
                     std::vector<AttributeRef>* configs = nullptr)
        : TLUIElement(name), mVisits(visits), mDeleted(deleted), mConfigs(configs)
    {
    }
    ~RecordingElement() override
    {
        if (mDeleted != nullptr)
            *mDeleted = true;
    }
    void init(const AttributeRef& config) override
    {
        if (mConfigs != nullptr)
            mConfigs->push_back(config);
    }
    void update() override
    {
        if (mVisits != nullptr)
            mVisits->push_back(getName());
    }
    bool isShown() const override { return true; }

private:
    std::vector<std::string>* mVisits;
    bool* mDeleted;
    std::vector<AttributeRef>* mConfigs;
};
