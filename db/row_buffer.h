#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"
#include "db/value.h"

namespace brovan {

// Names compared the way row buffers and columns are looked up: ASCII letters without regard
// to case, every other byte as it is.
BROVAN_EXPORT bool sameIgnoringCase(std::string_view a, std::string_view b);

// A row buffer: "_" + column name -> value, one key per column in column order.
// Keys are looked up without regard to letter case. Values of a fetched row may be left
// pending: they are made by the fill function on first access, so a walk that reads a
// field converts it once, straight from the stored row.
class BROVAN_EXPORT RowBuffer {
public:
    using Fill = std::function<Value(size_t)>;

    RowBuffer() = default;
    // A copy holds every value itself and no fill function.
    RowBuffer(const RowBuffer& other);
    RowBuffer& operator=(const RowBuffer& other);

    void reset(std::vector<std::string> keys);  // every value becomes no value
    // Changes whenever the keys may have changed (reset, assignment).
    unsigned long generation() const { return generation_; }
    void setFill(Fill fill) { fill_ = std::move(fill); }
    void markPending();  // every value comes from the fill function when next read
    void materialize();  // makes every pending value now
    bool pending(size_t i) const { return made_[i] != round_; }

    int find(std::string_view key) const;       // position from 0, or -1
    int findName(std::string_view name) const;  // the key "_" + name
    // Whether the key is there; the number of values; the key and value at a position; set stores a
    // value there.
    bool has(std::string_view key) const { return find(key) >= 0; }
    size_t size() const { return values_.size(); }
    const std::string& key(size_t i) const { return keys_[i]; }
    const Value& at(size_t i) const {
        if (pending(i)) fillAt(i);
        return values_[i];
    }
    void set(size_t i, Value v) {
        values_[i] = std::move(v);
        made_[i] = round_;
    }
    const Value* get(std::string_view key) const;  // null when there is no such key

private:
    void fillAt(size_t i) const;

    std::vector<std::string> keys_;
    mutable std::vector<Value> values_;
    // A value is pending while it was made in an earlier round than the current one: marking
    // a fetched row pending starts a round, whatever the number of columns.
    mutable std::vector<unsigned long long> made_;
    unsigned long long round_ = 0;
    Fill fill_;
    unsigned long generation_ = 0;
};

}  // namespace brovan
