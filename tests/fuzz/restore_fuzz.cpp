// The restore reader on any file: it gives exactly as many lines as it counted for the
// progress, and together they hold the file (CR LF ends a line, a lone LF stays in it).
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "check.h"
#include "db/restore_reader.h"

using namespace brovan;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file =
        (fs::temp_directory_path() / ("mirel_restore_fuzz_" + std::to_string(::getpid()))).string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    RestoreLineReader reader(file);
    FUZZ_CHECK(reader.good());
    std::string line, whole;
    long long lines = 0;
    while (reader.next(line)) {
        ++lines;
        whole += line;
        whole += "\r\n";
    }
    FUZZ_CHECK(lines == countRestoreLines(file));
    const std::string_view given(reinterpret_cast<const char*>(data), size);
    // The lines with CR LF put back give the file, with a CR LF added after a last line
    // that had none.
    FUZZ_CHECK(whole == given || whole == std::string(given) + "\r\n");
    return 0;
}
