#pragma once

#include <string>

// Told which button or command closed a dialog.
class DlgListener
{
public:
    virtual void dialogClosed(const std::string& command) = 0;
    virtual ~DlgListener() = default;
};
