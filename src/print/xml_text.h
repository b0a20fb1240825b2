// Text as the sheet and the note maps write it: whole UTF-8 for cairo and for
// the files, and escaped for an XML attribute or element.
#pragma once

#include <string>
#include <string_view>

namespace padloom {

// Bytes that are not UTF-8 become U+FFFD, the replacement character.
std::string whole_utf8(std::string_view text);
// Whole UTF-8 with the markup characters escaped, and what XML 1.0 cannot hold
// (control characters, U+FFFE, U+FFFF) replaced by a space.
std::string xml_text(std::string_view text);

} // namespace padloom
