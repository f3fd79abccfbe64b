// The GUI suites' QApplication: made once, before the first test, on the display the suite
// runs on, with the program's own settings (fixed pixels) and the fonts of tests/app/fonts.conf.
// Listing the tests needs no display.
#include "app/QtEnvironment.h"
#include "tests/app/GuiHelpers.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class QtApplicationEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (!HasDisplay()) return; // the suites skip themselves
        PrepareQtEnvironment();
        // No suite, and no program a suite starts, reaches the maker's server: the news line
        // fails at once unless a suite points it at a server of its own.
        setenv("QUORREL_TICKER_ADDRESS", "", 1);
        // The same face for "Arial" on every machine, in the suites and the programs they start.
        setenv("FONTCONFIG_FILE", QUORREL_FONTS_CONF, 1);
        m_pApp = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_pApp.reset(); }

  private:
    int m_argc = 1;
    char m_name[16] = "quorrel-tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_pApp;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

// Qt's connection to the session bus keeps a buffer of libdbus that is never freed; it is not
// ours to free.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
