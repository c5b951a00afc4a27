#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

// A row buffer: "_" + column name -> value, one key per column in column order.
// Keys are looked up without regard to letter case.
class RowBuffer {
public:
    void reset(std::vector<std::string> keys);  // every value becomes no value
    int find(std::string_view key) const;       // position from 0, or -1
    int findName(std::string_view name) const;  // the key "_" + name
    bool has(std::string_view key) const { return find(key) >= 0; }
    size_t size() const { return values_.size(); }
    const std::string& key(size_t i) const { return keys_[i]; }
    const Value& at(size_t i) const { return values_[i]; }
    Value& at(size_t i) { return values_[i]; }
    const Value* get(std::string_view key) const;  // null when there is no such key

private:
    std::vector<std::string> keys_;
    std::vector<Value> values_;
};
