// Damages a library file for the command-line tests, as damaged_library.h
// does for the others:
//   padloom_damage_library FILE leaf N   garbles the page of the N-th kept bytes
//   padloom_damage_library FILE kind ID  gives entry ID a kind its check refuses
#include "damaged_library.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE leaf N | FILE kind ID\n", argv[0]);
        return 2;
    }
    const std::string_view how = argv[2];
    const long number = std::strtol(argv[3], nullptr, 10);
    tl::expected<void, std::string> done;
    if (how == "leaf")
        done = padloom::testing::garble_content_leaf(argv[1], static_cast<int>(number));
    else if (how == "kind")
        done = padloom::testing::break_entry_check(argv[1], number);
    else
        done = tl::unexpected(std::string("no such damage"));
    if (!done) {
        std::fprintf(stderr, "%s\n", done.error().c_str());
        return 1;
    }
    return 0;
}
