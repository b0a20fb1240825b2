// How often threads of this process have gone to sleep: their voluntary
// context switches, read from /proc. Between two readings they count wake-ups.
#pragma once

#include <dirent.h>

#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace padloom::test_support {

// Voluntary context switches of each thread named `name`, by thread id.
inline std::map<std::string, long> voluntary_switches(std::string_view name) {
    std::map<std::string, long> switches;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return switches;
    while (dirent* entry = readdir(tasks)) {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string comm_name;
        if (!std::getline(comm, comm_name) || comm_name != name) continue;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                switches[entry->d_name] = std::stol(line.substr(line.find(':') + 1));
    }
    closedir(tasks);
    return switches;
}

// Wake-ups between two readings, of the threads present in both: a thread of
// an earlier test that is just ending does not count.
inline long wakeups_between(const std::map<std::string, long>& before,
                            const std::map<std::string, long>& after) {
    long total = 0;
    for (const auto& [thread, count] : after)
        if (auto earlier = before.find(thread); earlier != before.end())
            total += count - earlier->second;
    return total;
}

} // namespace padloom::test_support
