#pragma once

#include "TLBattlePlacerView.h"

// A placer for tests that look at its counts and limits only: it keeps no
// starting forces.
class FakePlacerView : public TLBattlePlacerView
{
public:
    void logStartingTree(const ObjectAttributeRef&) override {}
    void parsePlayerStartingTree(const ObjectAttributeRef&, std::int32_t) override {}
    void loadFormationTemplates(std::int32_t, const ObjectAttributeRef&) override {}
    void registerUnit(const AttributeRef&, std::uint8_t, AINode*) override {}
    void registerUnit(TLUnit*, const AttributeRef&) override {}
    bool isCreatingReinforcements() const override { return false; }
};
