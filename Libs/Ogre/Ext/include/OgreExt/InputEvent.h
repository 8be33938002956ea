#pragma once

#include <cstdint>

namespace OgreExt
{
class EventElement;

// Base of every event the event processor and the controls send.  Events live
// only while they are being delivered: a sender may build one on the stack or
// delete it right after processing, so listeners keep no pointer to it.
//
// The modifier word: shift 1, ctrl 2, meta 4, alt 8, mouse buttons 16, 32, 64,
// 128; the upper bits are free for senders to mark their own kinds of event.
class InputEvent
{
public:
    enum Modifier
    {
        SHIFT_MASK = 1,
        CTRL_MASK = 2,
        META_MASK = 4,
        ALT_MASK = 8,
        BUTTON0_MASK = 16,
        BUTTON1_MASK = 32,
        BUTTON2_MASK = 64,
        BUTTON3_MASK = 128
    };

    // `source` may be null (an event with no element behind it); `when` is the
    // layer clock's milliseconds.
    InputEvent(EventElement* source, int id, std::uint32_t when, int modifiers)
        : mSource(source), mId(id), mWhen(when), mModifiers(modifiers)
    {
    }
    virtual ~InputEvent() = default;

    EventElement* getSource() const { return mSource; }
    int getID() const { return mId; }
    std::uint32_t getWhen() const { return mWhen; }
    int getModifiers() const { return mModifiers; }
    bool isShiftDown() const { return (mModifiers & SHIFT_MASK) != 0; }
    bool isControlDown() const { return (mModifiers & CTRL_MASK) != 0; }
    bool isMetaDown() const { return (mModifiers & META_MASK) != 0; }
    bool isAltDown() const { return (mModifiers & ALT_MASK) != 0; }

    // A consumed event is not handed on to the global listeners.
    void consume() { mConsumed = true; }
    bool isConsumed() const { return mConsumed; }

private:
    EventElement* mSource;
    int mId;
    std::uint32_t mWhen;
    int mModifiers;
    bool mConsumed = false;
};
}
