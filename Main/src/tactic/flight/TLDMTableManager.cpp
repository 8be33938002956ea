/*
 * Turns the "Polares" of the game parameters into rows kept by id, and interpolates coefficients
 * from them. initTables has to run first; before it, every id is unknown and getCoef answers 0.
 * Rows stay in the order in which they are read and are not sorted, so a lookup finds its bracket
 * only where alpha rises from row to row.
 */
#include "TLDMTableManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "TLUnitHost.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr const char* POLAR_INIT = "TLDMTableManager::initTables";

// Row values are written as floats or integers.
float polarNumber(const ObjectAttributeRef& row, const char* key)
{
    const AttributeRef value = row->getChild(key);
    if (value && value->typeCode() == ATTR_INTEGER)
        return static_cast<float>(getIntValue(value, 0));
    return static_cast<float>(getFloatValue(value, 0.0));
}

// The polar's name is a number whose fraction is dropped ("3.7" is 3); false
// for a name that holds none or one no id can take.
bool polarIdOfName(const std::string& name, std::int32_t& id)
{
    const char* begin = name.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod leaves end at begin when it finds no number, but accepts text after one. The range is
    // tested before the cast, because converting a double that does not fit is undefined.
    if (end == begin || !std::isfinite(value) || std::fabs(value) >= std::numeric_limits<std::int32_t>::max())
        return false;
    id = static_cast<std::int32_t>(value);
    return true;
}
}

bool TLDMTableManager::initTables()
{
    const TLUnitHost* host = TLUnitHost::get();
    return initTables(host != nullptr ? host->getGameParams() : ObjectAttributeRef());
}

bool TLDMTableManager::initTables(const ObjectAttributeRef& gameParams)
{
    const ObjectAttributeRef polars = gameParams ? getChildObject(gameParams, "Polares", false) : ObjectAttributeRef();
    if (!polars)
    {
        logError(POLAR_INIT, "Planedynamic Polares not found in GameParams !");
        return false;
    }
    for (auto child = polars->childrenBegin(); child != polars->childrenEnd(); ++child)
        if (child->second && child->second->typeCode() == ATTR_OBJECT)
            loadPolar(ObjectAttributeRef(child->second));
    return true;
}

void TLDMTableManager::loadPolar(const ObjectAttributeRef& polar)
{
    std::int32_t id = 0;
    if (!polarIdOfName(polar->getName(), id))
    {
        logWarning(POLAR_INIT, "polar '" + polar->getName() + "' is not named by a number; it is left out");
        return;
    }
    std::vector<Row> rows;
    for (auto child = polar->childrenBegin(); child != polar->childrenEnd(); ++child)
        if (child->second && child->second->typeCode() == ATTR_OBJECT)
        {
            const ObjectAttributeRef row(child->second);
            rows.push_back(Row{polarNumber(row, "Alpha"), polarNumber(row, "Cx"), polarNumber(row, "Cy")});
        }
    // A later polar with the same id replaces the earlier one, as "3.7" does after "3". One
    // without rows is stored empty, so it is known but yields 0.
    mPolarsById[id] = std::move(rows);
}

const std::vector<TLDMTableManager::Row>* TLDMTableManager::getPolar(std::int32_t id) const
{
    const auto found = mPolarsById.find(id);
    return found != mPolarsById.end() ? &found->second : nullptr;
}

float TLDMTableManager::getCoef(std::int32_t id, float alpha, std::int32_t which)
{
    const std::vector<Row>* rows = getPolar(id);
    if (rows == nullptr)
    {
        if (mReportedMissingIds.insert(id).second)
            logWarning("TLDMTableManager::getCoef", "Polare ID " + std::to_string(id) + " not found.");
        return 0.0f;
    }
    for (std::size_t i = 0; i + 1 < rows->size(); ++i)
    {
        const Row& a = (*rows)[i];
        const Row& b = (*rows)[i + 1];
        // The upper end is excluded, so the last row's own angle gives 0. Two rows of equal alpha
        // never match, which keeps the divisor below from being zero.
        if (a.alpha <= alpha && alpha < b.alpha)
        {
            const float va = which == CF_LIFT ? a.cy : a.cx;
            const float vb = which == CF_LIFT ? b.cy : b.cx;
            // Between 0.2 at 0 degrees and 1.2 at 10, an alpha of 4 gives 0.2 + 1.0 * 0.4 = 0.6.
            return va - (va - vb) * (a.alpha - alpha) / (a.alpha - b.alpha);
        }
    }
    return 0.0f;
}
