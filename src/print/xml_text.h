// Text for an XML attribute or element, for the .midnam file and the SVG's text layer.
#pragma once

#include <string>
#include <string_view>

namespace padloom {

// The markup characters escaped, and the control characters XML 1.0 cannot
// hold replaced by a space.
std::string xml_text(std::string_view text);

} // namespace padloom
