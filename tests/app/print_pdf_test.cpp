// Printing to PDF against the private test server: the pages read back by poppler's
// pdftotext, pdfinfo and pdftoppm.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include <QRegularExpression>

#include "calendar/views/month_view.h"
#include "modal_script.h"
#include "shell_e2e.h"

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintPdf : public ShellE2E {
protected:
    QString pdf(const QString& name, bool letter, bool landscape) {
        const QString file = dir.filePath(name);
        EXPECT_TRUE(program->WritePdf(file, letter, landscape));
        return file;
    }
    int pages(const QString& file) {
        const QString info = run("pdfinfo", {file});
        const auto at = info.indexOf("Pages:");
        return at < 0 ? 0 : info.mid(at + 6).section('\n', 0, 0).trimmed().toInt();
    }
    QString pageSize(const QString& file) {
        const QString info = run("pdfinfo", {file});
        return info.mid(info.indexOf("Page size:") + 10).section('\n', 0, 0).trimmed();
    }
    QImage page(const QString& file, int n) {
        const QString prefix = dir.filePath("page");
        run("pdftoppm", {"-r", "36", "-png", "-f", QString::number(n), "-l", QString::number(n),
                         "-singlefile", file, prefix});
        return QImage(prefix + ".png");
    }
    QTemporaryDir dir;
};

// A crowded day of an upright A4 week goes on over pages: every appointment is on paper
// once, none left out and no "+N" for the ones that did not fit.
TEST_F(PrintPdf, EveryAppointmentOfTheWeekOnceOverPages) {
    const Date later = someDay() + 60;
    const Date day = later - (later.weekday() + 5) % 7 + 2;  // a Wednesday
    std::vector<std::string> subjects;
    for (int i = 0; i < 40; ++i) {
        subjects.push_back("Meeting " + std::to_string(100 + i));
        insertRow(day, 800 + (i % 10) * 100, 830 + (i % 10) * 100, subjects.back(), "");
    }
    subjects.push_back("Lunch with Zoë");
    insertRow(day + 2, 1200, 1300, subjects.back(), "");
    startProgram();
    mirel()->SetWeekView(day);
    const QString file = pdf("week.pdf", false, false);
    EXPECT_EQ(pageSize(file).toStdString(), "595 x 842 pts (A4)");
    const int n = pages(file);
    EXPECT_GE(n, 2);
    const QString text = run("pdftotext", {file, "-"});
    for (const std::string& s : subjects) EXPECT_EQ(text.count(QString::fromStdString(s)), 1) << s;
    EXPECT_TRUE(text.contains("(continued)"));
    EXPECT_TRUE(text.contains(QString("(page %1 of %1)").arg(n)));
    EXPECT_FALSE(text.contains(QRegularExpression("\\+\\d")));

    // Pixels: an upright page, dark title text at the top, the shaded band of a day's heading.
    const QImage first = page(file, 1);
    ASSERT_FALSE(first.isNull());
    EXPECT_LT(first.width(), first.height());
    const auto dark = [&](int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < first.width(); ++x) count += qGray(first.pixel(x, y)) < 100;
        return count;
    };
    // At 36 dpi a point is half a pixel: the title lies 18..30 px down, the page above it blank.
    EXPECT_GT(dark(18, 30), 20);
    EXPECT_EQ(dark(0, 16), 0);
    const QColor band = first.pixelColor(first.width() - 30, 33);  // right end of the first heading
    EXPECT_NEAR(band.red(), 220, 12);
    EXPECT_NEAR(band.blue(), 245, 12);
    EXPECT_TRUE(errors.empty());
}

// A month on Letter landscape: the page's size and shape, the month's days and appointments.
TEST_F(PrintPdf, MonthOnLetterLandscape) {
    const Date day = someDay() + 90;
    insertRow(day, 900, 1000, "Dentist", "");
    startProgram();
    mirel()->oMonthView->SetDate(day);
    mirel()->SetMonthView();
    const QString file = pdf("month.pdf", true, true);
    EXPECT_EQ(pageSize(file).toStdString(), "792 x 612 pts (letter)");
    EXPECT_EQ(pages(file), 1);
    const QString text = run("pdftotext", {file, "-"});
    EXPECT_TRUE(text.contains("Dentist"));
    EXPECT_TRUE(text.contains(QString::fromStdString(day.toText().substr(0, 5))));
    const QImage first = page(file, 1);
    EXPECT_GT(first.width(), first.height());
}

// A file that cannot be written is told, not passed off as written.
TEST_F(PrintPdf, AFileThatCannotBeWrittenIsTold) {
    startProgram();
    QString told;
    {
        ModalScript script;
        script.info(&told);
        EXPECT_FALSE(program->WritePdf(dir.filePath("no/such/folder/x.pdf"), false, false));
    }
    EXPECT_TRUE(told.startsWith("The PDF file could not be written")) << told.toStdString();
}

}  // namespace
