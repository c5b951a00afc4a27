// The writer of every backup and export: a file is replaced whole or not at all, a stream
// is written in place, and nothing temporary stays behind.
#include "db/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

using namespace brovan;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brovan_atomic_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes "new" the way the case asks: through the handle, or by name as a library that
    // makes the file itself does.
    static bool writeNew(AtomicFile& f, const std::string& target, bool byName) {
        if (!byName) return f.Open(target) && f.Write("new");
        if (!f.OpenByName(target)) return false;
        spit(f.Path(), "new");
        return true;
    }

    fs::path dir;
};

// A regular file, also one behind a link: the old text stays until Commit, a file not
// committed leaves the old one and no temporary behind, the replaced file's permissions
// and the link stay.
TEST_F(AtomicFileTest, ARegularFileIsReplacedWholeOrNotAtAll) {
    spit(dir / "real.txt", "old");
    ::chmod((dir / "real.txt").c_str(), 0640);
    fs::create_symlink("real.txt", dir / "link.txt");
    for (bool byName : {false, true})
        for (const char* name : {"real.txt", "link.txt"})
            for (bool commit : {false, true}) {
                SCOPED_TRACE(std::string(name) + (byName ? " by name" : "") +
                             (commit ? " committed" : " dropped"));
                spit(dir / "real.txt", "old");
                {
                    AtomicFile f;
                    ASSERT_TRUE(writeNew(f, (dir / name).string(), byName)) << f.Error();
                    EXPECT_EQ(namesIn(dir).size(), 3u);  // the temporary beside the file
                    EXPECT_EQ(slurp(dir / "real.txt"), "old");
                    if (commit) {
                        EXPECT_TRUE(f.Commit()) << f.Error();
                    }
                }
                EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"link.txt", "real.txt"}));
                EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
                EXPECT_EQ(slurp(dir / "real.txt"), commit ? "new" : "old");
                EXPECT_EQ(fs::status(dir / "real.txt").permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            }
}

// A rename that fails (a folder took the file's place) is reported and takes its temporary
// file away; so does a folder that is missing.
TEST_F(AtomicFileTest, FailuresAreReportedAndLeaveNothing) {
    for (bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "through the handle");
        fs::remove_all(dir / "x.out");
        spit(dir / "x.out", "old");
        AtomicFile f;
        ASSERT_TRUE(writeNew(f, (dir / "x.out").string(), byName));
        fs::remove(dir / "x.out");
        fs::create_directories(dir / "x.out");
        spit(dir / "x.out" / "inside", "");
        EXPECT_FALSE(f.Commit());
        EXPECT_NE(f.Error().find("x.out"), std::string::npos) << f.Error();
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"x.out"});

        AtomicFile missing;
        EXPECT_FALSE(writeNew(missing, (dir / "no" / "x.out").string(), byName));
        EXPECT_NE(missing.Error().find("no/x.out"), std::string::npos) << missing.Error();
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"x.out"});
    }
}

// A FIFO stays a FIFO and gets the text: written in place, or made aside (a form that
// seeks, a library writing by name) and copied in; nothing is left beside it.
TEST_F(AtomicFileTest, AStreamIsWrittenInPlace) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    enum Way { InPlace, Seekable, ByName };
    for (Way way : {InPlace, Seekable, ByName}) {
        SCOPED_TRACE(way);
        auto got = std::async(std::launch::async, [&] { return slurp(fifo); });
        AtomicFile f;
        if (way == ByName) {
            ASSERT_TRUE(f.OpenByName(fifo.string())) << f.Error();
            spit(f.Path(), "new");
        } else {
            ASSERT_TRUE(f.Open(fifo.string(), false, way == Seekable)) << f.Error();
            EXPECT_EQ(f.InPlace(), way == InPlace);
            ASSERT_TRUE(f.Write("new"));
        }
        EXPECT_TRUE(f.Commit()) << f.Error();
        EXPECT_EQ(got.get(), "new");
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"fifo"});
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

}  // namespace
