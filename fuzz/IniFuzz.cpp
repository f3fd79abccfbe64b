// Any bytes as a settings file, with any names and value: lookups stay inside the text, and a
// write either changes nothing or reads back as written, and writing it again changes nothing.
#include "appcore/IniText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string_view Take(std::string_view& rest, std::size_t n)
{
    const std::string_view part = rest.substr(0, n);
    rest.remove_prefix(part.size());
    return part;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::string_view section = Take(rest, data[0] % 24u);
    const std::string_view key = Take(rest, data[1] % 24u);
    const std::string_view value = Take(rest, data[2] % 24u);

    IniText ini{std::string(rest)};
    (void)ini.FindValue(section, key);
    for (const std::size_t limit : {std::size_t(0), std::size_t(2), std::size_t(17), std::size_t(32767)}) {
        const std::string buffer = ini.SectionBuffer(section, limit);
        if (buffer.size() > limit || (!buffer.empty() && buffer.back() != '\0')) std::abort();
    }

    const std::string before = ini.Text();
    if (!ini.SetValue(section, key, value)) {
        if (ini.Text() != before) std::abort();
        return 0;
    }
    const auto read = ini.FindValue(section, key);
    if (!read || *read != Trim(value)) std::abort();
    const std::string once = ini.Text();
    if (!ini.SetValue(section, key, value) || ini.Text() != once) std::abort();
    return 0;
}
