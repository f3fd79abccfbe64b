/*
 * Checks the ticker pieces against tables of cases. ParseTickerFile turns text made of five-line
 * records into TickerItems. ComposeTickerText picks the items that are due at a given time and
 * counter and joins their texts with " ... ". TickerScroll steps a string across a fixed width,
 * wrapping round. Record builds the five lines of one record, and Describe flattens parsed items
 * into one line each, so a whole parse result compares as a single string and each case's name
 * goes into the failure message.
 */
#include "appcore/TickerFile.h"
#include "appcore/TickerScroll.h"
#include "appcore/TickerText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

namespace {

// Month/day/year with a 24-hour time and a zero-padded minute, e.g. "1/2/2020 0:05", so the tests
// see how an AM or PM marker was applied.
std::string DescribeTime(const std::tm& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
    return text;
}

std::string Describe(const std::vector<TickerItem>& items)
{
    std::string out;
    for (const TickerItem& item : items) {
        // An item whose dates were not read prints "unread" in place of both times, but its
        // lifetime, tag and text still print.
        out +=
            item.m_bTimesRead ? DescribeTime(item.m_tmStart) + " - " + DescribeTime(item.m_tmEnd) : "unread";
        out +=
            " | " + std::to_string(item.m_nSeconds) + " | " + item.m_strTag + " | " + item.m_strText + "\n";
    }
    return out;
}

std::string Record(const std::string& start, const std::string& end, const std::string& seconds,
                   const std::string& tag, const std::string& text)
{
    // One record is its start, end, lifetime, tag and text, each on its own line ending in "\n".
    return start + "\n" + end + "\n" + seconds + "\n" + tag + "\n" + text + "\n";
}

TEST(TickerFileTest, ParseTickerFile)
{
    const std::string example =
        Record("12/24/2019 8:00 AM", "12/26/2019 11:59 PM", "60", "ALL", "the message text");
    // The record's "11:59 PM" end shows as 23:59 here.
    const std::string exampleRead = "12/24/2019 8:00 - 12/26/2019 23:59 | 60 | ALL | the message text\n";
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The cases fix these rules: a bad date line drops that record and every later one; an
    // incomplete trailing record is dropped; a lifetime is read like atoi but capped at INT_MAX;
    // text after a zero byte is ignored; empty lines and CR or CR LF endings do not change the
    // result.
    const Case cases[] = {
        {"example", example, exampleRead},
        {"PM and 24-hour times", Record("1/2/2020 10:30 PM", "1/2/2020 22:30", "5", "t", "x"),
         "1/2/2020 22:30 - 1/2/2020 22:30 | 5 | t | x\n"},
        {"12 PM is noon, 12 AM midnight", Record("1/2/2020 12:05 PM", "1/2/2020 12:05 AM", "5", "t", "x"),
         "1/2/2020 12:05 - 1/2/2020 0:05 | 5 | t | x\n"},
        {"12 without a marker is noon", Record("1/2/2020 12:00", "1/2/2020 12:59AM", "5", "t", "x"),
         "1/2/2020 12:00 - 1/2/2020 0:59 | 5 | t | x\n"},
        {"lower-case pm is not PM", Record("1/2/2020 10:30 pm", "1/2/2020 9:00PM", "5", "t", "x"),
         "1/2/2020 10:30 - 1/2/2020 21:00 | 5 | t | x\n"},
        {"dashes and runs of separators", Record("3/4/2021-7:05", "3/4/2021 - -  8:15PM", "5", "t", "x"),
         "3/4/2021 7:05 - 3/4/2021 20:15 | 5 | t | x\n"},
        {"unreadable dates keep the record", Record("soon 8:00", "3/4/2021 8:", "5", "t", "x"),
         "unread | 5 | t | x\n"},
        {"a space before the date hides the time", Record(" 3/4/2021 8:00", "3/4/2021 9:00", "5", "t", "x"),
         "unread | 5 | t | x\n"},
        {"lifetime read as atoi",
         Record("1/1/2020 1:00", "1/1/2020 2:00", "  +90s", "t", "x") +
             Record("1/1/2020 1:00", "1/1/2020 2:00", "none", "t", "y") +
             Record("1/1/2020 1:00", "1/1/2020 2:00", "-5", "t", "z") +
             Record("1/1/2020 1:00", "1/1/2020 2:00", "99999999999", "t", "w"),
         "1/1/2020 1:00 - 1/1/2020 2:00 | 90 | t | x\n1/1/2020 1:00 - 1/1/2020 2:00 | 0 | t | y\n"
         "1/1/2020 1:00 - 1/1/2020 2:00 | -5 | t | z\n1/1/2020 1:00 - 1/1/2020 2:00 | " +
             std::to_string(INT_MAX) + " | t | w\n"},
        {"huge fields are not read",
         Record("1/1/-2147483648 1:00", "1/1/2020 2147483647:00 PM", "5", "t", "x"), "unread | 5 | t | x\n"},
        {"date line without space or dash ends the reading",
         example + "12/24/2019\n12/26/2019 1:00\n60\nALL\nlost\n" + example, exampleRead},
        {"end line without space or dash", example + "1/1/2020 1:00\n1/2/2020\n60\nALL\nlost\n", exampleRead},
        {"seven lines give one record", example + "12/24/2019 8:00 AM\n12/26/2019 11:59 PM\n", exampleRead},
        {"empty lines do not count",
         "\n\r\n" +
             Record("12/24/2019 8:00 AM", "\n12/26/2019 11:59 PM\n\n", "60", "ALL\r\n\r", "the message text"),
         exampleRead},
        {"CR LF endings", "12/24/2019 8:00 AM\r\n12/26/2019 11:59 PM\r\n60\r\nALL\r\nthe message text\r\n",
         exampleRead},
        {"CR endings", "12/24/2019 8:00 AM\r12/26/2019 11:59 PM\r60\rALL\rthe message text\r", exampleRead},
        {"no final line break", "12/24/2019 8:00 AM\n12/26/2019 11:59 PM\n60\nALL\nthe message text",
         exampleRead},
        {"the text ends at a zero byte", example + std::string("\0", 1) + example, exampleRead},
        {"megabyte text line", Record("1/1/2020 1:00", "1/1/2020 2:00", "5", "t", std::string(1 << 20, 'x')),
         "1/1/2020 1:00 - 1/1/2020 2:00 | 5 | t | " + std::string(1 << 20, 'x') + "\n"},
        {"megabyte date line without space or dash", std::string(1 << 20, '9') + "\n" + example, ""},
        {"nothing", "", ""},
        {"only breaks", "\r\n\n\r", ""},
    };
    // Each case's name is streamed into its failure message, so a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ParseTickerFile(c.text)), c.expected) << c.name;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    // The fields are zeroed first, so seconds are 0. tm_isdst = 0 asks mktime for standard local
    // time, so the result lines up with the local times the parser read.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = 0;
    return std::mktime(&t);
}

TEST(TickerTextTest, ComposeTickerText)
{
    const std::vector<std::string> tags{"ALL", "GLIMMERHOB", "CARD", "ZENTAVA"};
    // Besides the two live items, the input has a zero lifetime ("never"), a lower-case tag, a tag
    // missing from the list and unreadable dates. None of these four ever shows in the expected
    // texts below, so tags match case-sensitively.
    const std::vector<TickerItem> items =
        ParseTickerFile(Record("12/24/2019 8:00 AM", "12/26/2019 11:59 PM", "60", "ALL", "first") +
                        Record("12/24/2019 8:00 AM", "12/26/2019 11:59 PM", "0", "ALL", "never") +
                        Record("12/25/2019 11:00 AM", "12/25/2019 1:00 PM", "3600", "GLIMMERHOB", "second") +
                        Record("12/24/2019 8:00 AM", "12/26/2019 11:59 PM", "60", "all", "lower-case tag") +
                        Record("12/24/2019 8:00 AM", "12/26/2019 11:59 PM", "60", "OTHER", "other tag") +
                        Record("12/24/2019 12:30 PM", "12/25/2019 12:30 PM", "60", "CARD", "carried") +
                        Record("soon 8:00 AM", "12/26/2019 11:59 PM", "60", "ALL", "unread"));
    ASSERT_EQ(items.size(), 7u);
    struct Case
    {
        const char* name;
        std::time_t now;
        int counter;
        const char* expected;
    };
    // Both ends of an item's window count: "second" runs 11:00 AM to 1:00 PM and shows at 13:00
    // but not at 13:01. The counter hides items whose lifetime it has reached: "first" has 60, so
    // it shows at counter 59 and not at 60, while "second" (3600) stays until counter 3600.
    const Case cases[] = {
        {"before every start", LocalTime(2019, 12, 24, 7, 59), 0, ""},
        {"start itself", LocalTime(2019, 12, 24, 8, 0), 0, "first"},
        {"before the noon start", LocalTime(2019, 12, 24, 12, 29), 0, "first"},
        {"12:30 PM is half past noon", LocalTime(2019, 12, 24, 12, 30), 0, "first ... carried"},
        {"two due", LocalTime(2019, 12, 25, 12, 30), 0, "first ... second ... carried"},
        {"counter 59", LocalTime(2019, 12, 25, 12, 30), 59, "first ... second ... carried"},
        {"counter 60", LocalTime(2019, 12, 25, 12, 30), 60, "second"},
        {"past the noon end", LocalTime(2019, 12, 25, 12, 31), 0, "first ... second"},
        {"second's end itself", LocalTime(2019, 12, 25, 13, 0), 0, "first ... second"},
        {"second ended", LocalTime(2019, 12, 25, 13, 1), 0, "first"},
        {"end of day", LocalTime(2019, 12, 26, 23, 59), 0, "first"},
        {"after every end", LocalTime(2019, 12, 27, 0, 0), 0, ""},
        {"counter beyond all", LocalTime(2019, 12, 25, 12, 30), 3600, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeTickerText(items, tags, c.counter, c.now), c.expected) << c.name;

    // With no tags at all, nothing is shown.
    EXPECT_EQ(ComposeTickerText(items, {}, 0, LocalTime(2019, 12, 25, 12, 30)), "");
    EXPECT_EQ(ComposeTickerText(items, tags, 0), ""); // today, long after 2019
}

TEST(TickerScrollTest, ScrollsAndWrapsAround)
{
    TickerScroll scroll;
    const std::string text = "ABCDEFGH";
    // Width 5 and 8 letters: each step starts one letter later. Once fewer than 5 letters remain
    // ("EFGH"), " ... " and the whole text follow. After "H" the position wraps to 0.
    const char* expected[] = {
        "ABCDEFGH",         "BCDEFGH",         "CDEFGH",         "DEFGH",    "EFGH ... ABCDEFGH",
        "FGH ... ABCDEFGH", "GH ... ABCDEFGH", "H ... ABCDEFGH", "ABCDEFGH", "BCDEFGH",
    };
    for (const char* shown : expected)
        EXPECT_EQ(scroll.Step(text, 5), shown);
    // The tenth step drew "BCDEFGH" from position 1, and the position now already points at the
    // next start, 2.
    EXPECT_EQ(scroll.GetPosition(), 2u);

    EXPECT_EQ(scroll.Step("ABCDEFGH", 8), "ABCDEFGH"); // fits: drawn as it is, position kept
    EXPECT_EQ(scroll.Step("", 0), "");
    EXPECT_EQ(scroll.GetPosition(), 2u);

    // Position 2 is not inside the two-letter text, so drawing restarts at 0.
    EXPECT_EQ(scroll.Step("XY", 1), "XY"); // shorter than the position: starts over
    EXPECT_EQ(scroll.Step("XY", 1), "Y");
    EXPECT_EQ(scroll.Step("XY", 1), "XY");
    // Even a negative width scrolls. Position 1 advances to the length 2 and wraps, leaving 0.
    EXPECT_EQ(scroll.Step("XY", -3), "Y");
    EXPECT_EQ(scroll.GetPosition(), 0u);
}

} // namespace
