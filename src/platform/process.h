// What the program asks of its own process on this system: starting the window
// from the command line, the signals and limits it keeps to, and the
// environment it hands the MIDI worker. Each system's face implements it
// (linux/process.cpp).
#pragma once

#include <string>

#include <tl/expected.hpp>

namespace padloom {

// Starts padloom-window (beside this program, or in ../libexec/padloom once
// installed) with these arguments and gives its exit status. On Linux the
// window takes this process's place, so its status is the program's own and
// this returns only why it could not start.
tl::expected<int, std::string> run_window_program(char** argv);

// A full disk or a file size limit shows up as a failed write, not a dead program.
void survive_file_size_limit();

// libjack locks the server's whole port graph (about 100 MB on a default
// server) into memory for a process that may lock that much, and unlocks it on
// closing, which takes milliseconds at both ends. A command has no real-time
// work that locked memory would protect: it keeps to a user's usual limit
// (libjack still locks its few small pieces).
void give_up_locking_memory();

// For the rest of the process; the MIDI worker reads its port and services there.
void set_environment(const char* name, const std::string& value);

} // namespace padloom
