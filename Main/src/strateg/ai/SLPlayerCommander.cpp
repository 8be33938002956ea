/*
 * Handles the post of general commander and lets its holder warn the user of hidden enemy
 * activity. The post is a tracked reference that appointGeneralCommander sets and
 * getGeneralCommander reads back as a person. The report asks the same getter, so an empty post
 * means no report. A report runs from a random draw to a zone picked by the strategist, then to
 * the message manager.
 */
#include "SLPlayer.h"

#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLMessageHandler.h"
#include "SLMessageManager.h"
#include "SLPerson.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"

#include <OgreExt/Math.h>

namespace
{
const std::uint8_t GENERAL_COMMANDER_RANK = 4;
const char* const ENEMY_ACTIVITY_MESSAGE = "IDS_MSG_OnEnemyActivity";
const char* const ENEMY_ACTIVITY_PICTURE = "FoundEnemy";
}

SLPerson* SLPlayer::getGeneralCommander() const
{
    return mGeneralCommander.getAs<SLPerson>();
}

void SLPlayer::appointGeneralCommander(SLPerson* person)
{
    // The old holder steps down before the new rank is given, so appointing the present commander
    // again still leaves him with rank 4. In the other order he would end with rank 0.
    if (SLPerson* previous = getGeneralCommander())
        previous->setRank(0);
    if (person != nullptr && person->getFormationId() != -1 && theSLFormationManager != nullptr)
        if (SLFormation* formation = theSLFormationManager->getFormation(person->getFormationId()))
            formation->removeCommander();
    mGeneralCommander.setTarget(person);
    if (person != nullptr)
        person->setRank(GENERAL_COMMANDER_RANK);
}

// Only a clever commander notices what nobody has seen; the one draw keeps
// every peer's stream in step, as it is made on the same minutes everywhere.
void SLPlayer::reportEnemyActivity(std::uint32_t minute)
{
    const SLPerson* commander = getGeneralCommander();
    if (SLLevelHost::get()->isMissionMode() || minute % ENEMY_REPORT_PERIOD != 0 || commander == nullptr)
        return;
    // An Intellect of 70 gives a chance of 0.7: a draw of 0.65 goes on, one of 0.7 stops here. The
    // draw comes before the zone search, so it is spent whether or not there is a zone to report.
    const float chance = static_cast<float>(commander->getRating("Intellect")) * 0.01f;
    if (!(OgreExt::Math::UnitRandom() < chance))
        return;
    const std::shared_ptr<SLZone> zone = mArmedForces->findEnemyActivityZone();
    if (!zone || theSLMessageManager == nullptr)
        return;
    const StringW name = zone->getName();
    theSLMessageManager->showModalMessage(
        theSLMessageManager->fillText(ENEMY_ACTIVITY_MESSAGE, name, StringW(), StringW(), StringW()),
        ENEMY_ACTIVITY_PICTURE);
    if (theSLStrategMap != nullptr)
        if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(zone->getId()))
            theSLMessageManager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, drawing->getCentre().x,
                                                             drawing->getCentre().z, -1, -1));
    theSLMessageManager->postMessage(ENEMY_ACTIVITY_MESSAGE, name, StringW());
}
