/*
 * Helpers that build the test bank, move files to and from disk, and run the command-line tools
 * that read results back. run_for_output is the base: it quotes the words, runs them through a
 * shell and collects the output, and both pdf_info and render_page rely on it. Those two turn a
 * failed tool into an empty result instead of failing the test themselves, so callers have to
 * check what they get.
 */
#include "print_fixture.h"

#include "protocol/drumkit.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace padloom {

// Only as many presets as there are base notes get a kit; the rest stay as NamedBank creates them.
NamedBank drum_kit_bank() {
    NamedBank bank;
    for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
        bank.presets[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
    bank.names[0] = "Kit A";
    return bank;
}

// The stream closes when the function returns, so the bytes have left its buffer before a tool
// opens the file.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Wraps a word in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. Names with spaces and XPath expressions with
// brackets thus arrive as one argument.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

Ran run_for_output(const std::vector<std::string>& argv) {
    std::string command;
    for (const std::string& word : argv) command += quoted(word) + " ";
    // Only standard output is collected; the tools' warnings would otherwise clutter the test log.
    command += "2>/dev/null";
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return ran;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        ran.out.append(chunk.data(), got);
    const int status = ::pclose(pipe);
    // The shell ends with 127 when it cannot find the tool, so a tool that is not installed also
    // gives ok = false.
    ran.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ran;
}

PdfInfo pdf_info(const std::filesystem::path& pdf) {
    const Ran ran = run_for_output({"pdfinfo", pdf.string()});
    PdfInfo info;
    if (!ran.ok) return info;
    std::istringstream lines(ran.out);
    std::string line;
    // Captures line by reference, so it reads whichever line the loop is on. It skips the key and
    // the padding after it: "Pages:   32" gives "32".
    const auto value = [&line](std::string_view key) {
        const std::size_t start = line.find_first_not_of(' ', key.size());
        return start == std::string::npos ? std::string() : line.substr(start);
    };
    while (std::getline(lines, line)) {
        if (line.starts_with("Pages:")) info.pages = std::stoi(value("Pages:"));
        if (line.starts_with("Page size:")) info.size = value("Page size:");
    }
    return info;
}

std::optional<GreyImage> render_page(const std::filesystem::path& pdf, int page, int dpi,
                                     const std::filesystem::path& scratch) {
    // With -singlefile pdftoppm adds no page number to the name, only ".pgm", so the number is put
    // in here to keep pages apart.
    const std::filesystem::path stem = scratch / ("page" + std::to_string(page));
    const std::string number = std::to_string(page);
    if (!run_for_output({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", number, "-l", number,
                         "-singlefile", pdf.string(), stem.string()})
             .ok)
        return std::nullopt;
    // Binary PGM: "P5", width, height, the largest value, one whitespace, then the bytes.
    std::istringstream in(read_text(stem.string() + ".pgm"));
    std::string magic;
    GreyImage image;
    int largest = 0;
    in >> magic >> image.width >> image.height >> largest;
    // Drops the single whitespace after the header. Left in place, it would become the first pixel
    // and shift the whole picture by one.
    in.get();
    // A largest value of 255 means one byte a pixel, which the read below and GreyImage::at depend
    // on. A header that could not be parsed is turned away here too.
    if (magic != "P5" || largest != 255 || image.width <= 0 || image.height <= 0)
        return std::nullopt;
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()),
            static_cast<std::streamsize>(image.pixels.size()));
    // A file with fewer bytes than width times height sets the stream's fail state, so a truncated
    // picture is not returned.
    if (!in) return std::nullopt;
    return image;
}

} // namespace padloom
