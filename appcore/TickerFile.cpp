#include "appcore/TickerFile.h"

#include <algorithm>
#include <climits>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading blanks, a sign and digits, as atoi and "%d" read them; saturates at the int range.
// False when no digit follows.
bool ReadInt(std::string_view s, std::size_t& pos, int& value)
{
    std::size_t i = pos;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t digits = i;
    long long magnitude = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (s[i] - '0');
    if (i == digits) return false;
    if (negative)
        value = magnitude > 1LL + INT_MAX ? INT_MIN : static_cast<int>(-magnitude);
    else
        value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    pos = i;
    return true;
}

bool Expect(std::string_view s, std::size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// Reads "month/day/year", then after the first space (or else the first dash) and any run of
// spaces and dashes "hour:minute", on the 12-hour clock when "AM" or "PM" follows. False when
// the line holds neither a space nor a dash. bRead tells whether every field was read and fits.
bool ReadDateTime(std::string_view line, std::tm& tm, bool& bRead)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    std::size_t pos = 0;
    const bool date = ReadInt(line, pos, month) && Expect(line, pos, '/') && ReadInt(line, pos, day) &&
                      Expect(line, pos, '/') && ReadInt(line, pos, year);

    pos = line.find(' ');
    if (pos == std::string_view::npos) pos = line.find('-');
    if (pos == std::string_view::npos) return false;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '-'))
        ++pos;
    const std::size_t timeStart = pos;
    const bool time = ReadInt(line, pos, hour) && Expect(line, pos, ':') && ReadInt(line, pos, minute);

    // On the 12-hour clock 12 AM is midnight and 12 PM noon; without a marker the hour
    // stands as written.
    const std::size_t m = line.find('M', timeStart);
    const char marker = (m != std::string_view::npos && m > 0) ? line[m - 1] : '\0';
    long long hour24 = hour;
    if ((marker == 'A' || marker == 'P') && hour == 12) hour24 = 0;
    if (marker == 'P') hour24 += 12;
    const long long month0 = month - 1LL;
    const long long years = year - 1900LL;
    bRead = date && time && hour24 <= INT_MAX && month0 >= INT_MIN && years >= INT_MIN;
    if (!bRead) return true;

    tm = std::tm{};
    tm.tm_min = minute;
    tm.tm_hour = static_cast<int>(hour24);
    tm.tm_mday = day;
    tm.tm_mon = static_cast<int>(month0);
    tm.tm_year = static_cast<int>(years);
    tm.tm_isdst = 0;
    return true;
}

int AtoI(std::string_view s)
{
    std::size_t pos = 0;
    int value = 0;
    return ReadInt(s, pos, value) ? value : 0;
}

} // namespace

std::vector<TickerItem> ParseTickerFile(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<TickerItem> items;
    TickerItem item;
    bool startRead = false;
    bool endRead = false;
    int lineInRecord = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        pos = text.find_first_not_of("\r\n", pos);
        if (pos == std::string_view::npos) break;
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        switch (++lineInRecord) {
        case 1:
            if (!ReadDateTime(line, item.m_tmStart, startRead)) return items;
            break;
        case 2:
            if (!ReadDateTime(line, item.m_tmEnd, endRead)) return items;
            item.m_bTimesRead = startRead && endRead;
            break;
        case 3:
            item.m_nSeconds = AtoI(line);
            break;
        case 4:
            item.m_strTag = line;
            break;
        default:
            item.m_strText = line;
            items.push_back(std::move(item));
            item = TickerItem();
            lineInRecord = 0;
            break;
        }
    }
    return items;
}
