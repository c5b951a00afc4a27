/*
 * Checks that UTF-8 text with a tab, a CRLF and a four-byte character comes back from the Qt
 * clipboard exactly as set.
 */
#include "toolkit/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

TEST(Clipboard, TakesTheTextAsWritten) {
    const std::string text =
        "Ma\xC3\xB1"
        "ana\t10:00\r\n\xF0\x9F\x98\x80";
    ASSERT_TRUE(SetClipboardText(text));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
}
