/*
 * Keeps the status line and the log: report feeds both, show_progress only the status line,
 * push_log only the log, where the oldest entries go once LOG_LIMIT is passed.
 */
#include "editor/reports.h"

#include <ctime>

namespace padloom {

void report(EditorApp& app, std::string text, StatusTone tone, std::string log_text) {
    // Logged first, with text copied, because the next line moves it away.
    push_log(app, log_text.empty() ? text : std::move(log_text));
    app.status_text = std::move(text);
    app.status_tone = tone;
}

void show_progress(EditorApp& app, std::string text) {
    app.status_text = std::move(text);
    app.status_tone = StatusTone::Neutral;
}

void push_log(EditorApp& app, std::string text) {
    LogEntry entry{std::move(text), std::chrono::system_clock::now(), {}};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(entry.at);
    std::tm local{};
    if (::localtime_r(&seconds, &local) != nullptr)
        std::strftime(entry.clock.data(), entry.clock.size(), "%H:%M:%S", &local);
    app.log.push_back(std::move(entry));
    while (app.log.size() > LOG_LIMIT) app.log.pop_front();
}

} // namespace padloom
