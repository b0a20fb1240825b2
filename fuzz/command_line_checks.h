// The command line's arguments: the input is an argument vector (arguments
// separated by NUL bytes; after an empty argument, the rest of the input is
// the content of given.json and given.syx), run in this process by the same
// function as `padloom`, in a scratch folder that holds a few banks and a
// library. The MIDI layer has no ports (no_unit_backend.cpp), so commands on
// the unit are told at once that none is there, and nothing needs a display.
// No argument may hold a "/" or "..": every file an input names is in the
// scratch folder, emptied and filled again before each input.
//
// What must hold: the command ends with one of its statuses; one that failed
// or was refused says why; no file is left half-written or changed that the
// arguments do not name.
#pragma once

#include "library/atomic_file.h"
#include "library/bank_files.h"
#include "library_image.h"
#include "platform/command_tool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// A sanitizer's report goes where standard error went before any capture.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace padloom::fuzzing {

struct CommandInput {
    std::vector<std::string> arguments;
    std::vector<std::uint8_t> given; // the content of given.json and given.syx
};

inline constexpr std::size_t MOST_ARGUMENTS = 24;

inline CommandInput command_input(std::span<const std::uint8_t> input) {
    CommandInput decoded;
    std::size_t at = 0;
    while (at < input.size() && decoded.arguments.size() < MOST_ARGUMENTS) {
        std::size_t end = at;
        while (end < input.size() && input[end] != 0) ++end;
        if (end == at && end < input.size()) { // an empty argument: the file follows
            decoded.given.assign(input.begin() + static_cast<std::ptrdiff_t>(end + 1), input.end());
            return decoded;
        }
        decoded.arguments.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(at),
                                       input.begin() + static_cast<std::ptrdiff_t>(end));
        at = end + 1;
    }
    return decoded;
}

// Whether every file the arguments could name is inside the scratch folder.
inline bool stays_in_folder(const CommandInput& input) {
    for (const std::string& argument : input.arguments)
        if (argument.find('/') != std::string::npos || argument.find("..") != std::string::npos)
            return false;
    return true;
}

// The files every input starts from, by their names in the scratch folder.
struct CommandFolder {
    std::filesystem::path path;
    std::map<std::string, std::vector<std::uint8_t>> files;
};

inline const CommandFolder& command_folder() {
    static const CommandFolder folder = [] {
        CommandFolder made;
        made.path = make_scratch_folder("padloom-fuzz-command-line");
        const NamedBank bank = valid_unit_bank();
        NamedBank other = bank;
        other.presets[6].controls[30].number = 64;
        other.names[6] = "Other";
        const auto syx = bank_bytes(bank, BankFormat::Syx, NoteNaming::C3Is60);
        made.files["bank.syx"] = syx;
        made.files["bank.json"] = bank_bytes(bank, BankFormat::Json, NoteNaming::C3Is60);
        made.files["other.json"] = bank_bytes(other, BankFormat::Json, NoteNaming::C4Is60);
        made.files["other.syx"] = bank_bytes(other, BankFormat::Syx, NoteNaming::C4Is60);
        made.files["cut.syx"] = std::vector<std::uint8_t>(syx.begin(), syx.begin() + 3000);
        made.files["notes.txt"] = {'n', 'o', 't', 'e', 's', '\n'};
        made.files["banks/a.syx"] = syx;
        made.files["banks/b.syx"] = bank_bytes(other, BankFormat::Syx, NoteNaming::C3Is60);
        const auto image = make_library_image(made.path / "image.sqlite3");
        if (image) {
            made.files["lib.sqlite3"] = *image;
            made.files["data/Padloom/library.sqlite3"] = *image;
        }
        return made;
    }();
    return folder;
}

// Standard output and standard error into files of the folder while a command
// runs, and standard input from /dev/null: "-" reads it, and whatever the
// fuzzer was started from must never hold a command waiting.
class Captured {
  public:
    explicit Captured(const std::filesystem::path& folder) : folder_(folder) {
        std::fflush(nullptr);
        saved_input_ = ::dup(0);
        if (const int nothing = ::open("/dev/null", O_RDONLY); nothing >= 0) {
            ::dup2(nothing, 0);
            ::close(nothing);
        }
        for (int fd : {1, 2}) {
            saved_[fd - 1] = ::dup(fd);
            const auto file = folder / (fd == 1 ? ".stdout" : ".stderr");
            const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    ~Captured() { restore(); }
    void restore() {
        std::fflush(nullptr);
        if (saved_input_ >= 0) {
            ::dup2(saved_input_, 0);
            ::close(saved_input_);
            saved_input_ = -1;
        }
        for (int fd : {1, 2}) {
            if (saved_[fd - 1] < 0) continue;
            ::dup2(saved_[fd - 1], fd);
            ::close(saved_[fd - 1]);
            saved_[fd - 1] = -1;
        }
    }
    std::size_t size(int fd) const {
        std::error_code error;
        const auto size =
            std::filesystem::file_size(folder_ / (fd == 1 ? ".stdout" : ".stderr"), error);
        return error ? 0 : static_cast<std::size_t>(size);
    }

  private:
    std::filesystem::path folder_;
    int saved_[2] = {-1, -1};
    int saved_input_ = -1;
};

// A file a command wrote holds a whole bank file's kind of content: a .syx
// nothing but messages it accepts, a .json JSON text.
inline std::string check_written_file(const std::string& name,
                                      const std::vector<std::uint8_t>& bytes) {
    // The kind of file by the program's own reading of its name.
    const auto format = bank_format_of(name);
    if (!format) return name + " was written, which is no bank file";
    if (*format == BankFormat::Syx) {
        const SyxContents contents = parse_syx(bytes);
        if (contents.accepted == 0 || contents.rejected != 0 ||
            static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 0xF7)) !=
                contents.accepted)
            return name + " was written with messages that do not read back";
        return "";
    }
    const auto text = json::parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return text ? "" : name + " was written as text that is no JSON: " + text.error();
}

// Empty when the command was sound, otherwise what went wrong.
inline std::string check_command_line(std::span<const std::uint8_t> bytes) {
    const CommandInput input = command_input(bytes);
    if (!stays_in_folder(input)) return "";
    const CommandFolder& folder = command_folder();
    if (!folder.files.contains("lib.sqlite3")) return "no library for the commands";
    empty_folder(folder.path);
    std::error_code error;
    for (const auto& [name, content] : folder.files) {
        std::filesystem::create_directories((folder.path / name).parent_path(), error);
        if (!replace_file(folder.path / name, content)) return "the folder could not be filled";
    }
    for (const char* name : {"given.json", "given.syx"})
        if (!replace_file(folder.path / name, input.given)) return "the folder could not be filled";

    // Everything the commands look up lies in the folder.
    const std::string home = folder.path.string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    for (const char* name : {"PADLOOM_LIBRARY", "PADLOOM_PORT", "PADLOOM_MIDI_API"})
        ::unsetenv(name);

    std::vector<std::string> words{"padloom"};
    words.insert(words.end(), input.arguments.begin(), input.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::filesystem::path was = std::filesystem::current_path(error);
    std::filesystem::current_path(folder.path, error);
    int status = 0;
    std::size_t said = 0;
    std::size_t printed = 0;
    static const bool reports_kept = [] {
        if (__sanitizer_set_report_fd != nullptr)
            __sanitizer_set_report_fd(
                reinterpret_cast<void*>(static_cast<std::intptr_t>(::dup(2))));
        return true;
    }();
    (void)reports_kept;
    std::string escaped;
    {
        Captured captured(folder.path);
        try {
            status = run_command_tool(static_cast<int>(words.size()), argv.data());
        } catch (const std::exception& exception) {
            escaped = exception.what();
        } catch (...) {
            escaped = "?";
        }
        captured.restore();
        said = captured.size(2);
        printed = captured.size(1);
    }
    std::filesystem::current_path(was, error);
    if (!escaped.empty()) return "an exception escaped the command: " + escaped;

    if (status != EXIT_DONE && status != EXIT_FAILED && status != EXIT_USAGE)
        return "ended with status " + std::to_string(status);
    if (status == EXIT_USAGE && said == 0) return "refused without a word";
    if (status == EXIT_FAILED && said == 0 && printed == 0) return "failed without a word";

    const auto named = [&](const std::string& name) {
        const std::string file = std::filesystem::path(name).filename().string();
        for (const std::string& argument : input.arguments)
            if (argument.find(file) != std::string::npos) return true;
        return false;
    };
    for (const auto& [name, content] : folder.files) {
        if (name.ends_with(".sqlite3") || named(name)) continue; // a library changes as it is used
        const auto now = read_whole_file(folder.path / name);
        if (!now || *now != content) return name + " changed, though no argument names it";
    }
    // The program's own temporaries are named FILE.tmp-PID-…, this process's PID.
    const std::string temporary = ".tmp-" + std::to_string(::getpid()) + "-";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path, error)) {
        const std::string name = entry.path().lexically_relative(folder.path).string();
        if (name.find(temporary) != std::string::npos) return "a temporary file was left: " + name;
        if (!entry.is_regular_file() || name.starts_with(".std")) continue;
        const auto now = read_whole_file(entry.path());
        if (!now) return name + " cannot be read";
        // A library, by whatever name it was given, and the files SQLite keeps beside one.
        constexpr std::string_view SQLITE_FILE{"SQLite format 3", 16};
        if (std::string_view(reinterpret_cast<const char*>(now->data()), now->size())
                .starts_with(SQLITE_FILE) ||
            name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal"))
            continue;
        const auto before = folder.files.find(name);
        const bool given = name == "given.json" || name == "given.syx";
        if (given ? *now == input.given : before != folder.files.end() && *now == before->second)
            continue;
        if (status != EXIT_DONE) return "a command that failed left " + name + " written";
        if (auto fault = check_written_file(name, *now); !fault.empty()) return fault;
    }
    return "";
}

} // namespace padloom::fuzzing
