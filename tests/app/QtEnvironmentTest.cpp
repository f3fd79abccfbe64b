// What the program settles before Qt starts: scaling by whole factors only. A user's own scale
// settings stay when they keep the factor whole and go when they could make it fractional.
#include "app/QtEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets a variable for the length of a test (unset for nullopt) and puts the old value back.
class ScopedVariable
{
  public:
    ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        Set(value);
    }
    ~ScopedVariable() { Set(m_old); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(QtEnvironmentTest, UserScaleSettingsStayOnlyWhenTheFactorStaysWhole)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool kept;
    };
    const Case cases[] = {
        {"QT_SCALE_FACTOR", "2", true},
        {"QT_SCALE_FACTOR", " 3 ", true},
        {"QT_SCALE_FACTOR", "1.5", false},
        {"QT_SCALE_FACTOR", "0.5", false},
        {"QT_SCALE_FACTOR", "big", false},
        {"QT_SCREEN_SCALE_FACTORS", "2;1", true},
        {"QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1;", true},
        {"QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1.25", false},
        {"QT_SCREEN_SCALE_FACTORS", "1.75", false},
        // Whole or not, these decide the factor past the desktop's setting or the rounding.
        {"QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough", false},
        {"QT_SCALE_FACTOR_ROUNDING_POLICY", "Round", false},
        {"QT_USE_PHYSICAL_DPI", "1", false},
        // No scaling at all is a whole factor too.
        {"QT_ENABLE_HIGHDPI_SCALING", "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        ScopedVariable variable(c.name, std::string(c.value));
        PrepareQtEnvironment();
        EXPECT_EQ(Variable(c.name), c.kept ? std::optional<std::string>(c.value) : std::nullopt);
    }
}

} // namespace
