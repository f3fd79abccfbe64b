// What the user is told when stop keys are taken: every taken key named once, in one sentence.
#include "platform/Desktop.h"

#include <gtest/gtest.h>

namespace {

class FixedWatch : public StopKeyWatch
{
  public:
    explicit FixedWatch(std::vector<std::string> taken) : m_taken(std::move(taken)) {}
    std::vector<std::string> TakenKeys() const override { return m_taken; }

  private:
    std::vector<std::string> m_taken;
};

TEST(StopKeyWatch, TakenTextNamesEveryTakenKey)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"Pause"}, "Pause is taken by another program; use Stop"},
        {{"Pause", "Ctrl+Alt+Q"}, "Pause and Ctrl+Alt+Q are taken by other programs; use Stop"},
        {{"A", "B", "C"}, "A, B and C are taken by other programs; use Stop"},
    };
    for (const auto& [taken, text] : cases)
        EXPECT_EQ(FixedWatch(taken).TakenText("use Stop"), text) << taken.size();
}

} // namespace
