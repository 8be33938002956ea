#pragma once

#include "TLUIElement.h"
#include "TLUnitInterfaceView.h"

#include <map>
#include <string>

// The battle screen's interface elements by name, for one activation of the
// tactical level: the level makes the registry and its elements, initialises
// them from "res://ui.xml", updates them once per rendered frame and deletes
// the registry when the battle ends.  Everything else finds an element by its
// name.  At most one exists; it is also what the units read of the interface
// (TLUnitInterfaceView) while it lives.  Main thread only.
class TLUserInterface : public TLUnitInterfaceView
{
public:
    static constexpr const char* CONFIG_FILE = "res://ui.xml";

    TLUserInterface();
    // Releases every element; those held nowhere else are deleted.
    ~TLUserInterface() override;
    TLUserInterface(const TLUserInterface&) = delete;
    TLUserInterface& operator=(const TLUserInterface&) = delete;

    // A second element of the same name replaces the first.
    void addElement(const TLUIElementRef& element);
    // The null reference when no element has the name; never adds an entry.
    const TLUIElementRef& getElement(const std::string& name) const;
    // The element of that name as the class its name belongs to; null, and
    // logged, when the element there is of another class.
    template <class T>
    T* getElementAs(const std::string& name) const
    {
        TLUIElement* element = getElement(name).get();
        T* typed = dynamic_cast<T*>(element);
        if (element != nullptr && typed == nullptr)
            logWrongClass(name);
        return typed;
    }
    std::size_t getElementCount() const { return mElements.size(); }

    // Reads the configuration and hands its root to every element in name
    // order; throws the engine's exception (code 8) when it cannot be read.
    void init();
    // Every element in name order (byte-wise: "ActionPanel" first, the unit
    // bars last, "UnitBar-1" before "UnitBar0").
    void update();

    // TLUnitInterfaceView
    ActionPanel getActionPanel() const override;
    TLUnit* getUnitBarUnit(int player) const override;
    void onAirstripGroupChanged(TLGroup& group) const override;

private:
    static void logWrongClass(const std::string& name);

    std::map<std::string, TLUIElementRef> mElements;
};

// The one registry; null while the tactical level is not active.
extern TLUserInterface* theTLUserInterface;
