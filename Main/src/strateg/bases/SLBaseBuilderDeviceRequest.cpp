/*
 * Has the owner's main base send one device to this base for a building kind. The choice comes
 * from the main base's stock; when nothing there fits, a turret type the owner may build is put
 * into production and ordered as cargo instead. A call adds at most one cargo order, and the
 * caller is not told when it adds none.
 */
#include "SLBaseBuilder.h"

#include "AttributePath.h"
#include "CargoHold.h"
#include "CargoManager.h"
#include "ConfigValues.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"

#include <string>
#include <vector>

namespace
{
const char* const TURRETS = "Turrets";

// The weight of one piece of the device; 0 when the parameters give none.
float deviceWeight(const std::string& device)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    return params ? static_cast<float>(getFloatValue(params->findByPath(AttributePath(device + ".Weight")), 0.0))
                  : 0.0f;
}
}

void SLBaseBuilder::requestDevice(const std::string& buildingName)
{
    // A missing AI, owner or main base (id -1) each leaves `main` null, which ends the request.
    SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mBase->getPlayerId()) : nullptr;
    const std::int32_t mainId = owner != nullptr ? owner->getMainBaseId() : -1;
    SLBase* main = mainId != -1 && theSLBaseManager != nullptr ? theSLBaseManager->getBase(mainId) : nullptr;
    if (main == nullptr || main->getCargoManager().hasOrderWithIcon(mBase->getId(), buildingName))
        return;
    std::vector<std::string> devices;
    main->getBuilder().getAvailableDevices(buildingName, devices);
    if (devices.empty())
    {
        const std::string turret = findTurretForBuilding(buildingName);
        if (turret.empty())
            return;
        // "Turrets.Abc" gives "Abc", so production gets "Turrets.Abc.Abc", two pieces for one
        // shipped.
        const std::string name = turret.substr(turret.find('.') + 1);
        owner->getEconomist().addToProduction(turret + "." + name, 2, 0.0f);
        main->getCargoManager().addOrder(
            CargoOrder(mBase->getId(), mainId, TURRETS, name, deviceWeight(turret), 1), true, -1.0f);
        return;
    }
    // First in stock order, not the strongest.
    const std::string& device = devices.front();
    const std::string::size_type dot = device.find('.');
    const std::string kind = device.substr(0, dot);
    const std::string item = dot == std::string::npos ? std::string() : device.substr(dot + 1);
    main->getCargoManager().addOrder(CargoOrder(mBase->getId(), mainId, kind, item, deviceWeight(device), 1), true,
                                     -1.0f);
    // A count of 0 or 1 has one more made; from 2 on, none.
    if (main->getCargoStore(CargoHold::DRY)->getCount(kind, item) < 2)
        owner->getEconomist().addToProduction(device + "." + item, 1, 0.0f);
}
