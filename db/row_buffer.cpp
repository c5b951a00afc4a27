#include "db/row_buffer.h"

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void RowBuffer::reset(std::vector<std::string> keys) {
    keys_ = std::move(keys);
    values_.assign(keys_.size(), Value());
}

int RowBuffer::find(std::string_view key) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (sameIgnoringCase(keys_[i], key)) return static_cast<int>(i);
    return -1;
}

const Value* RowBuffer::get(std::string_view key) const {
    int i = find(key);
    return i < 0 ? nullptr : &values_[i];
}

int RowBuffer::findName(std::string_view name) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].size() == name.size() + 1 &&
            sameIgnoringCase(std::string_view(keys_[i]).substr(1), name))
            return static_cast<int>(i);
    return -1;
}
