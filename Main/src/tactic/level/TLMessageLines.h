#pragma once

#include "TextConvert.h"

#include <OgreColourValue.h>

#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One line of the battle's message lines or of its message log.
struct TLMessage
{
    int countdown = 0;   // display updates left; the line fades to white in its last 50
    int lineId = -1;     // -1: a plain line; any other id names a slot
    StringW text;
    Ogre::ColourValue colour;
};

// The coloured message lines at the top of the battle screen ("TL/Main/Message0"
// to "…4", newest last) and the scrollable message log ("TL/Main/MessageLog"),
// through which every tactical part reports to the player.  Records may be
// added from any thread (the network client delivers chat on its own); the
// overlay elements belong to the engine's main thread, so an addition from
// another thread only queues the records, and the next per-frame update on the
// main thread brings the screen up to date.  Elements that do not exist are
// left out quietly.
class TLMessageLines
{
public:
    static constexpr int LINE_COUNT = 5;
    static constexpr int LINE_LIFE = 100;        // updates from a line's addition to its fading out
    static constexpr std::size_t LOG_KEPT = 100;
    static constexpr std::size_t LOG_REBUILD_LIMIT = 500;
    static constexpr const char* LOG_ELEMENT = "TL/Main/MessageLog";
    static constexpr const char* LOG_TEXT_ELEMENT = "TL/Main/MessageLog/Text";

    // The thread that makes the lines is the one that owns the overlays.
    TLMessageLines();

    // Ids 35 and 36 are never shown.  An empty text blanks its slot's line at
    // once and leaves the log and the line countdown alone.
    void addMessage(const StringW& text, int lineId, const Ogre::ColourValue& colour);
    // Once per rendered frame, main thread.  Skips the frame when another
    // thread is adding a line.  Lines age while not paused, and also in pause
    // while the battle placer is shown.
    void update(bool paused);
    void showMessageLog(bool show);
    // Main thread: empties the lines, the log and their texts on the screen,
    // so a new battle shows nothing of the last one.
    void clear();
    bool isMessageLogShown() const;
    // The battle placer reports whether its panels are shown.
    void setPlacerShown(bool shown);

    // Element names of the lines are this prefix and the line's index.
    void setLinePrefix(const std::string& prefix);
    std::string getLinePrefix() const;

    // Copies, oldest first.
    std::vector<TLMessage> getLines() const;
    std::vector<TLMessage> getLog() const;
    // A loaded battle's log in place of the present one, oldest first.
    void setLog(const std::vector<TLMessage>& log);
    // A loaded battle's lines on the screen, oldest first, and the updates
    // until the oldest is dropped, shown without aging them.
    void setLines(const std::vector<TLMessage>& lines, int countdown);
    // Updates until the oldest line is dropped; -1 once the lines ran empty.
    int getLineCountdown() const;

private:
    bool onMainThread() const { return std::this_thread::get_id() == mMainThread; }
    void placeLine(const TLMessage& message, int lineId, bool& replaced);
    void placeLogRecord(const TLMessage& message, int lineId, bool replaced);
    void refreshTexts(bool age = true);
    void recolour(bool age = true);
    void rebuildLogText();

    const std::thread::id mMainThread;
    mutable std::mutex mMessageLock;   // guards every member below
    std::list<TLMessage> mMessageLog;     // the lines, newest last
    std::list<TLMessage> mMessageQueue;   // the log, newest last
    int mMessageLineCountdown = -1;
    bool mMessagesDirty = false;     // the log text lags behind the log
    bool mMessageLogShown = false;
    bool mPlacerShown = false;
    bool mTextsPending = false;      // lines added off the main thread await their refresh
    bool mLogTextPending = false;    // likewise for the log text
    std::string mMessageLinePrefix = "TL/Main/Message";
};
