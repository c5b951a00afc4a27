/*
 * Holds a row as keys and values, where values can be left pending and made on first read by a
 * fill function. A value is pending when the round it was made in differs from the buffer's
 * current round. markPending starts a new round, so it marks every column at once without touching
 * any of them. Copies read every value first, so a copy holds no pending value and no fill
 * function. Keys are found ignoring the case of ASCII letters only.
 */
#include "db/row_buffer.h"

#include <algorithm>

namespace brovan {

// Only A to Z are folded. Bytes of UTF-8 letters are compared as they are, so "Größe" and "GRÖẞE"
// differ.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x == y) continue;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// made_ starts at 0 and round_ defaults to 0, so no value of the copy is pending. Values that are
// pending in other are made with other's fill function.
RowBuffer::RowBuffer(const RowBuffer& other)
    : keys_(other.keys_), values_(other.values_.size()), made_(other.values_.size(), 0) {
    for (size_t i = 0; i < values_.size(); ++i) values_[i] = other.at(i);
}

// round_ and made_ come from a fresh copy, where nothing is pending, so clearing fill_ is safe.
// The generation goes up because the keys may differ.
RowBuffer& RowBuffer::operator=(const RowBuffer& other) {
    if (this != &other) {
        RowBuffer copy(other);
        keys_ = std::move(copy.keys_);
        values_ = std::move(copy.values_);
        made_ = std::move(copy.made_);
        round_ = copy.round_;
        fill_ = nullptr;
        ++generation_;
    }
    return *this;
}

void RowBuffer::reset(std::vector<std::string> keys) {
    keys_ = std::move(keys);
    ++generation_;
    values_.assign(keys_.size(), Value());
    // Marking each value as made in the current round keeps the new empty values from being
    // filled.
    made_.assign(keys_.size(), round_);
}

void RowBuffer::markPending() {
    // Without a fill function no round starts, so at() never calls an empty function.
    if (fill_) ++round_;
}

void RowBuffer::materialize() {
    for (size_t i = 0; i < values_.size(); ++i)
        if (pending(i)) fillAt(i);
}

void RowBuffer::fillAt(size_t i) const {
    made_[i] = round_;
    values_[i] = fill_(i);
}

int RowBuffer::find(std::string_view key) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (sameIgnoringCase(keys_[i], key)) return static_cast<int>(i);
    return -1;
}

const Value* RowBuffer::get(std::string_view key) const {
    int i = find(key);
    return i < 0 ? nullptr : &at(static_cast<size_t>(i));
}

int RowBuffer::findName(std::string_view name) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].size() == name.size() + 1 &&
            sameIgnoringCase(std::string_view(keys_[i]).substr(1), name))
            return static_cast<int>(i);
    return -1;
}

}  // namespace brovan
