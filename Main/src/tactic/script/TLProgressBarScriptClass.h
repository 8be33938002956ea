#pragma once

#include "ProgressBar.h"
#include "TLScriptClass.h"

// Hands progress bars (the tactical level's own, through
// tl_get_progress_bar) to scripts.  A method called on a table that holds no
// live bar of this class does nothing and answers 0.
class TLProgressBarScriptClass : public TLScriptClass<TLProgressBarScriptClass, CProgressBar>
{
public:
    explicit TLProgressBarScriptClass(const ScriptContextRef& context);

private:
    void setDimensions(const LuaObject& self, int width, int height);
    void setPosition(const LuaObject& self, float x, float y);
    void updateProgress(const LuaObject& self, float value, bool add);
    void setVisible(const LuaObject& self, bool visible);
    void setCurrentMax(const LuaObject& self, float scale);
    float getCurrentMax(const LuaObject& self);
};
