/*
 * Runs Padloom from the command line: the arguments are parsed into one Options value, the parse
 * notes which handler was named, and that handler runs once parsing is over and returns the exit
 * status. The COMMANDS table ties a command's name to the function that declares its options and
 * to its handler. Handlers share helpers that take a bank from a file, standard input or the unit
 * and that put bytes out; these tell the user themselves what went wrong and hand back an exit
 * status. Messages go to standard error, leaving standard output to the data asked for.
 */
#include "platform/command_tool.h"

#include "editor/difference_text.h"
#include "editor/editor_threads.h"
#include "editor/library_actions.h"
#include "editor/library_state.h"
#include "editor/preset_words.h"
#include "editor/slot_names.h"
#include "editor/stored_choices.h"
#include "editor/unit_session.h"
#include "library/atomic_file.h"
#include "library/bank_files.h"
#include "library/library_service.h"
#include "midi/midi_backend.h"
#include "midi/worker_inside.h"
#include "platform/font_files.h"
#include "platform/local_time.h"
#include "platform/midi_services.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "print/print.h"
#include "version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace padloom {

namespace {

using namespace std::chrono_literals;

// Connecting may meet a busy service that refuses a few times first.
constexpr auto CONNECT_LIMIT = 15000ms;

// One value serves all commands: the option functions bind its fields by reference and the parse
// fills them in. A field a command does not declare keeps its default, so a handler shared between
// commands may read it freely; show, for one, has no --quiet and so runs with `quiet` false.
struct Options {
    std::string port;
    std::string api;
    bool quiet = false;
    bool c3_flag = false;
    bool c4_flag = false;
    // Counted from 1 as the user types it, while slots count from 0: handlers subtract 1, so
    // --preset 16 is slot 15. The range check in preset_option is what keeps that subtraction from
    // going below 0.
    std::optional<int> preset; // 1..16
    bool json = false;
    bool syx = false;
    // Where the result goes, with "-" for standard output in the commands that allow it; for
    // library export it may also name a folder.
    std::string output;
    // The positional arguments: `first` is the bank a command reads (a file, "-", or for some
    // commands the word unit), `second` is diff's other bank or convert's target.
    std::string first;
    std::string second;
    // The library's file; empty: PADLOOM_LIBRARY or the usual place.
    std::string library;
    bool history = false;
    std::string search;
    // Ids of library entries as library list prints them; empty is how library_export sees that
    // none were given.
    std::vector<std::int64_t> entries;
    std::vector<std::string> files;
    bool all = false;
    std::string paper;
    // Shared by library export (json or syx) and names (midnam or reaper). The parser takes any
    // text here; the handlers refuse what they do not know.
    std::string format;
};

// Standard error keeps messages out of a bank or a listing that standard output sends on to a file
// or a pipe.
void say(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The note naming: the window's stored choice unless a flag says otherwise.
NoteNaming naming_of(const Options& options) {
    // The parser lets only one of the two flags through, so the order of these checks decides
    // nothing.
    if (options.c3_flag) return NoteNaming::C3Is60;
    if (options.c4_flag) return NoteNaming::C4Is60;
    // Without a settings folder the naming falls back to what naming_from_stored gives for no
    // stored choice, the same function that reads a stored one, so the default is kept in one
    // place.
    const auto folder = settings_folder();
    if (!folder) return naming_from_stored(std::nullopt);
    return naming_from_stored(load_settings_file(*folder / SETTINGS_FILE_NAME).naming);
}

// "Reading 64 / 160" on one line of a terminal; nothing into a file or pipe.
class ProgressLine {
  public:
    // The terminal test is on standard error because that is where the line is drawn: output
    // redirected to a file still shows progress, redirected errors do not.
    ProgressLine(const char* verb, bool quiet)
        : verb_(verb), shown_(!quiet && is_terminal(StandardStream::Error)) {}
    ~ProgressLine() { finish(); }
    ProgressFn callback() {
        // A null callback stands for no progress, so whoever receives it has to test it before
        // calling, as library_import does.
        if (!shown_) return nullptr;
        // The callback holds `this`: the ProgressLine has to stay where it is, and outlive the
        // work that reports to it.
        return [this](std::size_t done, std::size_t total) {
            // The carriage return puts each count over the one before, and with no newline the
            // text needs the flush to appear at once.
            std::fprintf(stderr, "\r%s %zu / %zu", verb_, done, total);
            std::fflush(stderr);
            drawn_ = true;
        };
    }
    void finish() {
        // Goes back to the start of the line and erases it, so that the next message does not
        // begin behind "Reading 64 / 160". Clearing `drawn_` makes a second call, from the
        // destructor, do nothing.
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

  private:
    const char* verb_;
    bool shown_;
    bool drawn_ = false;
};

// The services and port name the worker connects by.
void choose_port(const Options& options) {
    // Has to come before a session or a MIDI client is opened, since the choice is passed through
    // the environment. An option that was not given leaves a variable the user set himself as it
    // is.
    give_up_locking_memory();
    if (!options.port.empty()) set_environment("PADLOOM_PORT", options.port);
    if (!options.api.empty()) set_environment("PADLOOM_MIDI_API", options.api);
}

// No MIDI service could be opened: said in one sentence that names the
// service asked for, since the advice differs.
std::string service_problem(const std::string& text) {
    // Other texts are already whole sentences. This one has no full stop, so it is ended here,
    // either with "." or with ": ", the reason and ".".
    if (text != CLIENT_FAILED) return text;
    const std::string why = why_no_midi_service();
    return why.empty() ? text + "." : text + ": " + why + ".";
}

// Says the problem and gives the exit status for it. The order differs by kind: details usually
// lead up to the sentence, but when the unit differs from what was written they are the list that
// follows it. A unit that is not found counts as an input error (2), the rest as failures (1).
int unit_problem(const UnitProblem& problem, const Options& options) {
    for (const std::string& line : problem.details)
        if (problem.kind != UnitFailure::Differs) say(line);
    if (problem.kind == UnitFailure::NotFound) {
        // The advice depends on how the port was looked for: with --port the given name may be
        // what matches nothing, otherwise the unit is probably not plugged in.
        say(problem.text + " " +
            (options.port.empty() ? std::string("Plug it in, then try again.")
                                  : "No MIDI port whose name contains \"" + options.port + "\"."));
        return EXIT_USAGE;
    }
    say(service_problem(problem.text));
    if (problem.kind == UnitFailure::Differs)
        for (const std::string& line : problem.details) say(line);
    return EXIT_FAILED;
}

// As in the other helpers that return an int as their error, the user has been told by then and
// the int is the exit status: callers return it and say nothing more.
tl::expected<UnitSession, int> open_unit(const Options& options) {
    choose_port(options);
    auto session = UnitSession::open(CONNECT_LIMIT);
    if (!session) return tl::unexpected(unit_problem(session.error(), options));
    if (!options.quiet) say("Connected to " + session->port());
    return std::move(*session);
}

tl::expected<PresetBank, int> read_unit(UnitSession& session, const Options& options) {
    ProgressLine line("Reading", options.quiet);
    auto bank = session.read_all(line.callback());
    // Ends the progress line before unit_problem may speak, so that the error starts on an empty
    // line.
    line.finish();
    if (!bank) return tl::unexpected(unit_problem(bank.error(), options));
    return *bank;
}

constexpr const char* STANDARD_STREAM = "-";

// What a file or standard input holds, and its format.
struct InputContents {
    FileContents contents;
    BankFormat format;
};

// What a file holds, or standard input for "-", which has no extension to tell
// its format; what it holds only in part is said and left out. Each value
// outside the editor's ranges is noted: kept as it is, and so written back as
// it is.
tl::expected<InputContents, int> contents_from(const std::string& source, const Options& options) {
    const bool stream = source == STANDARD_STREAM;
    const std::string where = stream ? std::string("standard input") : source;
    // Both ways of reading give their error as text, so that it is said and turned into an exit
    // status in one place below.
    auto read = [&]() -> tl::expected<InputContents, std::string> {
        if (!stream) {
            // The extension is looked at first: a file with an unknown one is refused without
            // being read.
            const auto format = bank_format_of(source);
            if (!format) return tl::unexpected(format.error());
            auto contents = read_contents_file(source);
            if (!contents) return tl::unexpected(contents.error());
            return InputContents{std::move(*contents), *format};
        }
        const auto bytes = read_whole_stream(STANDARD_INPUT);
        if (!bytes) return tl::unexpected("standard input: " + bytes.error());
        // The bytes themselves have to tell the format here, and they are then parsed as that
        // format alone.
        const BankFormat format = bank_format_of_bytes(*bytes);
        auto contents = contents_from_bytes(*bytes, format);
        if (!contents) return tl::unexpected("standard input: " + contents.error());
        return InputContents{std::move(*contents), format};
    }();
    if (!read) {
        say(read.error());
        return tl::unexpected(EXIT_USAGE);
    }
    // Said even with --quiet, since presets that were left out change what the command goes on to
    // do; the notes on ranges below are only information and give way to it.
    if (const auto* some = std::get_if<SomePresets>(&read->contents))
        for (const std::string& line : some->left_out) say(where + ": " + line);
    if (!options.quiet)
        for (const std::string& note : range_notes(bank_of(read->contents)))
            say("Note: " + where + ": " + note);
    return std::move(*read);
}

// A file, standard input, or the unit when the word is "unit". The unit is
// connected to once, however many sides name it.
tl::expected<FileContents, int> bank_from(const std::string& source, const Options& options,
                                          std::optional<UnitSession>& unit) {
    // Only this exact word means the unit; anything else is taken as a file name or "-".
    if (source == "unit") {
        // The session belongs to the caller and stays open between calls: in `diff unit unit` the
        // second side finds it here and does not connect again.
        if (!unit) {
            auto session = open_unit(options);
            if (!session) return tl::unexpected(session.error());
            unit.emplace(std::move(*session));
        }
        // Read anew on each call, even over a session that is already open.
        auto bank = read_unit(*unit, options);
        if (!bank) return tl::unexpected(bank.error());
        // The unit gives presets without names, so the names stay empty. As a WholeBank it is
        // never one of the partial banks for which diff lists presets held by one side.
        return WholeBank{NamedBank{*bank, {}}};
    }
    auto input = contents_from(source, options);
    if (!input) return tl::unexpected(input.error());
    return std::move(input->contents);
}

// A plain search does, as a bank has no more than PRESET_COUNT slots.
bool holds(const std::vector<std::size_t>& slots, std::size_t slot) {
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

// --preset N of a file of several presets: one it holds.
bool refused_preset(const Options& options, const FileContents& contents) {
    // False means go on, and that includes the case where no --preset was given. On true the
    // reason has been said and the caller only returns EXIT_USAGE.
    if (!options.preset) return false;
    const std::vector<std::size_t> slots = slots_of(contents);
    // For a file that holds presets 1 to 4, --preset 5 looks for slot 4 among 0 to 3 and is
    // refused; --preset 4 looks for slot 3 and passes.
    if (holds(slots, static_cast<std::size_t>(*options.preset - 1))) return false;
    say(options.first + " holds no preset " + std::to_string(*options.preset) + ", only " +
        presets_in_few_words(slots) + ".");
    return true;
}

// Writes the bytes to standard output ("-"), or replaces the file whole.
int put_bytes(const std::string& target, const std::vector<std::uint8_t>& bytes, bool quiet) {
    // Standard output is buffered, so a full disk or a closed pipe may show only at the flush:
    // both the count and the flush have to succeed. No "Saved" follows, as there is no file to
    // name.
    if (target == "-") {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                             std::fflush(stdout) == 0;
        if (!written) say("Could not write to standard output.");
        return written ? EXIT_DONE : EXIT_FAILED;
    }
    // A pipe is waited on until its reader comes, as any command's output.
    const auto written = replace_file(target, bytes, Durability::Synced, PipeReader::Await);
    if (!written) {
        say("Could not save " + target + ": " + written.error());
        return EXIT_FAILED;
    }
    if (!quiet) say("Saved " + target);
    return EXIT_DONE;
}

// A .syx bank is binary: like gzip's output, it is not written to a terminal,
// where it would only garble the screen.
bool refused_on_terminal(const std::string& target, BankFormat format) {
    // Only binary output to an actual terminal is refused; JSON, a file or a pipe passes. Callers
    // ask this before the slow or costly part of their work.
    if (target != "-" || format != BankFormat::Syx || !is_terminal(StandardStream::Output))
        return false;
    say("A .syx bank is not written to a terminal: redirect standard output to a file or a "
        "pipe.");
    return true;
}

// A bank in the target's format; standard output takes `standard_output_format`.
int put(const std::string& target, const NamedBank& bank, NoteNaming naming, bool quiet,
        std::optional<BankFormat> standard_output_format) {
    // A file's extension decides its format, and `standard_output_format` is looked at for "-"
    // alone, with .syx where the caller gives none.
    const auto format = target == "-" ? tl::expected<BankFormat, std::string>(
                                            standard_output_format.value_or(BankFormat::Syx))
                                      : bank_format_of(target);
    // The comma form, used all through these handlers: the message is said first, and the value
    // after the comma is what is returned.
    if (!format) return say(format.error()), EXIT_USAGE;
    return put_bytes(target, bank_bytes(bank, *format, naming), quiet);
}

// ---- The library -------------------------------------------------------------

std::filesystem::path library_path(const Options& options) {
    // --library wins over whatever chosen_library_path finds.
    return options.library.empty() ? chosen_library_path() : std::filesystem::path(options.library);
}

// Whether the command is going to store something, and so may create a library that is not there
// yet.
enum class Keeping { No, Yes };

// The library for a command about it: refused in words when it cannot be
// opened. Only a command that keeps something creates a library (and its
// folders); for the others a library that is not there is a mistyped path. A
// damaged one is said to be, naming the entries that cannot be read, unless
// the command is refused for it anyway.
tl::expected<LibraryRunner, int> open_library_for(const Options& options, Keeping keeping,
                                                  bool tell_damage = true) {
    const std::filesystem::path path = library_path(options);
    std::error_code error;
    // When the test itself fails, for instance on a folder that may not be searched, the path is
    // not called missing: opening it goes ahead and gives the real reason.
    if (keeping == Keeping::No && !std::filesystem::exists(path, error) && !error) {
        say("No library at " + path.string() + ".");
        return tl::unexpected(EXIT_USAGE);
    }
    // The constructor opens the library and does not report failure by itself; what came of it is
    // read from opened().
    LibraryRunner runner(path);
    if (runner.opened().health == LibraryHealth::Failed ||
        (tell_damage && runner.opened().health == LibraryHealth::Damaged))
        say(runner.opened().problem);
    // Only a failed opening ends the command. A damaged library is still handed back, so that list
    // and export can work with the entries that can be read.
    if (runner.opened().health == LibraryHealth::Failed) return tl::unexpected(EXIT_FAILED);
    return runner;
}

// The unit's history beside a read or a write: a library that cannot keep it
// is reported, and the command goes on. Nothing here speaks itself, so that it
// may run on another thread while the command goes on.
class UnitHistory {
  public:
    // Opening the library happens here, which makes constructing the object the slow step; read()
    // does it on another thread for that reason.
    explicit UnitHistory(const Options& options) : runner_(library_path(options)) {}
    // Why the history cannot be kept, when it cannot.
    std::optional<std::string> problem() const {
        // Only a fully open library keeps history: a damaged one counts as a problem here, though
        // names() still reads from it.
        if (runner_.opened().health == LibraryHealth::Open) return std::nullopt;
        return NOT_KEPT + runner_.opened().problem;
    }
    // Why the bank was not kept, when it was not.
    std::optional<std::string> keep(const PresetBank& bank, const std::string& label,
                                    const SlotNames& names) {
        // Asks again itself, so a caller may call keep without having called problem first, as
        // read() does.
        if (auto why = problem()) return why;
        const LibraryResult kept =
            runner_.run(library_request::AddHistory{NamedBank{bank, names}, label, std::nullopt});
        if (const auto* failed = std::get_if<library_reply::Failed>(&kept))
            return NOT_KEPT + failed->text;
        return std::nullopt;
    }
    // The slots' names as the window takes them from the library: its own,
    // or else (a library from before it kept its own) the newest history
    // entry's. None from a library that cannot be opened.
    SlotNames names() {
        // Only a failed opening gives up here; a damaged library may still hold the names.
        if (runner_.opened().health == LibraryHealth::Failed) return {};
        const LibraryResult own = runner_.run(library_request::LoadEditorNames{});
        // A reply without names is not an error: it falls through to the history entry below.
        if (const auto* kept = std::get_if<library_reply::EditorNames>(&own); kept && kept->names)
            return cleaned(*kept->names);
        // Limited to one entry, newest first: only the latest state of the slots matters, and a
        // long history need not be listed.
        EntryQuery newest;
        newest.kind = EntryKind::History;
        newest.order = EntryOrder::NewestFirst;
        newest.limit = 1;
        const LibraryResult listed = runner_.run(library_request::List{newest});
        const auto* entries = std::get_if<library_reply::Listed>(&listed);
        if (!entries || entries->entries.empty()) return {};
        const LibraryResult loaded = runner_.run(
            library_request::LoadBank{entries->entries.front().id, load_into::Nowhere{}});
        const auto* bank = std::get_if<library_reply::BankLoaded>(&loaded);
        // The reply may come without a bank, as for an entry that cannot be read; the slots then
        // simply have no names.
        if (!bank || !bank->bank) return {};
        return cleaned(bank->bank->names);
    }
    // Keeps `names` as the slots' names; why not, when they were not kept.
    std::optional<std::string> keep_names(const SlotNames& names) {
        if (problem()) return std::nullopt; // said already, for the history
        const LibraryResult kept = runner_.run(library_request::SetEditorNames{names});
        if (const auto* failed = std::get_if<library_reply::Failed>(&kept))
            return "The slots' names are not kept: " + failed->text;
        return std::nullopt;
    }

  private:
    // Names from the library go through the same clean_slot_name as names from a file do in
    // write(), so both kinds follow one rule before they are used or stored again.
    static SlotNames cleaned(const SlotNames& names) {
        SlotNames clean;
        for (std::size_t i = 0; i < PRESET_COUNT; ++i) clean[i] = clean_slot_name(names[i]);
        return clean;
    }
    static constexpr const char* NOT_KEPT = "The unit's history is not kept: ";
    LibraryRunner runner_;
};

// "2026-12-16 14:02", in local time.
std::string entry_date(LibraryTime at) {
    // The count is used as whole seconds since the epoch, which is what time_t holds here.
    const std::time_t time = static_cast<std::time_t>(at.time_since_epoch().count());
    // The "?" remains when the time has no local form. The longest usual result, such as
    // "2026-12-16 14:02", takes 16 characters and the closing null, well within 32.
    char text[32] = "?";
    if (const std::optional<std::tm> local = local_time(time))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &*local);
    return text;
}

// Prints one entry per line with tabs between the fields, so that scripts can split it.
int library_list(const Options& options) {
    auto runner = open_library_for(options, Keeping::No);
    if (!runner) return runner.error();
    EntryQuery query;
    // Without --history no kind is set: the library returns every kind, and the loop below drops
    // the history entries.
    if (options.history) query.kind = EntryKind::History;
    query.search = options.search;
    const LibraryResult result = runner->run(library_request::List{query});
    // Failed is ruled out first because the std::get below throws on any reply other than Listed.
    if (const auto* failed = std::get_if<library_reply::Failed>(&result))
        return say(failed->text), EXIT_FAILED;
    for (const LibraryEntry& entry : std::get<library_reply::Listed>(result).entries) {
        // Without --history, the banks and presets the user kept.
        if (!options.history && entry.kind == EntryKind::History) continue;
        // The cast makes the id fit %lld on platforms where a 64-bit integer is a plain long.
        std::printf("%lld\t%s\t%s\t%s\n", static_cast<long long>(entry.id),
                    std::string(entry_kind_text(entry.kind)).c_str(),
                    entry_date(entry.updated).c_str(), entry.name.c_str());
    }
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
}

// Writes several entries, or one into an existing folder. An entry that cannot be written does not
// stop the others; each is said, and the worst outcome becomes the exit status.
int library_export_folder(const Options& options) {
    BankFormat format = BankFormat::Json;
    if (options.format == "syx")
        format = BankFormat::Syx;
    else if (!options.format.empty() && options.format != "json")
        return say("--format " + options.format + ": a folder is written as json or syx."),
               EXIT_USAGE;
    if (options.output == "-")
        return say("Several entries go into a folder, not to standard output."), EXIT_USAGE;
    std::error_code kind_error;
    // Only something that exists and is not a folder is refused; a path that is not there yet is
    // let through.
    if (std::filesystem::exists(options.output, kind_error) &&
        !std::filesystem::is_directory(options.output, kind_error))
        return say(options.output + " is a file; several entries go into a folder."), EXIT_USAGE;
    auto runner = open_library_for(options, Keeping::No);
    if (!runner) return runner.error();
    // With --all every bank and preset (and the history with --history), by name.
    library_request::ExportAll all{options.output, format, options.history, naming_of(options)};
    std::vector<FolderFile> files;
    if (options.all) {
        LibraryResult result = runner->run(all);
        if (const auto* failed = std::get_if<library_reply::Failed>(&result))
            return say(failed->text), EXIT_FAILED;
        files = std::move(std::get<library_reply::ExportedAll>(result).files);
    } else {
        // library_export has already refused the case of neither ids nor --all, so this list is
        // not empty.
        const std::vector<EntryId> ids(options.entries.begin(), options.entries.end());
        files = export_to_folder(*runner->store(), ids, all.folder, format, all.naming);
    }
    int status = EXIT_DONE;
    for (const FolderFile& file : files) {
        if (file.outcome != FolderFileOutcome::NotWritten) continue;
        // The larger status wins: if one id is unknown (2) and another entry fails to be written
        // (1), the result is max(max(0, 2), 1) = 2, whichever came first.
        say("Entry " + std::to_string(file.id) + ": " + file.why);
        // An id that is not in the library is the caller's; a failed write is not.
        status = std::max(status, find_entry(*runner->store(), file.id) ? EXIT_FAILED : EXIT_USAGE);
    }
    if (!options.quiet) say(folder_export_summary(files, options.output));
    return status;
}

int library_export(const Options& options) {
    std::error_code kind_error;
    // Refuses both wrong cases at once. Ids with --all compare true with false, and neither of
    // them compares false with true: both differ. Exactly one of the two gives equal sides and
    // goes on.
    if (options.all != options.entries.empty())
        return say("Give the ids of the entries to export, or --all."), EXIT_USAGE;
    // With --all there are no ids, so the size is 0 and the folder export takes over; so it does
    // for two or more ids, and for a single id when the output is an existing folder.
    if (options.entries.size() != 1 || std::filesystem::is_directory(options.output, kind_error))
        return library_export_folder(options);
    const bool to_standard_output = options.output == "-";
    if (!to_standard_output) {
        // The output's format is settled before the library is opened, so a mistyped extension
        // costs nothing.
        const auto format = bank_format_of(options.output);
        if (!format) return say(format.error()), EXIT_USAGE;
    } else if (refused_on_terminal("-", options.json ? BankFormat::Json : BankFormat::Syx)) {
        return EXIT_USAGE;
    }
    auto runner = open_library_for(options, Keeping::No);
    if (!runner) return runner.error();
    // For standard output a made-up file name carries the format in its extension. Nothing is
    // written under it: the bytes go to `options.output` below.
    const std::filesystem::path named =
        to_standard_output ? std::filesystem::path(options.json ? "-.json" : "-.syx")
                           : std::filesystem::path(options.output);
    const auto bytes =
        entry_file_bytes(*runner->store(), options.entries[0], named, naming_of(options));
    if (!bytes) {
        say(bytes.error().text);
        // An id that is not in the library is the caller's; a damaged entry is not.
        return find_entry(*runner->store(), options.entries[0]) ? EXIT_FAILED : EXIT_USAGE;
    }
    return put_bytes(options.output, *bytes, options.quiet);
}

// Imports the files and folders in one request. A file that fails is said by name and sets the
// exit status, while the others are still imported.
int library_import(const Options& options) {
    // A library that cannot be changed refuses the import below, saying why.
    auto runner = open_library_for(options, Keeping::Yes, false);
    if (!runner) return runner.error();
    library_request::Import request;
    for (const std::string& file : options.files) request.paths.emplace_back(file);
    ProgressLine line("Importing", options.quiet);
    // Null when no progress is shown, hence the test inside the progress function.
    const ProgressFn shown = line.callback();
    const LibraryResult result =
        runner->run(std::move(request), [&](const library_reply::ImportProgress& p) {
            if (shown) shown(p.done, p.total);
            return true;
        });
    line.finish();
    if (const auto* failed = std::get_if<library_reply::Failed>(&result))
        return say(failed->text), EXIT_FAILED;
    int status = EXIT_DONE;
    const auto& imported = std::get<library_reply::Imported>(result);
    for (const ImportedFile& file : imported.files) {
        // A file whose content the library already has is no error: importing the same folder
        // twice ends with status 0 both times.
        switch (file.outcome) {
        case ImportOutcome::Added:
        case ImportOutcome::AlreadyKept:
            break;
        case ImportOutcome::NotABank:
            say(file.path.string() + ": " + file.why);
            status = std::max(status, EXIT_USAGE);
            break;
        case ImportOutcome::NotKept:
            say(file.path.string() + ": " + file.why);
            status = EXIT_FAILED;
            break;
        }
    }
    if (!options.quiet) say(import_summary(imported));
    return status;
}

// ---- The commands ----------------------------------------------------------

int ports(const Options& options) {
    // First of all, as both the backend and wanted_port_name below depend on what it sets.
    choose_port(options);
    auto clients = make_system_backend()->create_clients();
    if (!clients) {
        say(service_problem(clients.error()));
        return EXIT_FAILED;
    }
    const std::string wanted = wanted_port_name();
    auto list = [&](const char* direction, const std::vector<PortName>& names) {
        for (const PortName& name : names) {
            // A port whose name could not be had is passed over, as there is nothing to print or
            // match.
            if (!name) continue;
            // Each name is tried alone, in a list of one. That way every port that matches gets
            // its *, not just the one that would be picked out of the whole list.
            const bool unit = find_device_port(std::vector<PortName>{name}, wanted).has_value();
            // The padding to four characters lines up the names after "in" and "out".
            std::printf("%s %-4s %s\n", unit ? "*" : " ", direction, name->c_str());
        }
    };
    list("in", (*clients)->source_names());
    list("out", (*clients)->destination_names());
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
}

int read(const Options& options) {
    // A target that cannot be written in any known format is refused before the unit is read,
    // which takes a while.
    if (options.output != "-") {
        const auto format = bank_format_of(options.output);
        if (!format) return say(format.error()), EXIT_USAGE;
    } else if (refused_on_terminal("-", BankFormat::Syx)) {
        return EXIT_USAGE; // before the unit is asked for anything
    }
    // The worker starts connecting before anything else is done.
    auto session = open_unit(options);
    if (!session) return session.error();
    // The library opens while the unit is read, each waiting on its own.
    auto history = std::async(std::launch::async,
                              [&options] { return std::make_unique<UnitHistory>(options); });
    auto bank = read_unit(*session, options);
    // Returning here still waits for the library to open: a future from std::async joins its
    // thread when destroyed, so the thread never outlives `options`, which it holds by reference.
    if (!bank) return bank.error();
    const NoteNaming naming = naming_of(options);
    // The connection closes, and the history keeps the bank, while it is saved.
    session->close();
    if (!options.quiet) say("Read all 16 presets.");
    // The unit keeps no names: the file takes those the library holds for the slots.
    const std::unique_ptr<UnitHistory> library = history.get();
    // The names are read before keep starts on its thread, so the library is used by one thread at
    // a time.
    const NamedBank named{*bank, library->names()};
    // Declared after `library` and `named`, which it holds by reference: it is destroyed first and
    // waits for its thread, so both are still there while keep runs.
    auto kept = std::async(std::launch::async, [&library, &named] {
        return library->keep(named.presets, read_label(), named.names);
    });
    const int status = put(options.output, named, naming, options.quiet, BankFormat::Syx);
    // Collected only after the file is written, and spoken from this thread. A history that was
    // not kept is reported but leaves the status to the file alone.
    if (const auto why = kept.get()) say(*why);
    return status;
}

// Works out which slots to write and from what, reads and keeps what the unit holds, writes, and
// then updates the slots' names. Everything that can be refused by looking at the input is refused
// before the unit is connected to.
int write(const Options& options) {
    auto input = contents_from(options.first, options);
    if (!input) return input.error();
    const FileContents* const file = &input->contents;
    // Copies, since a single preset is moved to another slot below while the input stays as it was
    // read.
    PresetBank presets = bank_of(*file).presets;
    SlotNames file_names = bank_of(*file).names;
    std::vector<std::size_t> indices;
    const auto* some = std::get_if<SomePresets>(file);
    if (some && some->lone()) {
        // A single preset has no slot of its own: it goes where it is told.
        if (!options.preset) {
            say(options.first + " holds one preset: say which preset of the unit it replaces "
                                "with --preset N.");
            return EXIT_USAGE;
        }
        // With --preset 5, `to` is 4: the one preset the file holds is copied from its own slot
        // into slot 4, and slot 4 is the only one written.
        const auto to = static_cast<std::size_t>(*options.preset - 1);
        presets[to] = some->bank.presets[some->slots.front()];
        file_names[to] = some->bank.names[some->slots.front()];
        indices.push_back(to);
    } else if (options.preset) {
        // In a file of several presets, --preset picks instead of moving: preset 5 of the file
        // goes to preset 5 of the unit.
        if (refused_preset(options, *file)) return EXIT_USAGE;
        indices.push_back(static_cast<std::size_t>(*options.preset - 1));
    } else {
        // Without --preset, exactly the slots the file holds are written, and the unit's other
        // presets stay as they are.
        indices = slots_of(*file);
    }
    const NoteNaming naming = naming_of(options);
    auto session = open_unit(options);
    if (!session) return session.error();
    // What the write replaces is read first and kept in the history, with the
    // names the slots had.
    UnitHistory history(options);
    // These are the names from before the write. The `before` function refers to this same
    // variable, so it must not change until the write is over.
    SlotNames names = history.names();
    // Stays empty when the history cannot be kept; the write then goes ahead without a copy of
    // what it replaces, and the user has been told.
    std::function<void(const PresetBank&)> before;
    if (const auto why = history.problem())
        say(*why);
    else
        before = [&](const PresetBank& unit) {
            if (const auto not_kept = history.keep(unit, before_writing_label(indices), names))
                say(*not_kept);
        };
    ProgressLine line("Writing", options.quiet);
    const auto written = session->write(presets, indices, naming, line.callback(), before);
    line.finish();
    // Returns before the names are touched: after a failed write the library keeps the old names
    // for the slots.
    if (!written) return unit_problem(written.error(), options);
    // The written slots take the file's names, as a file loaded in the window
    // does: none from a .syx, which carries none.
    for (const std::size_t index : indices) names[index] = clean_slot_name(file_names[index]);
    if (const auto why = history.keep_names(names)) say(*why);
    if (!options.quiet)
        say("Written and verified: " + presets_in_few_words(indices) + ". " +
            reselect_advice(indices.size()));
    return EXIT_DONE;
}

// Brings both sides to banks that can be compared slot by slot, prints a line per difference, and
// lets the exit status say whether there were any.
int diff(const Options& options) {
    // Standard input can be read to its end only once, so the second side would find nothing.
    if (options.first == STANDARD_STREAM && options.second == STANDARD_STREAM)
        return say("Standard input can be only one of the two banks."), EXIT_USAGE;
    const NoteNaming naming = naming_of(options);
    // Shared by both sides. Whether it holds a session afterwards also tells that the unit was one
    // of them, which picks the comparison below.
    std::optional<UnitSession> unit;
    auto a = bank_from(options.first, options, unit);
    if (!a) return a.error();
    auto b = bank_from(options.second, options, unit);
    if (!b) return b.error();
    // The presets both hold are compared; between two files of presets, one
    // that only one of them holds is said.
    const std::vector<std::size_t> in_a = slots_of(*a);
    const std::vector<std::size_t> in_b = slots_of(*b);
    const bool both_partial =
        std::holds_alternative<SomePresets>(*a) && std::holds_alternative<SomePresets>(*b);
    // A copy, because the loop overwrites the slots that are not to be compared; the right side is
    // only read.
    NamedBank left = bank_of(*a);
    const NamedBank& right = bank_of(*b);
    std::vector<std::string> only;
    // If one file holds presets 1 to 4 and the other 3 to 6, presets 3 and 4 are compared, and 1,
    // 2, 5 and 6 are each listed as being in one file only.
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        if (holds(in_a, i) && holds(in_b, i)) continue;
        // Making the two sides equal in this slot keeps it out of the comparison, which takes
        // whole banks.
        left.presets[i] = right.presets[i];
        left.names[i] = right.names[i];
        // Against a whole bank or the unit nothing is listed: a file with only preset 3 is
        // compared in that preset and can come out as no difference.
        if (both_partial && (holds(in_a, i) || holds(in_b, i)))
            only.push_back("Preset " + std::to_string(i + 1) + " \u00B7 only in " +
                           (holds(in_a, i) ? options.first : options.second));
    }
    // The unit does not keep every field: against it, only what it keeps counts.
    auto lines = bank_difference_lines(
        left, right, unit.has_value() ? Compare::KeptByUnit : Compare::Shown, naming);
    // These lines count as differences too, so two files with equal common presets but different
    // sets of presets do not give status 0.
    lines.insert(lines.end(), only.begin(), only.end());
    // Quiet: the status alone says whether they differ.
    if (!options.quiet)
        for (const std::string& text : lines) std::printf("%s\n", text.c_str());
    if (std::fflush(stdout) != 0) return EXIT_FAILED;
    return lines.empty() ? EXIT_DONE : EXIT_FAILED;
}

int show(const Options& options) {
    const NoteNaming naming = naming_of(options);
    auto input = contents_from(options.first, options);
    if (!input) return input.error();
    const FileContents* const file = &input->contents;
    // Asked before anything is printed. For the words below it also means that a preset that was
    // asked for is among the slots, so the loop does not end up printing nothing.
    if (refused_preset(options, *file)) return EXIT_USAGE;
    const NamedBank& bank = bank_of(*file);
    if (options.json) {
        std::string text;
        if (options.preset) {
            text = preset_to_json(bank, static_cast<std::size_t>(*options.preset - 1), naming);
        } else {
            // Without --preset the contents are converted as they were read, so a file of a few
            // presets is passed on as that and not as a whole bank.
            const auto bytes = contents_bytes(*file, BankFormat::Json, naming);
            text.assign(bytes.begin(), bytes.end());
        }
        std::fputs(text.c_str(), stdout);
    } else {
        for (const std::size_t i : slots_of(*file)) {
            // `i` counts from 0 and the option from 1, so slot 4 is the one shown for --preset 5.
            if (options.preset && i + 1 != static_cast<std::size_t>(*options.preset)) continue;
            const auto lines = preset_in_words(bank, i, naming);
            // The first line of a preset stands at the margin and the others are indented by two
            // spaces, which sets the presets apart.
            for (std::size_t k = 0; k < lines.size(); ++k)
                std::printf("%s%s\n", k == 0 ? "" : "  ", lines[k].c_str());
        }
    }
    return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
}

// Standard output takes the format --json or --syx names, else the other one
// than the input's: converting is what the command is for.
tl::expected<BankFormat, std::string> converted_format(const Options& options, BankFormat in) {
    // A file's extension decides alone, so the two flags are refused here instead of being
    // ignored.
    if (options.second != STANDARD_STREAM) {
        if (options.json || options.syx)
            return tl::unexpected(std::string("--json and --syx choose the format of standard "
                                              "output; a file's extension chooses its own."));
        return bank_format_of(options.second);
    }
    if (options.json) return BankFormat::Json;
    if (options.syx) return BankFormat::Syx;
    // For .syx input this gives JSON, and for JSON input .syx; `in` matters in this case only.
    return in == BankFormat::Syx ? BankFormat::Json : BankFormat::Syx;
}

// The order of the steps depends on the input: standard input is read first to learn its format,
// while a file is read only after the target's format and the terminal have been checked.
int convert(const Options& options) {
    std::optional<InputContents> input;
    // Set by take_input to the status that contents_from gave, so that both places that call it
    // can return it.
    int failed = EXIT_USAGE;
    const auto take_input = [&] {
        auto read = contents_from(options.first, options);
        // Stores the status and gives false in one expression; the message has already been said.
        if (!read) return failed = read.error(), false;
        input = std::move(*read);
        return true;
    };
    // A file's format is known by its name, before it is read; standard
    // input's only once it is in.
    if (options.first == STANDARD_STREAM && !take_input()) return failed;
    const auto in = input ? tl::expected<BankFormat, std::string>(input->format)
                          : bank_format_of(options.first);
    // When the input's format is unknown its error passes straight through and converted_format is
    // not called, so one check below covers both.
    const auto format = in.and_then([&](BankFormat f) { return converted_format(options, f); });
    if (!format) return say(format.error()), EXIT_USAGE;
    if (refused_on_terminal(options.second, *format)) return EXIT_USAGE;
    // Empty only for a file at this point. Its contents are then wholly in memory before the
    // target is replaced.
    if (!input && !take_input()) return failed;
    return put_bytes(options.second, contents_bytes(input->contents, *format, naming_of(options)),
                     options.quiet);
}

// ---- Sheets and note maps ------------------------------------------------------

// The presets --preset N or --all choose from what the source holds; a source
// of one preset needs neither.
tl::expected<std::vector<std::size_t>, int>
chosen_presets(const Options& options, const FileContents& contents, bool all_allowed) {
    // The check comes first, so a --preset the source does not hold is refused even where the
    // source has a single preset.
    if (refused_preset(options, contents)) return tl::unexpected(EXIT_USAGE);
    if (options.preset)
        return std::vector<std::size_t>{static_cast<std::size_t>(*options.preset - 1)};
    const std::vector<std::size_t> slots = slots_of(contents);
    // A lone preset is returned in the slot it has in the source, whatever that is. With
    // `all_allowed` false, each successful way out of this function gives exactly one slot.
    if (slots.size() == 1 || (all_allowed && options.all)) return slots;
    say(options.first + " holds " + presets_in_few_words(slots) + ": choose one with --preset N" +
        (all_allowed ? std::string(", or all with --all.") : std::string(".")));
    return tl::unexpected(EXIT_USAGE);
}

// The format and the paper are checked first, so that a mistyped option is refused before the unit
// is read.
int print_sheet(const Options& options) {
    const auto format = sheet_format_of(options.output);
    if (!format) return say(format.error()), EXIT_USAGE;
    // The locale's paper is the default and --paper replaces it, also with nothing when the name
    // is unknown; the test below catches that.
    std::optional<Paper> paper = paper_from_locale();
    if (!options.paper.empty()) paper = paper_named(options.paper);
    if (!paper) return say("--paper is a4 or letter, not " + options.paper + "."), EXIT_USAGE;
    std::optional<UnitSession> unit;
    const auto contents = bank_from(options.first, options, unit);
    if (!contents) return contents.error();
    const auto slots = chosen_presets(options, *contents, true);
    if (!slots) return slots.error();
    // Missing fonts are not refused here: empty entries are passed on, and sheet_bytes has the
    // last word on whether a sheet can be made.
    const FontFiles found = system_font_files().value_or(FontFiles{});
    // The values go in by position, so their order has to follow the fields of SheetRequest.
    SheetRequest request{*slots,       *paper,
                         *format,      naming_of(options),
                         date_today(), SheetFonts{found[0], found[1], found[2]}};
    const auto bytes = sheet_bytes(bank_of(*contents), request);
    if (!bytes) return say(bytes.error()), EXIT_FAILED;
    return put_bytes(options.output, *bytes, options.quiet);
}

int note_names(const Options& options) {
    const auto format = note_map_format_named(options.format);
    // Unlike most options with a fixed set of values, this one is checked here and not by the
    // parser.
    if (!format) return say("--format is midnam or reaper."), EXIT_USAGE;
    std::optional<UnitSession> unit;
    const auto contents = bank_from(options.first, options, unit);
    if (!contents) return contents.error();
    const NoteNaming naming = naming_of(options);
    const NamedBank& bank = bank_of(*contents);
    std::string text;
    if (*format == NoteMapFormat::Midnam) {
        // A MIDI Name Document can hold several presets, so without --preset it takes all that the
        // source has and no choice is asked for.
        if (refused_preset(options, *contents)) return EXIT_USAGE;
        text = midnam_text(
            bank,
            options.preset ? std::vector<std::size_t>{static_cast<std::size_t>(*options.preset - 1)}
                           : slots_of(*contents),
            naming);
    } else {
        // REAPER's file names one set of notes.
        const auto slots = chosen_presets(options, *contents, false);
        if (!slots) return slots.error();
        // With `all_allowed` false chosen_presets returns one slot, so the front is the whole
        // choice and is always there.
        text = reaper_note_names(bank, slots->front(), naming);
    }
    return put_bytes(options.output, std::vector<std::uint8_t>(text.begin(), text.end()),
                     options.quiet);
}

// ---- Arguments -------------------------------------------------------------

void naming_flags(CLI::App& command, Options& options) {
    auto* c3 = command.add_flag("--c3-is-60", options.c3_flag,
                                "name notes as the unit's display does (C3 = 60)");
    auto* c4 =
        command.add_flag("--c4-is-60", options.c4_flag, "name notes as samplers do (C4 = 60)");
    // Giving both flags is a usage error, which lets naming_of test them one after the other.
    c3->excludes(c4);
}

void device_options(CLI::App& command, Options& options) {
    command
        .add_option("--port", options.port,
                    "use the port whose name contains TEXT instead of \"trigger finger\"")
        ->type_name("TEXT");
    // The parser accepts only these two words, so choose_port can pass the text on unchecked.
    command.add_option("--api", options.api, "use only this MIDI service")
        ->check(CLI::IsMember({"alsa", "jack"}))
        ->type_name("SERVICE");
}

void quiet_flag(CLI::App& command, Options& options) {
    command.add_flag("-q,--quiet", options.quiet, "print nothing but errors");
}

// The range check is relied on wherever a handler turns the number into a slot by subtracting 1.
void preset_option(CLI::App& command, Options& options) {
    command.add_option("--preset", options.preset, "only preset N")
        ->check(CLI::Range(1, 16))
        ->type_name("N");
}

void library_option(CLI::App& command, Options& options) {
    command
        .add_option("--library", options.library,
                    "the library file (default: $PADLOOM_LIBRARY, or "
                    "$XDG_DATA_HOME/Padloom/library.sqlite3)")
        ->type_name("PATH");
}

// These numbers are what scripts depend on, so a handler that changes which status it returns has
// to change this text too.
constexpr const char* EXIT_STATUS_TEXT =
    "A FILE of - is standard input (show, convert, diff, print, names) or standard output\n"
    "(read -o, convert OUT, library export -o, names -o).\n"
    "\n"
    "Exit status:\n"
    "  0  done (diff: no difference)\n"
    "  1  the command failed, diff found differences, or no MIDI service could be opened\n"
    "  2  a usage or input error: an unknown option, a file that cannot be read or is not\n"
    "     a bank, a library that is not there (list, export), no unit found";

// ---- The commands' options ---------------------------------------------------

void ports_options(CLI::App& command, Options& options) {
    device_options(command, options);
}

// A read or a write: the unit, the note naming, and the library that keeps the unit's history.
void transfer_options(CLI::App& command, Options& options) {
    device_options(command, options);
    quiet_flag(command, options);
    naming_flags(command, options);
    library_option(command, options);
}

void read_options(CLI::App& command, Options& options) {
    command.add_option("-o,--output", options.output, "the file to write (- for standard output)")
        ->required()
        ->type_name("FILE");
    transfer_options(command, options);
}

void write_options(CLI::App& command, Options& options) {
    command.add_option("file", options.first, "a .syx or .json bank")
        ->required()
        ->type_name("FILE");
    preset_option(command, options);
    transfer_options(command, options);
}

void diff_options(CLI::App& command, Options& options) {
    command.add_option("a", options.first, "the first bank")->required()->type_name("A");
    command.add_option("b", options.second, "the second bank")->required()->type_name("B");
    device_options(command, options);
    // Declared here instead of through quiet_flag because it means more for diff: the differences
    // themselves are left out, not only the notes.
    command.add_flag("-q,--quiet", options.quiet,
                     "print no difference, only errors: the exit status tells");
    naming_flags(command, options);
}

void show_options(CLI::App& command, Options& options) {
    command.add_option("file", options.first, "a .syx or .json bank (- for standard input)")
        ->required()
        ->type_name("FILE");
    preset_option(command, options);
    // The same field means JSON on standard output for convert and library export; only one
    // command runs, so they do not meet.
    command.add_flag("--json", options.json, "print JSON");
    naming_flags(command, options);
}

void convert_options(CLI::App& command, Options& options) {
    command.add_option("in", options.first, "the bank to read (- for standard input)")
        ->required()
        ->type_name("IN");
    command
        .add_option("out", options.second,
                    "the file to write (- for standard output: JSON from a .syx, .syx from "
                    "JSON)")
        ->required()
        ->type_name("OUT");
    auto* to_json = command.add_flag("--json", options.json, "JSON on standard output");
    auto* to_syx = command.add_flag("--syx", options.syx, ".syx on standard output");
    // Either flag alone overrides the default for standard output, and converted_format need not
    // rank them.
    to_json->excludes(to_syx);
    quiet_flag(command, options);
    naming_flags(command, options);
}

void library_list_options(CLI::App& command, Options& options) {
    command.add_flag("--history", options.history, "the unit's history instead");
    command
        .add_option("--search", options.search,
                    "entries whose name, tags or note hold every word of TEXT")
        ->type_name("TEXT");
    library_option(command, options);
}

void library_export_options(CLI::App& command, Options& options) {
    // Not marked as required, because --all takes the place of the ids; library_export checks that
    // exactly one of the two was given.
    command
        .add_option("ids", options.entries, "the entries' ids, as listed; several go into a folder")
        ->type_name("ID");
    command.add_flag("--all", options.all, "every bank and preset, into a folder");
    command.add_flag("--history", options.history, "with --all: the unit's history too");
    command
        .add_option("--format", options.format,
                    "json (the default, names included) or syx: the files written into a folder")
        ->type_name("FORMAT");
    command
        .add_option("-o,--output", options.output,
                    "the file to write (- for standard output), or the folder for several entries")
        ->required()
        ->type_name("FILE");
    command.add_flag("--json", options.json, "JSON on standard output");
    library_option(command, options);
    quiet_flag(command, options);
    naming_flags(command, options);
}

void library_import_options(CLI::App& command, Options& options) {
    command.add_option("files", options.files, "files and folders")->required()->type_name("FILE");
    library_option(command, options);
    quiet_flag(command, options);
}

// What a sheet or a note map is made of: a file, standard input or the unit.
void source_option(CLI::App& command, Options& options) {
    command
        .add_option("source", options.first,
                    "a .syx or .json bank (- for standard input), or the word unit")
        ->required()
        ->type_name("FILE");
}

void print_options(CLI::App& command, Options& options) {
    source_option(command, options);
    command.add_option("-o,--output", options.output, "the .pdf or .svg file to write")
        ->required()
        ->type_name("FILE");
    // Has to come before --all: the exclusion below looks up "--preset" on this command, and
    // get_option throws when it has not been added yet.
    preset_option(command, options);
    command.add_flag("--all", options.all, "every preset, one drawing and table each")
        ->excludes(command.get_option("--preset"));
    command.add_option("--paper", options.paper, "a4 or letter (default: the locale's paper)")
        ->type_name("SIZE");
    device_options(command, options);
    quiet_flag(command, options);
    naming_flags(command, options);
}

void names_options(CLI::App& command, Options& options) {
    source_option(command, options);
    command
        .add_option("--format", options.format,
                    "midnam (a MIDI Name Document, every preset) or reaper (REAPER's note "
                    "names, one preset)")
        ->required()
        ->type_name("FORMAT");
    command.add_option("-o,--output", options.output, "the file to write (- for standard output)")
        ->required()
        ->type_name("FILE");
    preset_option(command, options);
    device_options(command, options);
    quiet_flag(command, options);
    naming_flags(command, options);
}

// ---- The table of commands ---------------------------------------------------

using Handler = int (*)(const Options&);

// One command: a row here is all it takes to add one. A row without a handler
// is a group whose commands follow it, naming it as the one they are `within`;
// the help lists them in this order.
struct Command {
    std::string_view name;
    std::string_view help;
    // Null for a group, which has no options of its own; add_command tests for it.
    void (*options)(CLI::App&, Options&);
    // Null marks a group: it makes the parser demand one of the group's commands instead of
    // recording a handler.
    Handler run;
    // Empty for a command given directly after padloom; otherwise the name of a group in an
    // earlier row.
    std::string_view within = {};
};

// The count has to match the rows when one is added or removed. A group's row has to stand before
// the rows within it, since add_command looks the group up while going through the table.
constexpr std::array<Command, 12> COMMANDS{{
    {"ports", "list the MIDI ports, marking with * those the unit is looked for by", ports_options,
     ports},
    {"read", "read all 16 presets from the unit into a .syx or .json file", read_options, read},
    {"write", "write the presets of a file to the unit, confirmed, read back and compared",
     write_options, write},
    {"diff",
     "every field in which two banks differ (a .syx or .json file, - for standard input, or the "
     "word unit)",
     diff_options, diff},
    {"show", "a bank in words, or as JSON", show_options, show},
    {"convert", "a .syx bank to .json or back, by the files' extensions", convert_options, convert},
    {"library", "the library: banks, presets and the unit's history, kept by Padloom", nullptr,
     nullptr},
    {"list", "one line per entry: id, kind, date, name (newest first)", library_list_options,
     library_list, "library"},
    {"export", "an entry into a .syx or .json file", library_export_options, library_export,
     "library"},
    {"import", "banks from .syx or .json files; a folder gives every .syx and .json in it",
     library_import_options, library_import, "library"},
    {"print", "a sheet of a preset's controls, drawn like the unit, as a PDF or SVG file",
     print_options, print_sheet},
    {"names", "the notes the pads play and the controllers they send, named for a DAW",
     names_options, note_names},
}};

// Turns one row into a parser command. The callback only notes the handler in `chosen`;
// run_command_tool calls it after parsing, so nothing a handler throws is mistaken for a mistake
// in the arguments.
void add_command(CLI::App& app, const Command& row, Options& options, Handler& chosen) {
    // For "list" this finds the "library" command added by an earlier row; a group that is not
    // there yet makes get_subcommand throw.
    CLI::App& parent = row.within.empty() ? app : *app.get_subcommand(std::string(row.within));
    CLI::App* command = parent.add_subcommand(std::string(row.name), std::string(row.help));
    // The fields of `options` are bound by reference here, so it has to outlive the parse, as does
    // `chosen`.
    if (row.options) row.options(*command, options);
    if (row.run)
        command->callback([&chosen, run = row.run] { chosen = run; });
    else
        command->require_subcommand(1);
}

bool is_command(std::string_view word) {
    // Commands inside a group do not count: `padloom list` is an unknown command, since list is
    // only known after library.
    return std::any_of(COMMANDS.begin(), COMMANDS.end(), [word](const Command& row) {
        return row.within.empty() && row.name == word;
    });
}

std::string usage() {
    std::string names;
    for (const Command& row : COMMANDS) {
        // The short usage names only what can follow padloom directly; a group stands for its
        // commands.
        if (!row.within.empty()) continue;
        if (!names.empty()) names += " | ";
        names += row.name;
    }
    return "usage: padloom [--help] [--version] [" + names +
           "] ...\n"
           "Run 'padloom --help' for the commands, 'padloom COMMAND --help' for one of them.\n";
}

// A word where the command belongs is the likeliest slip.
int usage_error(const CLI::ParseError& error, int argc, char** argv) {
    // Looks at the first argument only, and only if it is not an option: `padloom raed` is
    // answered with the word itself instead of the parser's more general message.
    const bool unknown_command = argc > 1 && argv[1][0] != '-' && !is_command(argv[1]);
    // With an unknown option and no command, the parser complains that the command is missing (a
    // RequiredError). Naming the option tells the user more.
    const bool unknown_option =
        argc > 1 && argv[1][0] == '-' && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
    if (unknown_command)
        std::fprintf(stderr, "padloom: unknown command '%s'\n", argv[1]);
    else if (unknown_option)
        std::fprintf(stderr, "padloom: unknown option '%s'\n", argv[1]);
    else
        std::fprintf(stderr, "padloom: %s\n", error.what());
    std::fputs(usage().c_str(), stderr);
    return EXIT_USAGE;
}

} // namespace

// Builds the parser from the table, parses, and runs the handler that was chosen. Help and version
// requests end the parse by an exception and count as success, with their text on standard output.
int run_command_tool(int argc, char** argv) {
    CLI::App app("Edits the presets of a Trigger Finger pad controller. Without a command it "
                 "opens the window.",
                 "padloom");
    app.set_version_flag("--version", std::string("padloom ") + VERSION);
    app.footer(EXIT_STATUS_TEXT);
    // Exactly one command has to be given; without one the parse fails and usage_error answers.
    app.require_subcommand(1);
    // An option that a command does not know is an error there and is not tried on the program as
    // a whole.
    app.fallthrough(false);
    // Declared before the commands are added, since the parser keeps references to both of these
    // and writes through them during parse.
    Options options;
    Handler chosen = nullptr;
    for (const Command& row : COMMANDS) add_command(app, row, options, chosen);
    try {
        // The order of the handlers below matters: help and version requests are themselves kinds
        // of ParseError, so the general case has to be caught last or it would report them as
        // usage errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The help of the command named, if any.
        std::fputs(app.help().c_str(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
    } catch (const CLI::CallForVersion&) {
        std::printf("padloom %s\n", VERSION);
        return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_FAILED;
    } catch (const CLI::ParseError& error) {
        return usage_error(error, argc, argv);
    }
    // Runs outside the try block, with the options complete. A null handler ends as a usage error
    // instead of a call through a null pointer.
    return chosen ? chosen(options) : EXIT_USAGE;
}

} // namespace padloom
