// UTF-8 and UTF-16 conversions for the Windows implementation files.
#pragma once

#include <string>
#include <string_view>

namespace platforma {

std::wstring Lat(std::string_view utf8);
std::string Ingust(std::wstring_view utf16);

}  // namespace platforma
