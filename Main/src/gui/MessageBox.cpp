#include "MessageBox.h"

#include "DlgListener.h"
#include "Log.h"
#include "MsgBox.h"
#include "OverlayAccess.h"
#include "ScriptManager.h"
#include "SharedRef.h"
#include "SoundVolumeControl.h"
#include "TacticLevelAccess.h"

#include <OgreExt/CursorOverlay.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/KeyCode.h>
#include <OgreExt/KeyEvent.h>
#include <OgreExt/KeyListener.h>
#include <OgreOverlayContainer.h>

#include <algorithm>
#include <vector>

namespace
{
const char* const SHOW_PAUSED = "!show_paused!";

class MsgBoxListener;

// The short and the long box are two overlays and may be up together: each
// is answered on its own, and what the boxes changed is given back when the
// last one goes.
struct MessageBoxState
{
    bool cursorWasVisible = false;
    bool tacticPausedBefore = false;
    bool pausedByBox = false;
    float savedSoundVolume = 0.0f;
    // At most one per box overlay, the top one last.
    std::vector<SharedRef<MsgBoxListener>> boxes;
};
MessageBoxState gState;

// The keyboard answers the top box as its buttons say: Return or the keypad's
// Enter takes Yes (or OK), Escape takes No (or OK).  A box without buttons
// takes neither.  Heard only while a box is up, as a global listener, since a
// modal overlay gets no key focus of its own.
class MsgBoxKeys : public OgreExt::KeyListener
{
public:
    void keyPressed(OgreExt::KeyEvent* event) override;
};
MsgBoxKeys gKeys;

void listenToKeys(bool listen)
{
    OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr();
    if (processor == nullptr)
        return;
    if (listen)
        processor->addKeyListener(&gKeys);
    else
        processor->removeKeyListener(&gKeys);
}

// Takes the box out of the list; it is destroyed with the last reference.
SharedRef<MsgBoxListener> takeOut(const MsgBoxListener* listener)
{
    SharedRef<MsgBoxListener> taken;
    for (auto it = gState.boxes.begin(); it != gState.boxes.end(); ++it)
        if (it->get() == listener)
        {
            taken = *it;
            gState.boxes.erase(it);
            break;
        }
    return taken;
}

Ogre::OverlayContainer* cursorElement()
{
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    return cursor ? cursor->getCursorGui() : nullptr;
}

bool wantsPause(const std::string& actions)
{
    return actions.find(SHOW_PAUSED) != std::string::npos;
}

// What the boxes changed while they were up, given back when the last goes.
void restoreAfterBox()
{
    if (!gState.cursorWasVisible)
        if (Ogre::OverlayContainer* cursor = cursorElement())
            cursor->hide();
    TacticLevelAccess* tactic = getTacticLevelAccess();
    if (gState.pausedByBox && !gState.tacticPausedBefore && tactic && !tactic->isNetworkGame())
        tactic->sendSetPause(false);
    gState.pausedByBox = false;
    if (SoundVolumeControl* sound = getSoundVolumeControl())
        sound->setSoundVolume(gState.savedSoundVolume);
    listenToKeys(false);
}

std::vector<std::string> splitActions(const std::string& actions)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t bar = actions.find('|', start);
        const std::string item = actions.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // The pause marker is no button: as an item of its own it would shift every later pair.
        if (item != SHOW_PAUSED)
            items.push_back(item);
        if (bar == std::string::npos)
            return items;
        start = bar + 1;
    }
}

// Owns the box that is up and runs the code of the button that closed it.
class MsgBoxListener : public DlgListener
{
public:
    MsgBoxListener(const StringW& text, int type, const std::string& actions, const std::string& yesKey,
                   const std::string& noKey, bool centred, const std::string& pictureName,
                   const Ogre::ColourValue& colour)
        : mBox(new MsgBox(text, type, yesKey, noKey, centred, pictureName, colour)), mActions(actions)
    {
    }

    void show() { mBox->show(this, true); }

    void dialogClosed(const std::string& command) override
    {
        // The box and this listener go with the last reference: keep them for the call.
        const SharedRef<MsgBoxListener> self = takeOut(this);
        if (gState.boxes.empty())
            restoreAfterBox();
        runActionOf(command);
    }

    MsgBox& getBox() const { return *mBox; }

private:
    void runActionOf(std::string command) const
    {
        const std::vector<std::string> items = splitActions(mActions);
        if (items.size() < 2 || command.empty())
            return;
        const std::string big = "MsgBoxBig/";
        if (command == big + "OK" || command == big + "No" || command == big + "Yes")
            command = "MsgBox/" + command.substr(big.size());
        for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        {
            if (items[i] != command)
                continue;
            ScriptManager* scripts = ScriptManager::getSingletonPtr();
            if (!scripts)
                logWarning("MsgBoxListener::dialogClosed", "no script manager to run '" + items[i + 1] + "'");
            else
                scripts->getCurrentContext()->doString(items[i + 1]);
            return;
        }
    }

    SharedRef<MsgBox> mBox;
    std::string mActions;
};
}

void showMessageBox(const StringW& text, int type, const std::string& actions, const std::string& yesKey,
                    const std::string& noKey, bool centred, const std::string& pictureName,
                    const Ogre::ColourValue& colour)
{
    hideOverlayByName("SL/PopupMenu");
    // A box shown over another keeps what was in force before the first one:
    // the first box's silence, cursor and pause are not "the state before".
    const bool firstBox = gState.boxes.empty();
    SoundVolumeControl* sound = getSoundVolumeControl();
    if (firstBox && sound)
    {
        gState.savedSoundVolume = sound->getSoundVolume();
        sound->setSoundVolume(0.0f);
    }
    TacticLevelAccess* tactic = getTacticLevelAccess();
    if (firstBox)
        gState.tacticPausedBefore = tactic && tactic->isPaused();
    if (wantsPause(actions) && tactic && !tactic->isNetworkGame())
    {
        tactic->sendSetPause(true);
        gState.pausedByBox = true;
    }
    Ogre::OverlayContainer* cursor = cursorElement();
    if (firstBox)
        gState.cursorWasVisible = !cursor || cursor->isVisible();
    if (cursor && !cursor->isVisible())
        cursor->show();
    const SharedRef<MsgBoxListener> box(
        new MsgBoxListener(text, type, actions, yesKey, noKey, centred, pictureName, colour));
    // A box of the same size is replaced (its action is dropped); one that
    // lies under the other size is raised to the top.
    const std::string& name = box->getBox().getBoxName();
    const auto same = std::find_if(gState.boxes.begin(), gState.boxes.end(),
                                   [&name](const SharedRef<MsgBoxListener>& shown) {
                                       return shown->getBox().getBoxName() == name;
                                   });
    if (same != gState.boxes.end())
    {
        if (same->get() != gState.boxes.back().get())
            hideOverlayByName(name);
        gState.boxes.erase(same);
    }
    gState.boxes.push_back(box);
    box->show();
    listenToKeys(true);
}

namespace
{
// The button a key stands for on a box of that type; empty when none.
std::string buttonOfKey(int key, int type)
{
    const bool enter = key == OgreExt::KC_RETURN || key == OgreExt::KC_NUMPADENTER;
    if (!enter && key != OgreExt::KC_ESCAPE)
        return std::string();
    if (type == MsgBox::TYPE_OK)
        return "/OK";
    if (type == MsgBox::TYPE_YES_NO)
        return enter ? "/Yes" : "/No";
    return std::string();
}

void MsgBoxKeys::keyPressed(OgreExt::KeyEvent* event)
{
    if (event == nullptr || event->isConsumed() || gState.boxes.empty())
        return;
    MsgBox& box = gState.boxes.back()->getBox();
    const std::string button = buttonOfKey(event->getKey(), box.getType());
    if (button.empty())
        return;
    event->consume();
    const std::string command = box.getBoxName() + button;
    if (box.hasCloseButton(command))
        box.close(command);
}
}

void hideMessageBox()
{
    if (gState.boxes.empty())
    {
        hideOverlayByName(currentMsgBoxName());
        return;
    }
    const SharedRef<MsgBoxListener> top = takeOut(gState.boxes.back().get());
    // The layer gives the input back to the box below, if any.
    hideOverlayByName(top->getBox().getBoxName());
    if (gState.boxes.empty())
        restoreAfterBox();
}

void keepCursorAfterMessageBox()
{
    if (!gState.boxes.empty() && !gState.cursorWasVisible)
        gState.cursorWasVisible = true;
}

bool msgBoxShown()
{
    return !gState.boxes.empty();
}
