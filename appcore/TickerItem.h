#pragma once
// One message of the news file.
#include <ctime>
#include <string>

struct TickerItem
{
    std::tm m_tmStart{}; // local time, daylight-saving flag 0
    std::tm m_tmEnd{};
    int m_nSeconds = 0; // how long after the ticker's start the message stays
    std::string m_strTag;
    std::string m_strText;
    // False when a date or time line did not read completely: such a message is never due.
    bool m_bTimesRead = false;
};
