#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// The aerodynamic polars of the battle: per profile id, rows of angle of
// attack (degrees), drag and lift coefficients, read once from the game
// parameters' "Polares" when the advanced flight model is made.  The model
// owns it for the battle.  Main thread only.
class TLDMTableManager
{
public:
    struct Row
    {
        float alpha = 0.0f;
        float cx = 0.0f;
        float cy = 0.0f;
    };
    // `which` of getCoef.
    enum Coefficient : std::int32_t
    {
        CF_LIFT = 1,
        CF_DRAG = 2,
    };

    // From the installed host's game parameters; false, logged, without
    // "Polares".
    bool initTables();
    bool initTables(const ObjectAttributeRef& gameParams);
    // The lift (CF_LIFT) or, for any other `which`, the drag coefficient at
    // `alpha` degrees, interpolated between the rows that bracket it; 0 out
    // of the table's range and for an unknown id, which is logged once.
    float getCoef(std::int32_t id, float alpha, std::int32_t which);
    // Null for an unknown id.
    const std::vector<Row>* getPolar(std::int32_t id) const;
    std::size_t getPolarCount() const { return mPolarsById.size(); }

private:
    void loadPolar(const ObjectAttributeRef& polar);

    std::map<std::int32_t, std::vector<Row>> mPolarsById;
    // Each lookup of a missing id would log twice per component and step.
    std::set<std::int32_t> mReportedMissingIds;
};
