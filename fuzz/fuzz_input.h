// Reads a fuzzer's input as a stream of choices: every read gives a value,
// zero once the bytes run out, so any input decodes to something.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace padloom::fuzzing {

class FuzzInput {
  public:
    explicit FuzzInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
    std::uint16_t u16() {
        const unsigned high = byte(); // two reads, in order
        return static_cast<std::uint16_t>(high << 8 | byte());
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        return high << 16 | u16();
    }
    // One of `count` choices; 0 when there are none.
    std::size_t choice(std::size_t count) { return count == 0 ? 0 : u16() % count; }
    std::span<const std::uint8_t> take(std::size_t count) {
        count = std::min(count, bytes_.size() - std::min(at_, bytes_.size()));
        const auto taken = bytes_.subspan(std::min(at_, bytes_.size()), count);
        at_ += count;
        return taken;
    }
    // A length byte, then that many bytes.
    std::string text() {
        const auto bytes = take(byte());
        return {bytes.begin(), bytes.end()};
    }
    std::span<const std::uint8_t> rest() { return take(bytes_.size()); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace padloom::fuzzing
