/*
 * Holds a queue of production orders and pays for them from the economist's stock as game time
 * passes. An order usually starts as a copied template, is checked and placed by addOrder, and is
 * then worked by update, which lets it draw resources, books the spending, reports new units to
 * the owner and drops it once paid. Orders nearer the front draw first, so later ones share what
 * is left. The owner may change the queue while it is being told of units, and update allows for
 * that. save and load carry queue, step time and unit counts.
 */
#include "SLProduction.h"

#include "Log.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMessageHandler.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLProductionOrder.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const PRODUCTION_LOAD = "SLProduction::load";
const std::size_t RESERVED_ORDERS = 100;
// The share is computed with the hundredth as a 32-bit float, so a position
// exactly between two rounds down.
const float PRIORITY_SHARE = 0.0099999998f;
const float MAX_PRIORITY = 100.0f;

// The statistics row the spending on a kind of product goes to.
std::size_t spendingRow(const std::string& product)
{
    // Without a dot, find gives npos and substr keeps the whole text, so a bare "Ships" and
    // "Ships.X" both lead to row 2.
    const std::string kind = product.substr(0, product.find('.'));
    if (kind == "Ships")
        return 2;
    if (kind == "Airplanes")
        return 3;
    if (kind == "Ammos")
        return 5;
    return 4;
}

// Writes name and count in turn, each closed by a semicolon: 3 of A and 1 of B become "A;3;B;1;".
// loadProducedCounts splits at the same character.
std::string producedCountsText(const SLProduction::ProducedCounts& counts)
{
    std::string text;
    for (const auto& [name, count] : counts)
        text += name + ";" + formatInt(count) + ";";
    return text;
}
}

SLProduction::SLProduction(SLEconomist& owner) : mOwner(owner)
{
    mOrders.reserve(RESERVED_ORDERS);
}

// Defaulted here and not in the header, because destroying the unique_ptr elements needs the full
// SLProductionOrder type, which the header only declares.
SLProduction::~SLProduction() = default;

ObjectAttributeRef SLProduction::makeOrderTemplate(const std::string& kind, const std::string& productName)
{
    const AttributeRef source =
        SLLevelHost::get()->getConfigValue("StrategLevel.ProductionOrdersTemplates." + kind);
    if (!source || source->typeCode() != ATTR_OBJECT)
    {
        logWarning("SLProduction::makeOrderTemplate", "no production order template '" + kind + "'");
        // This node has no "Quantity", so addOrder refuses it unless the caller fills in the
        // fields first.
        return makeObjectAttribute(productName);
    }
    return ObjectAttributeRef(SLProductionOrder::copyTree(source, &productName));
}

bool SLProduction::addOrder(const ObjectAttributeRef& node)
{
    // The node is checked before an order is built from it, since the constructor divides by
    // "MinTime". The second check needs the built order: it catches amounts that went out of range
    // only once they were computed.
    std::string fault = SLProductionOrder::findNodeFault(node);
    auto order = fault.empty() ? std::make_unique<SLProductionOrder>(node) : nullptr;
    if (order)
        fault = order->findAmountsFault();
    if (!fault.empty())
    {
        logError("SLProduction::addOrder",
                 "the order of '" + (node ? node->getName() : std::string()) + "' is refused: " + fault);
        return false;
    }
    const float asked = getFloatAttribute(node, "Priority", 0.0f);
    // The clamp relies on findNodeFault having turned away a priority that is no finite number.
    // The clamped value goes back into the node, so the order is later saved with the priority it
    // was placed by.
    const float priority = std::clamp(asked, 0.0f, MAX_PRIORITY);
    if (priority != asked)
        writeChildValue<FloatAttribute>(node, "Priority", priority);
    // Worked in double: in float, 5 orders × 50 × the hundredth rounds up to
    // 2.5 and the middle of five would become place 3.
    const double place = static_cast<double>(mOrders.size()) * priority * PRIORITY_SHARE + 0.5;
    // With 10 orders, priority 30 gives about 3.5 and so index 3, priority 100 gives about 10.5
    // and so index 10, the end. An empty queue gives 0.5 and index 0.
    const std::size_t index = std::min(mOrders.size(), static_cast<std::size_t>(place));
    mOrders.insert(mOrders.begin() + static_cast<std::ptrdiff_t>(index), std::move(order));
    return true;
}

bool SLProduction::removeOrder(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mOrders.size())
        return false;
    // Erasing destroys the order, so a pointer to it from getOrder must not be used afterwards.
    mOrders.erase(mOrders.begin() + index);
    return true;
}

bool SLProduction::moveOrder(std::int32_t from, std::int32_t to)
{
    const auto inside = [this](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < mOrders.size();
    };
    if (!inside(from) || !inside(to))
        return false;
    // The slot is left null by the move and erased at once. From A B C D, moving 0 to 2 leaves B C
    // D and then gives B C A D; moving 0 to 3 puts A at the end.
    std::unique_ptr<SLProductionOrder> order = std::move(mOrders[static_cast<std::size_t>(from)]);
    mOrders.erase(mOrders.begin() + from);
    mOrders.insert(mOrders.begin() + to, std::move(order));
    return true;
}

void SLProduction::clearOrders()
{
    mOrders.clear();
}

std::int32_t SLProduction::countOrders(const std::string& productName) const
{
    // Counts queue entries, not units: one order for 50 pieces counts as 1.
    return static_cast<std::int32_t>(std::count_if(mOrders.begin(), mOrders.end(), [&productName](const auto& order) {
        return order->getProductName() == productName;
    }));
}

SLProductionOrder* SLProduction::getOrder(std::int64_t index) const
{
    // The queue keeps ownership. The pointer survives inserting and moving, since the vector holds
    // pointers, but not the order's removal or completion, clearOrders or a load.
    return index >= 0 && static_cast<std::uint64_t>(index) < mOrders.size()
               ? mOrders[static_cast<std::size_t>(index)].get()
               : nullptr;
}

std::int32_t SLProduction::getProducedQuantity(const std::string& productName) const
{
    const auto found = mProducedQuantity.find(productName);
    // Looked up with find, so asking about a product that was not made adds no entry to the map
    // and nothing to the saved text.
    return found == mProducedQuantity.end() ? 0 : found->second;
}

void SLProduction::addProducedQuantity(const std::string& productName, std::int32_t count)
{
    mProducedQuantity[productName] += count;
}

void SLProduction::update(double gameMinutes)
{
    // One elapsed time serves the whole queue. After a load without a usable time it is 180
    // minutes, which is one full share for each order.
    const double elapsed =
        std::isfinite(mLastUpdate) ? gameMinutes - mLastUpdate : SLProductionOrder::STEP_MINUTES;
    for (std::size_t index = 0; index < mOrders.size();)
    {
        SLProductionOrder& order = *mOrders[index];
        SLEconomicResources& stock = mOwner.getResources();
        // A copy taken before the draw, so that the order's spending can be told from the change
        // in the stock. The stock itself is a reference, and what this order draws is gone for the
        // next one: of 150 Money, two orders asking 100 each get 100 and 50.
        const SLEconomicResources before = stock;
        const bool finished = order.advance(elapsed, stock);
        // Booked before the report, because the owner's handler called there may remove the order
        // whose name is needed here.
        bookSpending(order.getProductName(), before.difference(stock));
        reportProduced(index, finished);
        // The owner's handler may have changed the queue under the order.
        if (index < mOrders.size() && mOrders[index].get() == &order)
        {
            if (finished)
                mOrders.erase(mOrders.begin() + static_cast<std::ptrdiff_t>(index));
            else
                ++index;
        }
    }
    mLastUpdate = gameMinutes;
}

void SLProduction::bookSpending(const std::string& product, const SLEconomicResources& drawn) const
{
    if (SLEconomicResources* row = mOwner.getMonthStatistics(1, spendingRow(product)))
        row->add(drawn);
}

void SLProduction::reportProduced(std::size_t index, bool finished)
{
    SLProductionOrder& order = *mOrders[index];
    // Taking the units also marks them as reported, so this must be called once per step and its
    // result kept.
    const std::int32_t units = order.takeProducedUnits();
    StringW text;
    if (units != 0)
    {
        // The total is raised before the owner is told, so a handler that reads it finds these
        // units included.
        mProducedQuantity[order.getProductName()] += units;
        text = mOwner.onProductionDone(order.getNode(), units, finished, order.importand);
    }
    const std::int32_t mainBase = mOwner.getPlayer().getMainBaseId();
    // A message needs a finished order marked importand, a text from the owner and a main base to
    // point to. A step that yields no units leaves the text empty and so stays silent.
    if (!finished || !order.importand || text.empty() || mainBase == -1 || theSLMessageManager == nullptr)
        return;
    const std::size_t row = spendingRow(order.getProductName());
    // Rows 2 and 3, ships and airplanes, lead to the base's formations; other products lead to its
    // store.
    const std::int32_t kind =
        row == 2 || row == 3 ? SLMessageHandler::KIND_BASE_FORMATIONS : SLMessageHandler::KIND_BASE_STORE;
    theSLMessageManager->showImportantMessages(text, SLMessageHandler(kind, 0.0f, 0.0f, mainBase, -1));
}

bool SLProduction::save(const ObjectAttributeRef& section) const
{
    if (!section)
        return false;
    // The old section goes first. Otherwise a queue that shrank from five orders to two would
    // leave Product2 to Product4 behind, and load would read them back.
    section->removeChild("Production");
    const ObjectAttributeRef production = getChildObject(section, "Production", true);
    // A time that is not a number is left out; load turns the missing value back into the same
    // state.
    if (std::isfinite(mLastUpdate))
        writeChildValue<FloatAttribute>(production, "LastUpdate", mLastUpdate);
    for (std::size_t index = 0; index < mOrders.size(); ++index)
        mOrders[index]->save(getChildObject(production, "Product" + std::to_string(index), true));
    writeChildValue<StringAttribute>(production, "ProducedQuantity", producedCountsText(mProducedQuantity));
    return true;
}

bool SLProduction::load(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef production =
        section ? objectChild(section, "Production", false, PRODUCTION_LOAD) : ObjectAttributeRef();
    if (!production)
        return false;
    mLastUpdate = readChildValue<FloatAttribute>(production, "LastUpdate", std::numeric_limits<double>::quiet_NaN(),
                                                 false, PRODUCTION_LOAD);
    if (!std::isfinite(mLastUpdate))
        logWarning(PRODUCTION_LOAD, "\"LastUpdate\" is missing or no number: the next step counts one normal step");
    mOrders.clear();
    for (std::size_t index = 0;; ++index)
    {
        const std::string name = "Product" + std::to_string(index);
        const ObjectAttributeRef saved = objectChild(production, name, false, PRODUCTION_LOAD);
        // The first missing number ends the queue, which is why save numbers the orders without
        // gaps. A dropped order leaves no hole, as the loop goes on to the next number.
        if (!saved)
            break;
        auto order = std::make_unique<SLProductionOrder>();
        const bool complete = order->load(saved);
        if (const std::string fault = findLoadedOrderFault(*order, complete); !fault.empty())
        {
            logWarning(PRODUCTION_LOAD, name + " ('" + order->getProductName() + "') is dropped: " + fault);
            continue;
        }
        mOrders.push_back(std::move(order));
    }
    loadProducedCounts(production);
    return true;
}

std::string SLProduction::findLoadedOrderFault(const SLProductionOrder& order, bool complete) const
{
    if (!complete)
        return "its order or its resource sets are missing";
    // The saved amounts are checked as well as the node, because a loaded order takes them from
    // the save and does not price itself again.
    if (std::string fault = SLProductionOrder::findNodeFault(order.getNode()); !fault.empty())
        return fault;
    if (std::string fault = order.findAmountsFault(); !fault.empty())
        return fault;
    if (!getAttributeByPath<ObjectAttribute>(mOwner.getModifications(), AttributePath(order.getProductName()), false))
        return "the player's modifications have no such product";
    return std::string();
}

void SLProduction::loadProducedCounts(const ObjectAttributeRef& production)
{
    mProducedQuantity.clear();
    const std::string text = readChildValue<StringAttribute>(production, "ProducedQuantity", std::string(), false,
                                                             PRODUCTION_LOAD);
    const std::vector<std::string> parts = splitList(text, ';');
    if (parts.size() % 2 != 0)
        logWarning(PRODUCTION_LOAD, "\"ProducedQuantity\" ends in a name without a count: '" + parts.back() + "'");
    // The bound k + 1 leaves out a last name that has no count.
    for (std::size_t k = 0; k + 1 < parts.size(); k += 2)
    {
        int count = 0;
        if (!parseIntExact(parts[k + 1], count) || count < 0)
        {
            logWarning(PRODUCTION_LOAD, "\"ProducedQuantity\" gives '" + parts[k] + "' the count '" + parts[k + 1]
                                            + "': not loaded");
            continue;
        }
        // Adding lets a name listed twice keep both counts: "A;2;A;3" loads as 5.
        mProducedQuantity[parts[k]] += count;
    }
}
