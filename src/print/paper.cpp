#include "print/paper.h"

#include "print/text_case.h"

#include <clocale>
#include <cstdint>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace padloom {

PaperSize paper_size(Paper paper) {
    switch (paper) {
    case Paper::Letter:
        return {612, 792};
    case Paper::A4:
        break;
    }
    return {595.28, 841.89};
}

std::optional<Paper> paper_named(std::string_view name) {
    if (same_in_any_case(name, "a4")) return Paper::A4;
    if (same_in_any_case(name, "letter")) return Paper::Letter;
    return std::nullopt;
}

Paper paper_from_locale() {
#if defined(_NL_PAPER_WIDTH)
    // The user's paper category, read without touching the program's own locale.
    const locale_t user = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (!user) return Paper::A4;
    // glibc answers with the width in millimetres, in the pointer's bits.
    const auto width = reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, user));
    freelocale(user);
    if (width == 216) return Paper::Letter;
#endif
    return Paper::A4;
}

} // namespace padloom
