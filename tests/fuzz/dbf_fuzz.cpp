// The DBF reader with its memo file. The input is the table, then optionally "\0MEMO\0" and
// the memo file; both are written to a private folder and read whole.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "check.h"
#include "db/dbf/dbf_reader.h"

using namespace brovan;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The folder is made once per process and named by its process id, so fuzzing processes
    // running side by side keep apart; every later input reuses it.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("mirel_dbf_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // The marker holds NUL bytes, so its length of 6 is given explicitly; built from the literal
    // alone, the view would end at the first NUL and be empty.
    constexpr std::string_view kCut("\0MEMO\0", 6);
    const size_t cut = all.find(kCut);
    // With no marker, find gives npos and substr takes the whole input as the table.
    const std::string_view table = all.substr(0, cut);
    const std::string dbf = (dir / "t.dbf").string();
    std::ofstream(dbf, std::ios::binary | std::ios::trunc).write(table.data(), table.size());
    // The memo file left by the previous input goes first, so an input with no marker is read with
    // no memo file at all.
    fs::remove(dir / "t.dbt");
    if (cut != std::string_view::npos) {
        const std::string_view memo = all.substr(cut + kCut.size());
        std::ofstream((dir / "t.dbt").string(), std::ios::binary | std::ios::trunc)
            .write(memo.data(), memo.size());
    }
    std::string error;
    auto t = DbfTable::Open(dbf, error);
    if (!t) {
        // A table that is refused must say why.
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    long long steps = 0;
    // At most 10000 records are walked, so a table whose skipping never reaches its end still lets
    // the input finish.
    for (t->GoTop(); !t->Eof() && steps < 10000; t->Skip(), ++steps) {
        for (size_t f = 0; f < t->Fields().size(); ++f) {
            std::string why;
            // A field that can't be read must give a reason.
            if (!t->FieldGet(f, why)) FUZZ_CHECK(!why.empty());
        }
    }
    return 0;
}
