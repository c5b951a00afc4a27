#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/binding/handles.h"

namespace brovan {

// How the server orders and equates the texts of one collation, so that a search of a
// stored result agrees with the server's own = and <. Texts arrive as UTF-8. Collations that
// weigh each character on its own (the general and unicode ones, the 8-bit ones) are
// compared here, from the weights the server gives once for every character of the basic
// plane; binary ones compare bytes; any other (a language's, with contractions) asks the
// server for each comparison.
class Collation {
public:
    static constexpr size_t kAll = static_cast<size_t>(-1);

    // Bytes as they are, without padding: the binary character set.
    static std::shared_ptr<const Collation> bytes();
    // The collation of that name on the connection's server, learnt once per server version;
    // bytes() when the name is not a collation name or the server cannot be asked.
    static std::shared_ptr<const Collation> named(const ConnectionHandle& h,
                                                  const std::string& cName);
    // The collation of column nCol (from 1) of a result: the column's own for a column of a
    // table, the connection's for an expression, bytes() for binary strings.
    static std::shared_ptr<const Collation> ofColumn(const ConnectionHandle& h,
                                                     const ResultHandle& hRes, int nCol);

    const std::string& name() const { return name_; }
    // Its characters: bytes in the binary set, UTF-8 characters in any other.
    size_t length(std::string_view s) const;
    // a against b: below, at or above 0. Only the first aChars characters of a count; with
    // noCase A to Z count as a to z.
    int compare(std::string_view a, std::string_view b, size_t aChars = kAll,
                bool noCase = false) const;

    enum class Way { Bytes, Weights, Server };
    Collation(std::string name, Way way, bool padSpace)
        : name_(std::move(name)), way_(way), padSpace_(padSpace) {}

private:
    struct Weights {
        const uint32_t* p;
        size_t n;
    };
    class Cursor;
    Weights weightsOf(char32_t c) const;
    bool load(const ConnectionHandle& h);
    int compareBytes(std::string_view a, std::string_view b, bool noCase) const;
    int compareWeights(std::string_view a, std::string_view b, size_t aChars, bool noCase) const;
    int compareOnServer(std::string_view a, std::string_view b, bool noCase) const;

    std::string name_;
    Way way_;
    bool padSpace_;
    uint32_t space_ = 0x20;
    size_t width_ = 2;             // bytes of one weight in the server's weight strings
    std::vector<uint32_t> start_;  // Weights: the basic plane's characters into pool_
    std::vector<uint32_t> pool_;
    // Characters beyond the basic plane, asked for when first met.
    mutable std::unordered_map<char32_t, std::vector<uint32_t>> beyond_;
    std::weak_ptr<Connection> conn_;
};

}  // namespace brovan
