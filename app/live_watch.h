#pragma once

#include <memory>
#include <optional>
#include <string>

namespace brovan {
class TBrovanSrv;
}

// Tells whether the rows of the shown range changed since they were read,
// cheaply. The server keeps the time of the table's last write (whole seconds):
// while it stays put, nothing changed and one light statement answers. When it
// moved, a checksum of the range's rows (count and CRC of every column) tells
// whether the change touched the range. Errors never reach the program's error
// handler; the check returns them.
class LiveWatch {
public:
    explicit LiveWatch(std::shared_ptr<brovan::TBrovanSrv> oServer);

    // Right before the rows of cRange (a condition on citas) are read.
    void BeforeLoad(const std::string& cRange);

    enum class Result { Unchanged, Changed, Failed };
    // Failed leaves the reason in cError.
    Result Check(const std::string& cRange, std::string& cError);

    // The range's checksum: rows and combined CRCs; nothing when it failed.
    struct Sum {
        long long nRows = 0;
        std::string cCrc;
        bool operator==(const Sum&) const = default;
    };

private:
    struct Stamp {
        std::string cTime;      // empty: the server does not know
        bool lSettled = false;  // a later write in the same second cannot share it
    };
    std::optional<Stamp> readStamp(std::string& cError);
    std::optional<Sum> readSum(const std::string& cRange, std::string& cError);

    std::shared_ptr<brovan::TBrovanSrv> oServer_;
    std::string cRange_;          // the range last read
    std::optional<Stamp> stamp_;  // the table's stamp when it was read
    std::optional<Sum> sum_;      // its checksum as shown, once known
};
