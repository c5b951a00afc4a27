// The program's writes of appointments with the connection lost at each of their calls to
// the client library in turn: each failure is told, the row is written wholly or not at
// all, and nothing stays locked. What the write says matches what the table shows: done
// only when written, failed only when not (a "failed" for a row that was saved would have
// the user save it twice), and "may have been written" only when it could not be known.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/appointment_sql.h"
#include "app/ical_store.h"
#include "app/series_store.h"
#include "tests/db/fault_loop.h"
#include "tests/db/test_server.h"

using brovan::TBrovanSrv;
using brovan::fault::Fate;

namespace {

constexpr const char* kDatabase = "brovan_fault_app";

class AppFaultLoop : public ::testing::TestWithParam<Fate> {
protected:
    void SetUp() override {
        if (!brovan::fault::available()) GTEST_SKIP() << "the library is built without the seam";
        auto env = TestDb::fromEnv();
        if (!env) GTEST_SKIP() << "no test database: MIREL_TEST_DB_* are not set";
        db = *env;
        admin = connect("FAULT_APP_ADMIN", "");
        ASSERT_FALSE(admin->lError) << "cannot reach the test database";
        admin->bOnError = {};
        ASSERT_TRUE(admin->Execute(std::string("CREATE DATABASE IF NOT EXISTS ") + kDatabase));
        ASSERT_TRUE(admin->SelectDB(kDatabase));
        ASSERT_TRUE(admin->Execute(
            "CREATE TABLE IF NOT EXISTS citas (idx INT AUTO_INCREMENT PRIMARY KEY, dstart DATE, "
            "start INT, endi INT, subject VARCHAR(60), texto TEXT) ENGINE=InnoDB"));
        ASSERT_TRUE(admin->Execute(
            "CREATE TABLE IF NOT EXISTS citas_series (id INT AUTO_INCREMENT PRIMARY KEY, rrule "
            "VARCHAR(255) NOT NULL, exdates TEXT, dfirst DATE NOT NULL, start INT, endi INT, "
            "subject VARCHAR(100), texto TEXT, dupto DATE NOT NULL) ENGINE=InnoDB"));
        ASSERT_TRUE(admin->Execute(
            "CREATE TABLE IF NOT EXISTS citas_series_rows (idx INT NOT NULL PRIMARY KEY, series "
            "INT NOT NULL, dday DATE NOT NULL, KEY by_series (series, dday)) ENGINE=InnoDB"));
        srv = connect("FAULT_APP", kDatabase);
        probe = fault_loop::lockProbe(db.host, db.user, db.password, db.port, kDatabase);
        probe->bOnError = [](TBrovanSrv&, int, bool, const std::optional<std::string>&) {};
    }
    void TearDown() override {
        brovan::fault::disarm();
        if (srv) srv->End();
        if (probe) probe->End();
        if (admin) {
            admin->Execute(std::string("DROP DATABASE IF EXISTS ") + kDatabase);
            admin->End();
        }
    }

    std::shared_ptr<TBrovanSrv> connect(const std::string& name, const std::string& database) {
        auto s =
            TBrovanSrv::New(db.host, db.user, db.password, db.port, 131072, database, {}, name);
        s->bOnError = [this](TBrovanSrv&, int n, bool, const std::optional<std::string>&) {
            reported.push_back(n);
        };
        return s;
    }

    // Two appointments, the counter of keys started again.
    void reset() {
        // A new server object each time, so that every run makes the same calls (nothing
        // kept from the run before: table structures, prepared statements).
        srv->End();
        srv = connect("FAULT_APP", kDatabase);
        ASSERT_TRUE(admin->Execute("TRUNCATE TABLE citas"));
        ASSERT_TRUE(
            admin->Execute("INSERT INTO citas (idx, dstart, start, endi, subject, texto) VALUES "
                           "(1, '2024-05-06', 900, 1000, 'first', NULL), "
                           "(2, '2024-05-07', 1100, 1130, 'second', 'x')"));
        reported.clear();
        if (std::getenv("FAULT_LOOP_VERBOSE"))
            srv->bDebug = [](const std::string& text, const std::string& op, int) {
                std::printf("    %s: %s\n", op.c_str(), text.c_str());
            };
    }

    std::string rows() {
        auto q = admin->Query(
            "SELECT COALESCE(GROUP_CONCAT(CONCAT_WS(':', idx, dstart, start, endi, subject, "
            "IFNULL(texto, '~')) ORDER BY idx SEPARATOR ','), '') FROM citas");
        std::string s = q->FieldGet(1).toText();
        q->End();
        return s;
    }

    // The row as the program reads it before a write (the read may fail as well).
    std::optional<AppointmentRow> read(int idx) {
        std::optional<AppointmentRow> row;
        if (!ReadAppointmentRow(*srv, idx, row)) return std::nullopt;
        return row;
    }

    // run gives the write's result. Counts, of the runs that met a failure, what they said.
    // lKnowable: a lost write is read back to learn what it did; it is never left unknown.
    void loop(const std::string& name, std::function<WriteResult::Kind()> run, bool lKnowable,
              bool lSeries = false) {
        fault_loop::Operation op;
        op.name = name;
        op.tables = {"citas"};
        if (lSeries) op.tables.push_back("citas_series");
        op.column = "start";
        op.reset = [this, lSeries] { lSeries ? resetSeries() : reset(); };
        WriteResult::Kind said = WriteResult::Failed;
        op.run = [&] {
            said = run();
            return said == WriteResult::Done;
        };
        const auto state = [this, lSeries] { return lSeries ? rows() + "; " + series() : rows(); };
        op.state = state;
        op.reports = [this] { return static_cast<int>(reported.size()); };
        op.reset();
        ASSERT_TRUE(op.run()) << name << " fails without a fault";
        op.after = state();
        op.reset();
        const std::string before = state();
        op.allowed = {op.after, before};
        std::map<WriteResult::Kind, int> told;
        op.promise = [&](bool) -> std::string {
            ++told[said];
            const std::string now = state();
            if (std::getenv("FAULT_LOOP_VERBOSE")) std::printf("    said %d\n", int(said));
            if (said == WriteResult::Failed && now != before)
                return "said failed, but it was written";
            if (said != WriteResult::Failed && said != WriteResult::Done &&
                said != WriteResult::Unknown)
                return "said someone else's change was in the way";
            return "";
        };
        auto counts = fault_loop::run(op, GetParam(), *probe);
        EXPECT_GT(counts.failures, 0) << name << ": no call of it was counted";
        --told[WriteResult::Done];  // the run that met no failure
        std::printf("  %s: done %d (recovered), failed %d, may have been written %d\n",
                    name.c_str(), told[WriteResult::Done], told[WriteResult::Failed],
                    told[WriteResult::Unknown]);
        if (lKnowable) {
            EXPECT_EQ(told[WriteResult::Unknown], 0) << name;
        }
    }

    // A daily series of three from 2024-05-06 (its rows idx 1 to 3), nothing else.
    void resetSeries() {
        srv->End();
        srv = connect("FAULT_APP", kDatabase);
        for (const char* t : {"citas", "citas_series", "citas_series_rows"})
            ASSERT_TRUE(admin->Execute(std::string("TRUNCATE TABLE ") + t));
        Series s;
        s.cRrule = "FREQ=DAILY;COUNT=3";
        s.dFirst = Date::fromYmd(2024, 5, 6);
        s.nStart = 900;
        s.nEnd = 930;
        s.cSubject = "standup";
        int made = 0;
        ASSERT_TRUE(CreateSeries(*admin, s, Date::today(), made));
        reported.clear();
    }
    std::string series() {
        auto q = admin->Query(
            "SELECT CONCAT_WS(':', (SELECT GROUP_CONCAT(CONCAT_WS('/', id, rrule, exdates, "
            "start, subject) ORDER BY id) FROM citas_series), (SELECT GROUP_CONCAT(CONCAT_WS('/', "
            "idx, series, dday) ORDER BY idx) FROM citas_series_rows))");
        std::string s = q->FieldGet(1).toText();
        q->End();
        return s;
    }

    TestDb db;
    std::shared_ptr<TBrovanSrv> admin, srv, probe;
    std::vector<int> reported;
};

AppointmentRow moved(AppointmentRow row) {
    row.start = 1400;
    row.endi = 1500;
    row.subject = "moved";
    return row;
}

TEST_P(AppFaultLoop, Insert) {
    const AppointmentRow added{0, Date::fromYmd(2024, 5, 8), 800, 830, "new", std::nullopt};
    loop(
        "InsertAppointment", [&] { return InsertAppointment(*srv, AppointmentValues(added)).kind; },
        false);
}

TEST_P(AppFaultLoop, Update) {
    loop(
        "UpdateAppointment",
        [&] {
            auto base = read(1);
            return base ? UpdateAppointment(*srv, *base, AppointmentValues(moved(*base))).kind
                        : WriteResult::Failed;
        },
        true);
}

TEST_P(AppFaultLoop, Delete) {
    loop(
        "DeleteAppointment",
        [&] {
            auto base = read(2);
            return base ? DeleteAppointment(*srv, 2, base).kind : WriteResult::Failed;
        },
        true);
}

TEST_P(AppFaultLoop, UndoOfAMove) {
    loop(
        "ApplyChange",
        [&] {
            auto now = read(1);
            return now ? ApplyChange(*srv, now, moved(*now)).kind : WriteResult::Failed;
        },
        true);
}

// A save of the whole series from the dialog: one transaction, whose COMMIT alone may
// leave it unknown.
TEST_P(AppFaultLoop, SaveOfASeries) {
    loop(
        "RewriteSeries",
        [&] {
            std::optional<Series> asRead;
            if (!ReadSeries(*srv, 1, asRead) || !asRead) return WriteResult::Failed;
            Series mine = *asRead;
            mine.cSubject = "renamed";
            return RewriteSeries(*srv, *asRead, mine, asRead->dFirst, Date::today()).kind;
        },
        false, true);
}

// An iCalendar import: one transaction of a new row and a changed one, whose COMMIT alone
// may leave it unknown; never told as failed once saved.
TEST_P(AppFaultLoop, ImportOfAFile) {
    loop(
        "StoreAppointments",
        [&] {
            Appointment added;
            added.dDay = Date::fromYmd(2024, 5, 8);
            added.nStart = 800;
            added.nEnd = 830;
            added.cSubject = "imported";
            Appointment changed;
            changed.nIdx = 1;
            changed.dDay = Date::fromYmd(2024, 5, 6);
            changed.nStart = 1400;
            changed.nEnd = 1500;
            changed.cSubject = "moved";
            StoreCount count;
            if (StoreAppointments(*srv, {added, changed}, count)) return WriteResult::Done;
            return count.lUnknown ? WriteResult::Unknown : WriteResult::Failed;
        },
        false);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Fates, AppFaultLoop, ::testing::Values(Fate::NotSent, Fate::AnswerLost),
                         [](const auto& info) {
                             return info.param == Fate::NotSent ? "NotSent" : "AnswerLost";
                         });
