#pragma once
// The support library: web site, instructions, feature request and bug report, loaded at run
// time. Without it the four calls do nothing.
#include "platform/Desktop.h"

class SupportLibrary
{
  public:
    void Forum() {}
    void HelpFile() {}
    void RequestAFeature() {}
    void BugReport(const char* origin, WindowId window)
    {
        (void)origin;
        (void)window;
    }
};
