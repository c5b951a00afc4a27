#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/resources.h"

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

// The program finds its pictures in the build folder (beside it) and wherever it is
// installed (the data folder relative to its own), before the working folder.
TEST(ResourcePathTest, BesideThenInstalledDataThenWorkingFolder) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath("bin");
    const QString data = "../share/mirel-calendar";
    const QString rel = "bitmaps/32x32/people.bmp";
    QDir().mkpath(bin);

    EXPECT_EQ(ResourcePathFrom(bin, data, rel), QDir::current().filePath(rel));

    const QString installed = prefix.filePath("share/mirel-calendar/" + rel);
    touch(installed);
    EXPECT_EQ(ResourcePathFrom(bin, data, rel), installed);

    const QString beside = bin + "/" + rel;
    touch(beside);
    EXPECT_EQ(ResourcePathFrom(bin, data, rel), beside);

    EXPECT_EQ(ResourcePathFrom(bin, data, "/abs/x.bmp"), "/abs/x.bmp");
}
