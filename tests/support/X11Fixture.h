#pragma once
// A fixture for the suites that need a display: an X11 desktop of their own, skipped when no
// display is set at all (a display that is set but unreachable fails).
#include "platform/x11/X11Desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class X11Fixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        std::string error;
        desktop = X11Desktop::Open(nullptr, error);
        ASSERT_TRUE(desktop) << error;
    }

    std::unique_ptr<X11Desktop> desktop;
};
