#pragma once
// Where the program's maker can be reached: the web site, its pages, the news file.
// One place, so the About box, the support library and the news line agree.

namespace maker {

inline constexpr const char* kHomePage = "https://www.quorrel.net/";
inline constexpr const char* kContactPage = "https://www.quorrel.net/contact/";
inline constexpr const char* kSupportEmail = "support@quorrel.net";
inline constexpr const char* kTickerAddress = "https://www.quorrel.net/tickertext/ticker.txt";

} // namespace maker
