/*
 * Turns a type name from a saved queue back into a new order of that type. A map from name to
 * creator function is filled once, on the first call of the accessor at the end, and create then
 * looks the name up and runs what it finds. The new order belongs to the caller and has no actor
 * until load or setActor gives it one.
 */
#include "SLFormationActionFactory.h"

#include "AttackBaseAction.h"
#include "AttackFormationAction.h"
#include "EscortFormationAction.h"
#include "FoundBaseAction.h"
#include "FuellingOnBaseAction.h"
#include "GoToBaseAction.h"
#include "GoToBattleAction.h"
#include "GoToPointAction.h"
#include "HardTrainingAction.h"
#include "HuntingAction.h"
#include "JoinToFormationAction.h"
#include "LoadCargoAction.h"
#include "PatrolAction.h"
#include "RestAction.h"
#include "ShootingTrainingAction.h"
#include "TheoryTrainingAction.h"
#include "UnloadCargoAction.h"
#include "UnloadTransportedUnitsAction.h"

namespace
{
// T needs a constructor that takes no arguments and must derive from SLFormationAction, because
// the pointer is converted to the base type on return.
template <class T>
std::unique_ptr<SLFormationAction> createDefaultAction()
{
    return std::make_unique<T>();
}

// A new order type needs its own entry here, since create returns null for a name that is not in
// the map. The name must equal the text that saved queues hold for the type.
void registerFormationActions(SLFormationActionFactory& factory)
{
    factory.registerType(FoundBaseAction::NAME, &createDefaultAction<FoundBaseAction>);
    factory.registerType(GoToBaseAction::NAME, &createDefaultAction<GoToBaseAction>);
    factory.registerType(AttackBaseAction::NAME, &createDefaultAction<AttackBaseAction>);
    factory.registerType(JoinToFormationAction::NAME, &createDefaultAction<JoinToFormationAction>);
    factory.registerType(AttackFormationAction::NAME, &createDefaultAction<AttackFormationAction>);
    factory.registerType(GoToBattleAction::NAME, &createDefaultAction<GoToBattleAction>);
    factory.registerType(UnloadCargoAction::NAME, &createDefaultAction<UnloadCargoAction>);
    factory.registerType(EscortFormationAction::NAME, &createDefaultAction<EscortFormationAction>);
    factory.registerType(PatrolAction::NAME, &createDefaultAction<PatrolAction>);
    factory.registerType(TheoryTrainingAction::NAME, &createDefaultAction<TheoryTrainingAction>);
    factory.registerType(ShootingTrainingAction::NAME, &createDefaultAction<ShootingTrainingAction>);
    factory.registerType(HardTrainingAction::NAME, &createDefaultAction<HardTrainingAction>);
    factory.registerType(RestAction::NAME, &createDefaultAction<RestAction>);
    factory.registerType(FuellingOnBaseAction::NAME, &createDefaultAction<FuellingOnBaseAction>);
    factory.registerType(GoToPointAction::NAME, &createDefaultAction<GoToPointAction>);
    // Older saves name the fleeing order's march this way.
    factory.registerType("RunningFromEnemyAction", &createDefaultAction<GoToPointAction>);
    factory.registerType(LoadCargoAction::NAME, &createDefaultAction<LoadCargoAction>);
    factory.registerType(UnloadTransportedUnitsAction::NAME, &createDefaultAction<UnloadTransportedUnitsAction>);
    factory.registerType(HuntingAction::NAME, &createDefaultAction<HuntingAction>);
}
}

bool SLFormationActionFactory::registerType(const std::string& name, Creator creator)
{
    // emplace leaves an existing entry alone, and its second value tells whether the name was new.
    return mCreators.emplace(name, std::move(creator)).second;
}

std::unique_ptr<SLFormationAction> SLFormationActionFactory::create(const std::string& name) const
{
    const auto found = mCreators.find(name);
    // Calling an empty std::function would throw, so a name registered without a creator is
    // treated like an unknown one.
    if (found == mCreators.end() || !found->second)
        return nullptr;
    return found->second();
}

SLFormationActionFactory& theSLFormationActionFactory()
{
    static SLFormationActionFactory factory;
    // The comma expression makes the registration part of a static's initialiser, so it runs on
    // the first call only and after the factory above has been constructed.
    static const bool registered = (registerFormationActions(factory), true);
    (void)registered;
    return factory;
}
