/*
 * Makes orders by kind name from a table of creator functions. Registration builds one sample of
 * each kind, which registers its order functions and supplies the name that becomes the key.
 * Creating an order then looks the name up and calls the stored creator, so registration has to
 * come first.
 */
#include "AIOrdersFactory.h"

#include "AIOBarrelRoll.h"
#include "AIODiveBombing.h"
#include "AIODiveBombingMoving.h"
#include "AIOExecuteCommands.h"
#include "AIOFallFuelOut.h"
#include "AIOGroupMove.h"
#include "AIOGuidedMissileAttack.h"
#include "AIOImmelman.h"
#include "AIOLandCarrier.h"
#include "AIOMissileAttack.h"
#include "AIOTorpedoing.h"
#include "AIOrder.h"
#include "AIWaterLanding.h"
#include "Log.h"

#include <memory>

AIOrdersFactory* theAIOrdersFactory = nullptr;

AIOrdersFactory::AIOrdersFactory()
{
    theAIOrdersFactory = this;
}

AIOrdersFactory::~AIOrdersFactory()
{
    // A factory made later may have taken the pointer over, and its entry must survive this one's
    // end.
    if (theAIOrdersFactory == this)
        theAIOrdersFactory = nullptr;
}

bool AIOrdersFactory::registerAll()
{
    // Saved games name the kinds; the order is the game's table.
    return registerKinds({
        &create<AIOExecuteCommands>,
        &create<AIOGroupMove>,
        &create<AIOLandCarrier>,
        &create<AIODiveBombing>,
        &create<AIODiveBombingMoving>,
        &create<AIOTorpedoing>,
        &create<AIOImmelman>,
        &create<AIOBarrelRoll>,
        &create<AIOFallFuelOut>,
        &create<AIOMissileAttack>,
        &create<AIOGuidedMissileAttack>,
        &create<AIWaterLanding>,
    });
}

bool AIOrdersFactory::registerKinds(const std::vector<Creator>& creators)
{
    // Stops at the first refusal; kinds registered before it stay in the table.
    for (Creator creator : creators)
        if (!registerOrder(creator))
            return false;
    return true;
}

bool AIOrdersFactory::registerOrder(Creator creator)
{
    // The sample lives only for this call; the table keeps the creator, not the object.
    const std::unique_ptr<AIOrder> sample(creator());
    if (!sample || !sample->registerStates())
        return false;
    const std::string& name = sample->getName();
    // A taken name keeps its first creator, and the list of names gets no duplicate.
    if (!mCreators.emplace(name, creator).second)
        return false;
    mKindNames.push_back(name);
    return true;
}

AIOrder* AIOrdersFactory::createOrder(const std::string& name) const
{
    const auto found = mCreators.find(name);
    if (found == mCreators.end())
    {
        logError("AIOrdersFactory::createOrder", "createOrder failed: " + name);
        return nullptr;
    }
    // Nothing here keeps the new order, so the caller has to take ownership.
    return found->second();
}
