#pragma once
// UTF-8 inside, UTF-16 at the Win32 edge.
#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
