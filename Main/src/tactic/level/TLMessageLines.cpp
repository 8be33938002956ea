/*
 * Keeps the short list of message lines on screen and the longer message log, and writes both into
 * overlay elements. A message may come from any thread: the lists change under one mutex, but
 * elements are touched at once only on the main thread. Elsewhere pending flags are set, and the
 * next `update` that gets the lock does the work. The private helpers expect the caller to hold
 * that mutex, which is not recursive, so they must not call the public methods.
 */
#include "TLMessageLines.h"

#include "OverlayAccess.h"

#include "OgreExt/WideText.h"

#include <OgreOverlayElement.h>

#include <algorithm>
#include <iterator>

namespace
{
// Slots the game's scripts use as markers; nothing of theirs is shown.
bool isHiddenId(int lineId)
{
    return lineId == 35 || lineId == 36;
}

void setCaption(const std::string& name, const StringW& text)
{
    if (Ogre::OverlayElement* element = findOverlayElement(name))
        element->setCaption(OgreExt::WideText::toDisplay(text));
}

// Full colour while more than half the life is left, then towards white.
Ogre::ColourValue fadedColour(const TLMessage& message)
{
    // A countdown of 25 gives 0.25 alive and 0.5 white: a channel of 0.2 rises to 0.5 while one of
    // 0.8 stays. At 0 the line is fully white.
    const float alive = static_cast<float>(message.countdown) * 0.01f;
    const float white = alive > 0.5f ? 0.0f : 1.0f - 2.0f * alive;
    const Ogre::ColourValue& c = message.colour;
    return Ogre::ColourValue(std::max(c.r, white), std::max(c.g, white), std::max(c.b, white), 1.0f);
}
}

// The constructing thread is taken as the main one, so the object must be built on the thread that
// owns the overlays.
TLMessageLines::TLMessageLines() : mMainThread(std::this_thread::get_id())
{
}

void TLMessageLines::addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour)
{
    if (isHiddenId(lineId))
        return;
    std::lock_guard<std::mutex> lock(mMessageLock);
    TLMessage message;
    // An empty text can blank a line by its id. It gets almost no life, enters no log record and
    // does not restart the countdown below.
    message.countdown = text.empty() ? 1 : LINE_LIFE;
    message.lineId = lineId;
    message.text = text;
    message.colour = colour;

    bool replaced = false;
    // Must come before the log step, which needs to know whether a line was replaced.
    placeLine(message, lineId, replaced);
    if (!text.empty())
        placeLogRecord(message, lineId, replaced);
    mMessagesDirty = true;
    const bool logTextDue = mMessageQueue.size() > LOG_REBUILD_LIMIT || mMessageLogShown;
    if (onMainThread())
    {
        if (logTextDue)
            rebuildLogText();
        refreshTexts();
    }
    else
    {
        // Keeps a rebuild that an earlier message asked for, even if this one needs none.
        mLogTextPending = mLogTextPending || logTextDue;
        mTextsPending = true;
    }
    // One countdown serves all lines, and each message with text restarts it. The oldest line
    // therefore leaves by time only after a quiet spell; otherwise it goes when LINE_COUNT is
    // exceeded.
    if (!text.empty())
        mMessageLineCountdown = LINE_LIFE;
}

void TLMessageLines::placeLine(const TLMessage& message, int lineId, bool& replaced)
{
    // The id -1 marks a line without identity, so such lines are added and never replace each
    // other.
    if (lineId != -1)
    {
        auto same = std::find_if(mMessageLog.begin(), mMessageLog.end(),
                                 [lineId](const TLMessage& m) { return m.lineId == lineId; });
        if (same != mMessageLog.end())
        {
            *same = message;
            replaced = true;
            return;
        }
    }
    mMessageLog.push_back(message);
}

// A replaced line replaces its log record too, but only among the records as
// recent as the lines on screen: an older one is history and stays.
void TLMessageLines::placeLogRecord(const TLMessage& message, int lineId, bool replaced)
{
    if (replaced)
    {
        // With 3 lines and 10 records only the last 3 records are searched. The minimum keeps
        // `prev` inside the queue when the log is the shorter list.
        const std::size_t back = std::min(mMessageLog.size(), mMessageQueue.size());
        auto from = std::prev(mMessageQueue.end(), static_cast<std::ptrdiff_t>(back));
        auto same = std::find_if(from, mMessageQueue.end(), [lineId](const TLMessage& m) { return m.lineId == lineId; });
        if (same != mMessageQueue.end())
        {
            *same = message;
            return;
        }
    }
    mMessageQueue.push_back(message);
}

void TLMessageLines::update(bool paused)
{
    // The frame does not wait for a thread that is adding a message. The pending flags stay set,
    // so the skipped work is done in a later update.
    std::unique_lock<std::mutex> lock(mMessageLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    if (mLogTextPending)
        rebuildLogText();
    if (mTextsPending)
        refreshTexts();
    // A pause stops the removal of lines, except while the placer is shown.
    if (!paused || mPlacerShown)
    {
        // Once the lines ran empty the countdown rests at -1 until a line
        // comes: a save holds no countdown the screen never counts.
        if (mMessageLineCountdown > 0)
            --mMessageLineCountdown;
        else if (mMessageLineCountdown == 0)
        {
            if (mMessageLog.empty())
                mMessageLineCountdown = -1;
            else
            {
                mMessageLog.pop_front();
                mMessageLineCountdown = LINE_LIFE;
            }
            refreshTexts();
        }
    }
    recolour();
}

void TLMessageLines::clear()
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    mMessageLog.clear();
    mMessageQueue.clear();
    mMessageLineCountdown = -1;
    refreshTexts();
    rebuildLogText();
}

void TLMessageLines::refreshTexts(bool age)
{
    mTextsPending = false;
    // The oldest lines go first, until one line is left for each element.
    while (mMessageLog.size() > static_cast<std::size_t>(LINE_COUNT))
        mMessageLog.pop_front();
    auto line = mMessageLog.begin();
    for (int i = 0; i < LINE_COUNT; ++i)
    {
        // Elements beyond the last line get empty text, which wipes captions of lines that have
        // gone.
        setCaption(mMessageLinePrefix + std::to_string(i), line != mMessageLog.end() ? line->text : StringW());
        if (line != mMessageLog.end())
            ++line;
    }
    recolour(age);
}

// A line ages only while its element shows it.
void TLMessageLines::recolour(bool age)
{
    unsigned index = 0;
    for (TLMessage& message : mMessageLog)
    {
        // The index advances even when an element is missing, so later lines keep their own
        // elements.
        Ogre::OverlayElement* element = findOverlayElement(mMessageLinePrefix + std::to_string(index++));
        if (element == nullptr)
            continue;
        element->setColour(fadedColour(message));
        // Stops at 0, where the colour is already white.
        if (age && message.countdown != 0)
            --message.countdown;
    }
}

void TLMessageLines::rebuildLogText()
{
    mMessagesDirty = false;
    mLogTextPending = false;
    while (mMessageQueue.size() > LOG_KEPT)
        mMessageQueue.pop_front();
    StringW text;
    // Walks backwards, so the newest message stands at the top.
    for (auto record = mMessageQueue.rbegin(); record != mMessageQueue.rend(); ++record)
        text += record->text + u"\n";
    setCaption(LOG_TEXT_ELEMENT, text);
}

void TLMessageLines::showMessageLog(bool show)
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    mMessageLogShown = show;
    // Catches up on messages whose rebuild was put off while the log was hidden and still short.
    if (show && mMessagesDirty)
        rebuildLogText();
    if (Ogre::OverlayElement* element = findOverlayElement(LOG_ELEMENT))
    {
        if (show)
            element->show();
        else
            element->hide();
    }
}

bool TLMessageLines::isMessageLogShown() const
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    return mMessageLogShown;
}

void TLMessageLines::setPlacerShown(bool shown)
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    mPlacerShown = shown;
}

void TLMessageLines::setLinePrefix(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    // Only stores the name: the captions move to the new elements at the next refresh.
    mMessageLinePrefix = prefix;
}

std::string TLMessageLines::getLinePrefix() const
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    return mMessageLinePrefix;
}

std::vector<TLMessage> TLMessageLines::getLines() const
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    // Copied under the lock, so the caller can go through the result without holding it.
    return std::vector<TLMessage>(mMessageLog.begin(), mMessageLog.end());
}

std::vector<TLMessage> TLMessageLines::getLog() const
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    return std::vector<TLMessage>(mMessageQueue.begin(), mMessageQueue.end());
}

void TLMessageLines::setLog(const std::vector<TLMessage>& log)
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    mMessageQueue.assign(log.begin(), log.end());
    // Off the main thread this stays set beside the pending flag, so opening the log rebuilds the
    // text even before the next update.
    mMessagesDirty = true;
    if (onMainThread())
        rebuildLogText();
    else
        mLogTextPending = true;
}

void TLMessageLines::setLines(const std::vector<TLMessage>& lines, int countdown)
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    mMessageLog.assign(lines.begin(), lines.end());
    // Restored with the lines, so the oldest one leaves when its saved countdown runs out, not
    // after a fresh full life.
    mMessageLineCountdown = countdown;
    // Shown as they were saved: the battle they come from aged them up to
    // the save and ages them next in its next update.
    if (onMainThread())
        refreshTexts(false);
    else
        mTextsPending = true;
}

int TLMessageLines::getLineCountdown() const
{
    std::lock_guard<std::mutex> lock(mMessageLock);
    return mMessageLineCountdown;
}
