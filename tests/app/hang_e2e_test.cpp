// The test server stops answering (SIGSTOP: alive, its sockets open, silent) while the
// program loads or writes: the window goes on painting and taking timers and input, and
// what the statement came to is told once the server answers again or the wait ends.
#include <sys/types.h>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "app/series_store.h"
#include "db/query.h"
#include "modal_script.h"
#include "shell_e2e.h"

namespace {

// The test server's process while it is stopped; let go on at the latest when this ends.
class Frozen {
public:
    explicit Frozen(pid_t pid) : pid_(pid) {
        ::kill(pid_, SIGSTOP);
        // The stop reaches the server's threads a moment later: until then one may still
        // answer.
        for (int i = 0; i < 200 && !stopped(); ++i) QTest::qSleep(5);
        EXPECT_TRUE(stopped());
    }
    ~Frozen() { resume(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    void resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    // Every thread of the process is stopped (state T in /proc).
    bool stopped() const {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid_));
        const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (ids.isEmpty()) return false;
        for (const QString& id : ids) {
            QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
            if (!stat.open(QIODevice::ReadOnly)) return false;
            // "pid (name) S ...": the state follows the name's closing bracket.
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            if (close < 0 || close + 2 >= text.size() || text[close + 2] != 'T') return false;
        }
        return true;
    }
    pid_t pid_;
};

// The window's event loop: a timer every 10 ms, its ticks and the longest gap between two.
class Probe {
public:
    Probe() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++ticks_;
            if (QApplication::overrideCursor()) busyShown_ = true;
        });
        clock_.start();
        timer_.start(10);
    }
    int ticks() const { return ticks_; }
    qint64 longestGapMs() const { return longest_; }
    qint64 elapsedMs() const { return clock_.elapsed(); }
    bool busyShown() const { return busyShown_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int ticks_ = 0;
    bool busyShown_ = false;
};

class Hang : public ShellE2E {
protected:
    void SetUp() override {
        ShellE2E::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Only a server of this machine, run by this account, can be stopped here.
        auto q = admin->Query("SELECT @@pid_file AS f");
        ASSERT_TRUE(q && !q->Eof());
        QFile file(QString::fromStdString((*q)["f"].toText()));
        q->End();
        if (file.open(QIODevice::ReadOnly)) pid_ = file.readAll().trimmed().toInt();
        if (pid_ <= 0 || ::kill(pid_, 0) != 0)
            GTEST_SKIP() << "the test server's process cannot be signalled from here";
    }
    void startWith(unsigned nReadTimeout) {
        Settings s = server->settings();
        s.nReadTimeout = nReadTimeout;
        s.nConnectTimeout = 2;
        program = std::make_unique<SampleMirel>(s);
        program->nLiveSeconds = 0;
        program->Build();
        program->Show();
        QApplication::processEvents();
    }
    // A daily series of three from `day` at 9:00, made by another program.
    void makeSeries(Date day) {
        Series s;
        s.cRrule = "FREQ=DAILY;COUNT=3";
        s.dFirst = day;
        s.nStart = 900;
        s.nEnd = 930;
        s.cSubject = "standup";
        int made = 0;
        ASSERT_TRUE(CreateSeries(*admin, s, Date::today(), made));
        ASSERT_EQ(made, 3);
    }
    long long count(const std::string& where) {
        auto q = admin->Query("SELECT COUNT(*) AS n FROM citas WHERE " + where);
        const long long n = q && !q->Eof() ? (*q)["n"].toInt() : -1;
        if (q) q->End();
        return n;
    }
    // The series dialog: a new subject, then OK, with `atOk` run just before.
    static ModalScript::Step renameTo(const QString& subject, std::function<void()> atOk) {
        return [=](QWidget* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>();
            edit->setText(subject);
            emit edit->textEdited(subject);
            atOk();
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
                if (b->text() == "OK") b->click();
            }
        };
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }
    pid_t pid_ = 0;
};

// A move waits for the stopped server without holding up the window, and takes effect
// when it goes on.
TEST_F(Hang, AWriteWaitsWhileTheWindowGoesOn) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "moved");
    startWith(120);
    mirel()->SetDayView(day);
    TMirel* v = mirel()->oView;
    Frozen frozen(pid_);
    bool painted = false;
    QTimer::singleShot(400, [&] {
        window()->repaint();  // paints now, from the items as they are
        painted = true;
    });
    // The user goes on to the next day meanwhile: the day is shown at once, its rows
    // once the server answers, after the write.
    Date shownWhileWaiting;
    QTimer::singleShot(500, [&] { mirel()->GoNext(); });
    QTimer::singleShot(700, [&] { shownWhileWaiting = mirel()->oView->dStart; });
    QTimer::singleShot(1000, [&] { frozen.resume(); });
    Probe probe;
    drag(cellAt(v, day, 1000), cellAt(v, day, 1300));
    const qint64 waited = probe.elapsedMs();
    EXPECT_GE(waited, 900);  // the write waited for the server
    EXPECT_TRUE(painted);
    EXPECT_GT(probe.ticks(), 20);
    EXPECT_TRUE(probe.busyShown());
    EXPECT_FALSE(QApplication::overrideCursor());
    // A stall of the window: what one wait on a statement used to be, the whole second.
    EXPECT_LT(probe.longestGapMs(), 500) << "longest stall " << probe.longestGapMs() << " ms";
    std::cout << "[ figures  ] write waited " << waited << " ms; longest stall of the window "
              << probe.longestGapMs() << " ms over " << probe.ticks() << " ticks\n";
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].idx, idx);
    EXPECT_EQ(stored[0].start, 1300);
    EXPECT_EQ(shownWhileWaiting, day + 1);
    EXPECT_EQ(mirel()->oView->dStart, day + 1);
    EXPECT_TRUE(loadedKeys().empty());
    mirel()->GoPrev();
    EXPECT_EQ(mirel()->hCalInfo.begin()->second->nStart, 1300);
    EXPECT_TRUE(errors.empty());
}

// A save that meets a server that does not answer within the read limit is told, and the
// dialog opens again with what was typed.
TEST_F(Hang, AFailedWriteIsToldWithTheTypedTextKept) {
    const Date day = someDay();
    startWith(2);
    mirel()->SetDayView(day);
    QString told;
    Probe probe;
    {
        Frozen frozen(pid_);
        ModalScript script;
        script.menu("New appointment")
            .dialog("typed", "kept text", "OK")
            .info(&told)
            .dialogShows("typed", "kept text", "CANCEL", [&](TDialog*) { frozen.resume(); });
        dragAndRightClick(day, 1300, 1300);
    }
    EXPECT_TRUE(told.startsWith("The appointment could not be saved: ")) << told.toStdString();
    EXPECT_GT(probe.ticks(), 50);  // the window went on through the waits
    EXPECT_TRUE(errors.empty());
}

// A load waits for the stopped server while the user goes on to another day: the rows of
// the first day, which come back last, are not shown over the day now shown.
TEST_F(Hang, ALoadForADayNoLongerShownIsDropped) {
    const Date day = someDay();
    insertRow(day + 1, 1000, 1100, "first");
    const int second = insertRow(day + 2, 1000, 1100, "second");
    startWith(120);
    mirel()->SetDayView(day);
    TMirel* v = mirel()->oView;
    {
        Frozen frozen(pid_);
        QTimer::singleShot(300, [&] { mirel()->SetDayView(day + 2); });  // while it waits
        QTimer::singleShot(800, [&] { frozen.resume(); });
        program->AddDates(day + 1, day + 1, v->nStartHour, v->nEndHour);
    }
    EXPECT_EQ(mirel()->oView->dStart, day + 2);
    EXPECT_EQ(loadedKeys(), std::vector<int>{second});
    EXPECT_TRUE(errors.empty());
}

// A change of the whole series is one transaction on the data worker: while the server is
// stopped the window goes on, and the rows are rewritten once it answers.
TEST_F(Hang, ASeriesSaveWaitsWhileTheWindowGoesOn) {
    const Date day = someDay();
    makeSeries(day);
    startWith(120);
    mirel()->SetDayView(day);
    settle();
    std::optional<Frozen> frozen;
    std::optional<Probe> probe;
    {
        ModalScript script;
        script.menu("Modify appointment").choose("The whole series").then(renameTo("renamed", [&] {
            frozen.emplace(pid_);
            probe.emplace();
            QTimer::singleShot(1000, [&] { frozen->resume(); });
        }));
        rightClickItem(day, 900);
    }
    ASSERT_TRUE(probe);
    const qint64 waited = probe->elapsedMs();
    EXPECT_GE(waited, 900);
    EXPECT_GT(probe->ticks(), 20);
    EXPECT_TRUE(probe->busyShown());
    EXPECT_LT(probe->longestGapMs(), 500) << "longest stall " << probe->longestGapMs() << " ms";
    std::cout << "[ figures  ] series save waited " << waited << " ms; longest stall "
              << probe->longestGapMs() << " ms\n";
    EXPECT_EQ(count("subject = 'renamed'"), 3);
    EXPECT_EQ(count("subject = 'standup'"), 0);
    settle();
    ASSERT_EQ(mirel()->hCalInfo.size(), 1u);
    EXPECT_TRUE(mirel()->hCalInfo.begin()->second->lRepeat);  // still an occurrence
    EXPECT_TRUE(errors.empty());
}

// A series save that meets a server not answering within the read limit is told, nothing
// of it is written, and the dialog opens again with what was typed.
TEST_F(Hang, AFailedSeriesSaveGivesTheDialogBackWithWhatWasTyped) {
    const Date day = someDay();
    makeSeries(day);
    startWith(2);
    mirel()->SetDayView(day);
    settle();
    QString told;
    std::optional<Frozen> frozen;
    Probe probe;
    {
        ModalScript script;
        script.menu("Modify appointment")
            .choose("The whole series")
            .then(renameTo("typed name", [&] { frozen.emplace(pid_); }))
            .info(&told)
            .dialogShows("typed name", "", "CANCEL", [&](TDialog*) { frozen->resume(); });
        rightClickItem(day, 900);
    }
    EXPECT_TRUE(told.startsWith("The series could not be saved: ")) << told.toStdString();
    EXPECT_GT(probe.ticks(), 50);  // the window went on through the waits
    EXPECT_EQ(count("subject = 'standup'"), 3);
    EXPECT_EQ(count("subject = 'typed name'"), 0);
    EXPECT_TRUE(errors.empty());
}

// The start-up extension of the series runs on the data worker: asked while the server is
// stopped it returns at once, the window goes on, and the rows come (and are shown) once
// the server answers.
TEST_F(Hang, TheExtensionOfSeriesWaitsWhileTheWindowGoesOn) {
    const Date today = Date::today();
    startWith(120);
    // A monthly series made a year ago by another program: its last year of rows is missing.
    Series s;
    s.cRrule = "FREQ=MONTHLY;BYMONTHDAY=1";
    s.dFirst = Date::fromYmd(today.year(), today.month(), 1);
    s.nStart = 800;
    s.nEnd = 900;
    s.cSubject = "rent";
    int made = 0;
    ASSERT_TRUE(CreateSeries(*admin, s, today, made));
    const std::string cut = "'" + (today + 365).toSql() + "'";
    ASSERT_TRUE(admin->Execute(
        "DELETE FROM citas WHERE idx IN (SELECT idx FROM citas_series_rows WHERE dday > " + cut +
        ")"));
    ASSERT_TRUE(admin->Execute("DELETE FROM citas_series_rows WHERE dday > " + cut));
    ASSERT_TRUE(admin->Execute("UPDATE citas_series SET dupto = " + cut));
    const Date ahead = today + 540;
    const Date missing = Date::fromYmd(ahead.year(), ahead.month(), 1);
    mirel()->SetDayView(missing);
    ASSERT_TRUE(loadedKeys().empty());

    Probe probe;
    qint64 returned = 0;
    {
        Frozen frozen(pid_);
        QTimer::singleShot(800, [&] { frozen.resume(); });
        const qint64 before = probe.elapsedMs();
        program->ExtendAllSeries();
        returned = probe.elapsedMs() - before;
        settle();
    }
    EXPECT_LT(returned, 50) << "the extension held the window " << returned << " ms";
    EXPECT_GE(probe.elapsedMs(), 700);
    EXPECT_LT(probe.longestGapMs(), 500) << "longest stall " << probe.longestGapMs() << " ms";
    std::cout << "[ figures  ] extension asked in " << returned << " ms; longest stall "
              << probe.longestGapMs() << " ms\n";
    EXPECT_EQ(count("subject = 'rent'"), made);
    // The day shown is read again.
    for (int i = 0; i < 200 && loadedKeys().empty(); ++i) QTest::qWait(10);
    EXPECT_EQ(loadedKeys().size(), 1u);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
