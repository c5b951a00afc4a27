#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace brovan {

// A column name taken apart once per result into its size and two machine words, so that a
// walk that names a field on every row compares a few words instead of the name's bytes.
// Equal sizes and words mean equal names up to 16 bytes; longer names compare the rest too.
class NameWords {
public:
    NameWords() = default;
    explicit NameWords(std::string_view name) : name_(name), size_(name.size()) {
        load(name, head_, tail_);
    }

    // Whether the name is spelt exactly as the column's (byte for byte).
    [[gnu::always_inline]] bool matches(std::string_view name) const {
        if (name.size() != size_) return false;
        std::uint64_t head, tail;
        load(name, head, tail);
        if (head != head_ || tail != tail_) return false;
        return size_ <= 16 || std::memcmp(name.data() + 8, name_.data() + 8, size_ - 16) == 0;
    }

private:
    // The first and the last bytes of the name as two words, never reading outside it.
    static void load(std::string_view s, std::uint64_t& head, std::uint64_t& tail) {
        const char* p = s.data();
        size_t n = s.size();
        if (n >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            head = a;
            tail = b;
        } else if (n > 0) {
            // One to three bytes: the first, the middle and the last cover them all.
            head = static_cast<unsigned char>(p[0]) |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
            tail = 0;
        } else {
            head = tail = 0;
        }
    }

    std::string name_;
    size_t size_ = 0;
    std::uint64_t head_ = 0, tail_ = 0;
};

}  // namespace brovan
