// The window of a question the user must answer before going on: modal, in
// the middle of the main window, a fixed width for its text. Nothing behind it
// takes a click or a key while it is open.
#pragma once

namespace padloom {

// Opens the question `title` (once) and begins its window; when true, draw its
// content and call end_question(). `content_width` is the width of its text.
bool begin_question(const char* title, float content_width);
void end_question();

} // namespace padloom
