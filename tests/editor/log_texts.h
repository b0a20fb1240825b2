// The log as tests read it.
#pragma once

#include "editor/editor_state.h"

#include <deque>
#include <string>

namespace padloom {

// The log's texts, oldest first, without their times.
inline std::deque<std::string> log_texts(const EditorApp& app) {
    std::deque<std::string> texts;
    for (const LogEntry& entry : app.log) texts.push_back(entry.text);
    return texts;
}

} // namespace padloom
