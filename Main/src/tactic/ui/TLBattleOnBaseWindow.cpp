// The landing window of a battle for a base: both sides' people, why the
// soldiers cannot land yet, its two buttons, and the landing's sounds.

#include "TLBattleOnBase.h"

#include "ConfigValues.h"
#include "GuiTextLocalizer.h"
#include "SLMen.h"
#include "SLZone.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLBattlePlacerView.h"
#include "TLUIHost.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreColourValue.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

#include <cmath>
#include <string>

namespace
{
// Zero-based index into the seven enemy rows that computeWindow builds; experience comes last, so
// 6. A row added or moved there must move this number too.
constexpr int DEFENDERS_EXPERIENCE_ROW = 6;
// Counts into the four own rows in the same way: index 2 is the row of the landing party.
constexpr int LANDING_PARTY_ROW = 2;
const Ogre::ColourValue LANDING_HIGHLIGHT(1.0f, 1.0f, 0.0f, 1.0f);

// Without a localizer the key itself is shown, so the window still has readable rows.
StringW landingGuiText(const char* key)
{
    const GuiTextLocalizer* texts = getGuiTextLocalizer();
    return texts != nullptr ? texts->getText(key) : utf8ToUtf16(key);
}

// Differs from the two other text helpers: an empty text from the host is also replaced by the
// key.
StringW landingStrategicText(const char* key)
{
    const TLUnitHost* host = TLUnitHost::get();
    const StringW text = host != nullptr ? host->getStrategicText(key) : StringW();
    return text.empty() ? utf8ToUtf16(key) : text;
}

// Only a missing host brings up the key here; an empty text from the host is passed on as it is.
StringW landingTacticalText(const char* key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key);
}

StringW landingRow(const StringW& label, long long number) { return label + u" " + utf8ToUtf16(std::to_string(number)); }

// The cast cuts the fraction off instead of rounding: 0.129 becomes 12, not 13.
long long experiencePercent(float experience) { return static_cast<long long>(100.0f * experience); }

// The overlay manager is tested first, so with no overlays the GUI manager is not touched. Callers
// must expect null.
OgreExt::GuiElement* landingElement(const char* name)
{
    return Ogre::OverlayManager::getSingletonPtr() != nullptr
               ? OgreExt::GuiManager::getSingleton().findGuiElement(name)
               : nullptr;
}

void fillLandingList(const char* name, const std::vector<StringW>& rows, int highlighted)
{
    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(landingElement(name));
    // The cast yields null both for a missing element and for one of another type, so either
    // leaves the list alone.
    if (list == nullptr)
        return;
    // The list is rebuilt only when the number of rows differs, normally on the first fill. Later
    // refreshes replace captions in place.
    if (list->getItemCount() != static_cast<int>(rows.size()))
    {
        list->removeAll();
        for (const StringW& text : rows)
            list->addItem(text);
    }
    else
        // Row by row: the drawn rows take each caption at once.
        for (std::size_t i = 0; i < rows.size(); ++i)
            list->setItem(static_cast<int>(i), rows[i]);
    // Coloured last, because after a rebuild the row exists only now.
    list->setItemColour(highlighted, LANDING_HIGHLIGHT);
}

void enableLandingButton(const char* name, bool enabled)
{
    // Ogre throws when asked for an unknown element, so its presence is checked before it is
    // fetched.
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (overlays != nullptr && overlays->hasOverlayElement(name))
        overlays->getOverlayElement(name)->setEnabled(enabled);
}

float landingVolume(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return static_cast<float>(getFloatValue(host != nullptr ? host->getConfigValue(key) : AttributeRef(), 1.0));
}

std::string landingSoundName(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return getStringValue(host != nullptr ? host->getConfigValue(key) : AttributeRef(), std::string());
}
}

void TLBattleOnBase::listenToButtons(bool listen)
{
    for (const char* name : {SEND_BUTTON, RETURN_BUTTON})
        if (OgreExt::GuiElement* button = landingElement(name))
        {
            // Removing before adding keeps one registration per button however often this is
            // called with true; with false only the removal remains.
            button->removeActionListener(this);
            if (listen)
                button->addActionListener(this);
        }
}

void TLBattleOnBase::actionPerformed(OgreExt::ActionEvent* event)
{
    // An event that another listener has consumed is left alone, and so are commands other than
    // those of the two buttons.
    if (event == nullptr || event->isConsumed())
        return;
    const std::string& command = event->getActionCommand();
    const bool back = command == RETURN_BUTTON;
    if (!back && command != SEND_BUTTON)
        return;
    event->consume();
    // What the buttons do is this machine's alone: in network play it would
    // split the peers' battles.
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->hasNetClient())
        return;
    if (back)
        returnLandingParty();
    else
        sendLandingParty();
}

void TLBattleOnBase::refreshWindow()
{
    mWindow = computeWindow();
    showWindow();
}

// More than a calculation: it can take ready soldiers into the landing party, end a landing whose
// soldiers are gone, and start sounds. Calling it an extra time is therefore not free of effects.
TLBattleOnBase::WindowState TLBattleOnBase::computeWindow()
{
    WindowState window;
    static const SLMen nobody;
    const SLMen* defendersOrNull = getDefenders();
    const SLMen& defenders = defendersOrNull != nullptr ? *defendersOrNull : nobody;
    window.enemyRows = {landingRow(landingGuiText("Soldiers"), defenders.getKindCount(TLBattleOnBase::SOLDIERS)),
                        landingRow(landingGuiText("Seamen"), defenders.getKindCount(TLBattleOnBase::SEAMEN)),
                        landingRow(landingGuiText("Pilots"), defenders.getKindCount(TLBattleOnBase::PILOTS)),
                        landingRow(landingGuiText("Engineers"), defenders.getKindCount(TLBattleOnBase::ENGINEERS)),
                        landingRow(landingStrategicText("IDS_Total"), defenders.getTotal()),
                        landingRow(landingStrategicText("IDS_Population"), mZone ? mZone->getPopulation() : 0),
                        landingRow(landingStrategicText("Experience"), experiencePercent(defenders.getAverageExperience()))};

    TLUnitHost* host = TLUnitHost::get();
    const std::int32_t side = host != nullptr ? host->getMySidePlayerNum() : 0;
    float aboardExperience = 0.0f;
    float readyExperience = 0.0f;
    const TLUnitManager* units = theTLUnitManager;
    const std::int32_t aboard = units != nullptr ? units->countMen(TLBattleOnBase::SOLDIERS, side, aboardExperience, false) : 0;
    std::int32_t ready = units != nullptr ? units->countMen(TLBattleOnBase::SOLDIERS, side, readyExperience, true) : 0;
    // While a party is ashore, soldiers who become ready join it at once. This has to come before
    // the rows are built, so that the party's row is read after the gathering, and ready drops to
    // 0 so that nobody is offered for sending again.
    if (ready != 0 && mAshore)
    {
        gatherLandingParty();
        ready = 0;
    }
    window.myRows = {landingRow(landingGuiText("SoldiersOnBort"), aboard), landingRow(landingGuiText("SoldiersReadyToSend"), ready),
                     landingRow(landingGuiText("SoldiersDesant"), mLandingParty->getKindCount(TLBattleOnBase::SOLDIERS)),
                     landingRow(landingStrategicText("Experience"), experiencePercent(aboardExperience))};

    // The landing has failed once no soldier of the party is left. Clearing mAshore first makes
    // the message and the defeat sound come once, not at every refresh. As ready is 0 whenever
    // mAshore was set, sending stays disabled for the rest of this pass.
    if (mAshore && mLandingParty->getKindCount(TLBattleOnBase::SOLDIERS) == 0)
    {
        mAshore = false;
        if (host != nullptr)
            host->showText("IDS_MSG_DESANT_DESTROY", -1);
        playLandingSound(false);
        playResultSound(false);
    }
    const TLBattlePlacerView* placer = units != nullptr ? units->getBattlePlacer() : nullptr;
    // Units still held by the placer count as well as those alive in the battle: 2 alive and 3 in
    // the placer make 5, and any number but 0 bars the landing.
    const std::int32_t enemyUnits = (units != nullptr ? units->countAliveUnits(mBaseOwner, false) : 0)
                                    + (placer != nullptr ? placer->countPlayerUnits(mBaseOwner, true, true) : 0);
    window.canSend = enemyUnits == 0 && !mAshore && ready > 0 && !mSeized;
    window.reason = window.canSend ? landingTacticalText("IDS_LANDING_CAN_SEND") : cannotSendReason(enemyUnits, ready);
    // Returning asks only for soldiers in the party and a base not yet seized; enemy units do not
    // prevent it.
    window.canReturn = mLandingParty->getKindCount(TLBattleOnBase::SOLDIERS) > 0 && !mSeized;
    return window;
}

StringW TLBattleOnBase::cannotSendReason(std::int32_t enemyUnits, std::int32_t ready) const
{
    // The first matching reason wins: a seized base hides the enemy units, and these hide the
    // empty landing zone. While a party is ashore computeWindow passes 0 for ready, so the empty
    // zone is then the reason given.
    StringW reason = landingTacticalText("IDS_LANDING_CANNOT_SEND") + u" ";
    if (mSeized)
        return reason + landingTacticalText("IDS_LANDING_BASE_ALREADY_OUR");
    // The bracket closed after the number is not opened here, so the localized text has to open
    // it.
    if (enemyUnits != 0)
        return reason + landingTacticalText("IDS_LANDING_DEFENDER_HAVE_UNITS") + u" " +
               utf8ToUtf16(std::to_string(enemyUnits)) + u").";
    if (ready == 0)
        return reason + landingTacticalText("IDS_LANDING_NO_UNITS_IN_LANDING_ZONE");
    return reason;
}

// Reads nothing but mWindow, so computeWindow must have run before. Elements that are not loaded
// are skipped one by one.
void TLBattleOnBase::showWindow() const
{
    fillLandingList(ENEMY_LIST, mWindow.enemyRows, DEFENDERS_EXPERIENCE_ROW);
    fillLandingList(MY_LIST, mWindow.myRows, LANDING_PARTY_ROW);
    if (OgreExt::GuiElement* reason = landingElement(REASON_TEXT))
        reason->setCaptionW(mWindow.reason);
    enableLandingButton(SEND_BUTTON, mWindow.canSend);
    enableLandingButton(RETURN_BUTTON, mWindow.canReturn);
}

void TLBattleOnBase::stopSound()
{
    // A handle of -1 means that no sound is held. It is reset even without a host, which makes a
    // second call harmless.
    if (mSoundHandle == -1)
        return;
    if (TLUnitHost* host = TLUnitHost::get())
        host->stopSound(mSoundHandle);
    mSoundHandle = -1;
}

void TLBattleOnBase::playLandingSound(bool on)
{
    if (!on)
    {
        stopSound();
        return;
    }
    TLUnitHost* host = TLUnitHost::get();
    // A held handle blocks a new start, so repeated calls do not stack the sound. The handle of a
    // result sound blocks it too, until stopSound.
    if (mSoundHandle != -1 || host == nullptr)
        return;
    mSoundHandle = host->playSound(landingSoundName("Loader.Media.SoundFX.DesantSnd"), true, 0,
                                   landingVolume("Loader.Media.TacticLevelAttenuations.Misc.Desant"));
}

void TLBattleOnBase::playResultSound(bool victory)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    const int mine = TLUIHost::get().getMyNation();
    const bool attacking = host->getMySidePlayerNum() == mAttacker;
    // The sound follows the attacker's nation, whichever side the player is on. A defending player
    // of nation 2 gets nation 1, so a failed landing plays the entry
    // "Loader.Media.SoundFX.USA.DesDesant".
    const int nation = attacking ? mine : (mine == 1 ? 2 : 1);
    const std::string key = std::string("Loader.Media.SoundFX.") + (nation == 1 ? "USA." : "Japan.") +
                            (victory ? "VicDesant" : "DesDesant");
    // There is one handle for both kinds of sound; without this stop the running one would be
    // overwritten and could no longer be stopped.
    stopSound();
    mSoundHandle =
        host->playSound(landingSoundName(key), false, 0, landingVolume("Loader.Media.TacticLevelAttenuations.Misc.GameOver"));
}

bool TLBattleOnBase::offersLandingWindow(std::int32_t battleMode, const TLBattleOnBase* battle)
{
    // Mode 0 needs no battle object, so null is allowed there; mode 1 needs one that is in planner
    // mode.
    return battleMode == 0 || (battleMode == 1 && battle != nullptr && battle->isPlannerMode());
}

// Leaves sounds and button listeners as they are; closeWindow deals with those, but does not touch
// the landing zone.
void TLBattleOnBase::hideWindowAndZone()
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (Ogre::Overlay* overlay = overlays != nullptr ? overlays->getByName(OVERLAY) : nullptr)
        overlay->hide();
    if (TLArea* zone = theTLAreaManager != nullptr ? theTLAreaManager->getArea("LandingZone") : nullptr)
    {
        zone->setVisible(false);
        zone->setMinimapVisible(false);
    }
}

void TLBattleOnBase::closeWindow()
{
    stopSound();
    // Unregisters this object, so that the buttons do not keep a pointer to it after the window
    // has closed.
    listenToButtons(false);
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (Ogre::Overlay* overlay = overlays != nullptr ? overlays->getByName(OVERLAY) : nullptr)
        overlay->hide();
}
