// Appointments to iCalendar events and back, without a server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "app/ical_mapping.h"

namespace {

// Local time for the conversions: a zone with summer time, set for each test.
class IcsMapping : public ::testing::Test {
protected:
    // Saves whether TZ was set and its value before forcing Europe/Madrid, so TearDown can put
    // back exactly what was there; tzset makes the C library reread TZ so local-time conversions
    // use the new zone. Madrid is UTC+1 in winter and UTC+2 in summer, which the expected hours of
    // the UTC and New York cases depend on.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz) saved_ = tz;
        // Kept apart from saved_ because an unset TZ has to be restored with unsetenv, not by
        // setting it to some saved value.
        had_ = tz != nullptr;
        setenv("TZ", "Europe/Madrid", 1);
        tzset();
    }
    // Runs after every test, failed ones included, so one test's zone never carries over into the
    // next.
    void TearDown() override {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Holds TZ's text only when had_ is true; otherwise it is left as it was and not read.
    std::string saved_;
    bool had_ = false;
};

// Wraps already CRLF-terminated component text in the calendar header and footer; every line it
// adds ends in CRLF too.
std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + events +
           "END:VCALENDAR\r\n";
}

// The UID is built from a hash of the body, so two different bodies in one calendar get two
// different UIDs. Its domain is not kOrigin, so the import finds no row key in it and the rows
// come back with idx 0, which is why the expected rows below use row()'s default idx.
std::string event(const std::string& body) {
    return "BEGIN:VEVENT\r\nUID:x-" + std::to_string(std::hash<std::string>{}(body)) +
           "@elsewhere\r\nDTSTAMP:20300101T000000Z\r\n" + body + "END:VEVENT\r\n";
}

// The origin that exported UIDs carry after '@'; IdxFromUid and SeriesIdFromUid only accept UIDs
// whose origin matches it.
const std::string kOrigin = "brovan_man.db1.3306.mirel-calendar";

// Fields in the order idx, day, start, end, subject, text. Times are hhmm integers: 930 is 9:30,
// and 2400 is the end of the day.
Appointment row(Date day, int start, int end, std::string subject,
                std::optional<std::string> text = std::nullopt, int idx = 0) {
    return {idx, day, start, end, std::move(subject), std::move(text)};
}

// Export then import with the same origin: each row must come back field for field, idx included,
// which only works because the UID carries the idx.
TEST_F(IcsMapping, ExportedRowsComeBackAsTheyWereWithTheirKeys) {
    const Date day = Date::fromYmd(2030, 5, 6);
    // The rows cover commas, semicolons, a backslash and a newline that must be escaped;
    // multi-byte UTF-8; a 100-character subject, the longest that is not cut; a zero-length
    // appointment (1200 to 1200); an empty subject; and an end at 2400.
    const std::vector<Appointment> rows{
        row(day, 900, 1030, "Team, meeting; room 2", std::string("line one\nline two, \\ ; end"),
            17),
        row(day, 2300, 2400, "Late \xF0\x9F\x8E\x89 party",
            std::string("\xC3\xA9\xC3\xA8 caf\xC3\xA9 "
                        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"),
            18),
        row(day + 1, 0, 15, std::string(100, 'x'), std::nullopt, 19),
        row(day + 2, 1200, 1200, "a moment", std::string(200, 'z'), 20),
        row(day + 3, 800, 900, "", std::nullopt, 21),
    };
    // The second argument is passed through unchanged; only the rows and kOrigin matter for what
    // is checked here.
    const std::string ics = AppointmentsToIcs(rows, 1900000000, kOrigin);
    const IcsRows back = IcsToAppointments(ics, kOrigin);
    EXPECT_EQ(back.aRows, rows);
    // gtest evaluates the streamed message only on failure, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(back.aNotes.empty()) << back.aNotes.front();
    EXPECT_TRUE(back.aSkipped.empty());
    // Each row carries a key the import finds again, and the file is plain CRLF text.
    EXPECT_NE(ics.find("UID:citas-17@" + kOrigin + "\r\n"), std::string::npos);
    // An end at 2400 is written as midnight of the next day, 6 May 24:00 becoming 20300507T000000,
    // with no Z, so it stays local time.
    EXPECT_NE(ics.find("DTEND:20300507T000000\r\n"), std::string::npos);  // 24:00
    // Every LF must follow a CR. The text starts with BEGIN, so the first '\n' is never at index 0
    // and at - 1 stays in range.
    for (std::size_t at = ics.find('\n'); at != std::string::npos; at = ics.find('\n', at + 1)) {
        ASSERT_EQ(ics[at - 1], '\r');
    }
}

TEST_F(IcsMapping, UidsOfOtherProgramsNameNoRow) {
    // A UID survives the round trip only through IdxFromUid, which reads back the positive number
    // between "citas-" and '@' when the origin matches.
    EXPECT_EQ(IdxFromUid(AppointmentUid(42, kOrigin), kOrigin), 42);
    // Written before, with the database name padded by dashes: still this table's row.
    EXPECT_EQ(IdxFromUid("citas-42@brovan_man" + std::string(54, '-') + ".db1.3306.mirel-calendar",
                         kOrigin),
              42);
    // The same key exported from another server or database is another appointment.
    EXPECT_EQ(IdxFromUid(AppointmentUid(42, "brovan_man.db2.3306.mirel-calendar"), kOrigin),
              std::nullopt);
    // Each of these gives nullopt: an empty UID, no digits, a letter among the digits, zero, a
    // number too long to be a key, text after the origin, text before "citas", and a UID with no
    // '@' at all.
    for (const std::string& uid :
         {std::string(), "citas-@" + kOrigin, "citas-4x2@" + kOrigin, "citas-0@" + kOrigin,
          "citas-99999999999@" + kOrigin, "citas-42@" + kOrigin + ".evil", "xcitas-42@" + kOrigin,
          std::string("040000008200E00074C5B7101A82E008")}) {
        EXPECT_EQ(IdxFromUid(uid, kOrigin), std::nullopt) << uid;
    }
}

// Events the table cannot hold as they are, each mapped by the stated rule.
TEST_F(IcsMapping, EventsTheTableCannotHoldAreMappedAndNamed) {
    // Each case is one event body, the rows it must give, and a fragment expected in its single
    // note.
    struct Case {
        const char* name;
        std::string body;
        std::vector<Appointment> rows;
        const char* note;       // a part of the note on the event
        // Only read when rows is empty; then just the row count and the last row's day are
        // checked.
        std::size_t count = 0;  // rows, where they are too many to list
    };
    // With Madrid at UTC+1 on this day, 09:00Z becomes 1000. New York is still at UTC-5 on 9 March
    // 2030 (its summer time starts the next day), so 09:00 there is 14:00Z, which is 1500 here.
    const Date d = Date::fromYmd(2030, 3, 9);  // a Saturday, winter time (UTC+1)
    // Worked mappings: DTEND dates are exclusive, so 9 to 12 March gives 3 rows; 22:00 to 01:30
    // splits into 2200-2400 and 0-130 the next day; 20:00 plus PT4H ends at 2400 with no note;
    // weekly COUNT=4 gives the 9th, 16th, 23rd and 30th, and the EXDATE drops the 16th; a missing
    // end gives a start equal to the end; an escaped comma in LOCATION comes back plain.
    const std::vector<Case> cases{
        {"all day",
         "SUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20300309\r\n",
         {row(d, 0, 2400, "Holiday")},
         "all day"},
        {"all day over three days",
         "SUMMARY:Trip\r\nDTSTART;VALUE=DATE:20300309\r\nDTEND;VALUE=DATE:20300312\r\n",
         {row(d, 0, 2400, "Trip"), row(d + 1, 0, 2400, "Trip"), row(d + 2, 0, 2400, "Trip")},
         "3 rows"},
        {"crossing midnight",
         "SUMMARY:Night\r\nDTSTART:20300309T220000\r\nDTEND:20300310T013000\r\n",
         {row(d, 2200, 2400, "Night"), row(d + 1, 0, 130, "Night")},
         "crosses midnight"},
        {"ending at midnight",
         "SUMMARY:Eve\r\nDTSTART:20300309T200000\r\nDURATION:PT4H\r\n",
         {row(d, 2000, 2400, "Eve")},
         nullptr},
        {"UTC",
         "SUMMARY:Call\r\nDTSTART:20300309T090000Z\r\nDTEND:20300309T093000Z\r\n",
         {row(d, 1000, 1030, "Call")},
         "from UTC"},
        {"UTC in summer time",
         "SUMMARY:Call\r\nDTSTART:20300709T090000Z\r\nDURATION:PT1H\r\n",
         {row(Date::fromYmd(2030, 7, 9), 1100, 1200, "Call")},
         "from UTC"},
        {"known zone",
         "SUMMARY:NY\r\nDTSTART;TZID=America/New_York:20300309T090000\r\n"
         "DTEND;TZID=America/New_York:20300309T100000\r\n",
         {row(d, 1500, 1600, "NY")},
         "to local time"},
        {"unknown zone",
         "SUMMARY:Odd\r\nDTSTART;TZID=Nowhere/Else:20300309T090000\r\n"
         "DTEND;TZID=Nowhere/Else:20300309T100000\r\n",
         {row(d, 900, 1000, "Odd")},
         "unknown"},
        {"weekly, three times, one excluded",
         "SUMMARY:Gym\r\nDTSTART:20300309T070000\r\nDTEND:20300309T080000\r\n"
         "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE:20300316T070000\r\n",
         {row(d, 700, 800, "Gym"), row(d + 14, 700, 800, "Gym"), row(d + 21, 700, 800, "Gym")},
         "3 occurrence"},
        {"daily for ever: the first year",
         "SUMMARY:Pill\r\nDTSTART:20300309T080000\r\nDURATION:PT5M\r\nRRULE:FREQ=DAILY\r\n",
         {},
         "first year",
         366},
        {"ten years long",
         "SUMMARY:Decade\r\nDTSTART;VALUE=DATE:20300309\r\nDTEND;VALUE=DATE:20400309\r\n",
         {},
         "at most 1000 rows",
         1000},
        {"a long subject",
         "SUMMARY:" + std::string(120, 's') + "\r\nDTSTART:20300309T090000\r\nDESCRIPTION:body\r\n",
         {row(d, 900, 900, std::string(100, 's'), std::string(120, 's') + "\nbody")},
         "cut to 100"},
        {"a location",
         "SUMMARY:Lunch\r\nDTSTART:20300309T130000\r\nLOCATION:Bar\\, 5\r\n",
         {row(d, 1300, 1300, "Lunch", std::string("Location: Bar, 5"))},
         "location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is run as the only event of its own calendar, so the notes and skips belong to
        // it alone.
        const IcsRows got = IcsToAppointments(calendar(event(c.body)), kOrigin);
        // For the capped cases the last day is d + count - 1: 366 daily rows end at d + 365, and
        // 1000 all-day rows end at d + 999.
        if (c.rows.empty()) {
            ASSERT_EQ(got.aRows.size(), c.count);
            EXPECT_EQ(got.aRows.back().dDay, d + static_cast<int>(c.count) - 1);
        } else {
            EXPECT_EQ(got.aRows, c.rows);
        }
        EXPECT_TRUE(got.aSkipped.empty());
        // The note is matched by substring, and there must be exactly one; a null note means none
        // at all.
        if (c.note) {
            ASSERT_EQ(got.aNotes.size(), 1u);
            EXPECT_NE(got.aNotes[0].find(c.note), std::string::npos) << got.aNotes[0];
        } else {
            EXPECT_TRUE(got.aNotes.empty());
        }
    }
}

TEST_F(IcsMapping, WhatCannotBeImportedIsNamedNotDropped) {
    // The three bad components come first and the good event last, so passing shows that one
    // refused component does not stop the rest from importing.
    const IcsRows got =
        IcsToAppointments(calendar(event("SUMMARY:No start\r\n") +
                                   event("SUMMARY:Huge\r\nDTSTART:20300309T090000\r\nDESCRIPTION:" +
                                         std::string(70000, 'h') + "\r\n") +
                                   "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:A task\r\nEND:VTODO\r\n" +
                                   event("SUMMARY:Kept\r\nDTSTART:20300309T090000\r\n")),
                          kOrigin);
    // The skips come back in file order: the event with no DTSTART, the one whose 70000-byte
    // DESCRIPTION is over 65535 bytes, then the VTODO.
    ASSERT_EQ(got.aRows.size(), 1u);
    EXPECT_EQ(got.aRows[0].cSubject, "Kept");
    ASSERT_EQ(got.aSkipped.size(), 3u);
    EXPECT_NE(got.aSkipped[0].find("No start"), std::string::npos);
    EXPECT_NE(got.aSkipped[1].find("over 65535 bytes"), std::string::npos);
    EXPECT_NE(got.aSkipped[2].find("VTODO"), std::string::npos);
}

// Files that crashed or froze the import: each ends at once with its events named.
TEST_F(IcsMapping, HostileRulesAndComponentsAreRefusedOrCutAndNamed) {
    // Put after every case's body, so each case also shows that parsing goes on past the refused
    // component.
    const std::string kept = event("SUMMARY:Kept\r\nDTSTART:20300309T090000\r\n");
    // A zone whose standard-time rule repeats every minute; the event in that case names it
    // through TZID.
    const std::string restlessZone =
        "BEGIN:VTIMEZONE\r\nTZID:Every/Minute\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\n"
        "END:VTIMEZONE\r\n";
    struct Case {
        const char* name;
        std::string body;  // before the kept event
        const char* skipped;
    };
    // Each case must be refused by itself, with one skip line holding the given fragment: SECONDLY
    // rules, MINUTELY limited to certain days, HOURLY from a date-only start, and DAILY or MONTHLY
    // rules on dates that never exist.
    const std::vector<Case> cases{
        {"unknown component", "BEGIN:VFOO\r\nX-A:1\r\nEND:VFOO\r\n", "unknown kind"},
        {"misspelt event", "BEGIN:VE0ENT\r\nSUMMARY:x\r\nEND:VE0ENT\r\n", "unknown kind"},
        {"every second on a day that does not exist",
         event("SUMMARY:S\r\nDTSTART:20300115T100000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;"
               "BYMONTHDAY=30\r\n"),
         "more often than once a minute"},
        {"every second of December from January",
         event("SUMMARY:S\r\nDTSTART:20300115T100000\r\nRRULE:FREQ=SECONDLY;BYMONTH=12\r\n"),
         "more often than once a minute"},
        {"second 60",
         event("SUMMARY:S\r\nDTSTART:20300115T100000\r\nRRULE:FREQ=SECONDLY;COUNT=25563;"
               "BYSECOND=60\r\n"),
         "more often than once a minute"},
        {"every minute on a day that does not exist",
         event("SUMMARY:M\r\nDTSTART:20300115T100000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;"
               "BYMONTHDAY=30\r\n"),
         "on chosen days"},
        {"every other hour from a whole day",
         event("SUMMARY:H\r\nDTSTART;VALUE=DATE:20300115\r\nRRULE:FREQ=HOURLY;INTERVAL=2;"
               "BYHOUR=18,15\r\n"),
         "from a whole day"},
        {"daily on a day that does not exist",
         event("SUMMARY:D\r\nDTSTART:20300115T100000\r\nRRULE:FREQ=DAILY;BYMONTH=2;"
               "BYMONTHDAY=30\r\n"),
         "no occurrence within its first year"},
        {"monthly on a day that does not exist",
         event("SUMMARY:D\r\nDTSTART:20300115T100000\r\nRRULE:FREQ=MONTHLY;BYMONTH=4;"
               "BYMONTHDAY=31\r\n"),
         "no occurrence within its first year"},
        {"a zone that changes every minute",
         restlessZone + event("SUMMARY:Z\r\nDTSTART;TZID=Every/Minute:20300115T100000\r\n"),
         "Every/Minute changes more often than once a year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IcsRows got = IcsToAppointments(calendar(c.body + kept), kOrigin);
        ASSERT_EQ(got.aRows.size(), 1u);
        EXPECT_EQ(got.aRows[0].cSubject, "Kept");
        ASSERT_EQ(got.aSkipped.size(), 1u);
        EXPECT_NE(got.aSkipped[0].find(c.skipped), std::string::npos) << got.aSkipped[0];
    }

    // A rule the day parts allow is still expanded: Feb 29 of 2032, daily.
    const IcsRows leap = IcsToAppointments(
        calendar(event("SUMMARY:L\r\nDTSTART:20310315T100000\r\nRRULE:FREQ=DAILY;BYMONTH=2;"
                       "BYMONTHDAY=29\r\n")),
        kOrigin);
    ASSERT_EQ(leap.aRows.size(), 1u);
    EXPECT_EQ(leap.aRows[0].dDay, Date::fromYmd(2032, 2, 29));

    // Out of time before the first occurrence: named, not imported.
    const IcsRows hurried = IcsToAppointments(
        calendar(event("SUMMARY:P\r\nDTSTART:20300309T080000\r\nRRULE:FREQ=DAILY\r\n")), kOrigin,
        {}, {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    EXPECT_TRUE(hurried.aRows.empty());
    ASSERT_EQ(hurried.aSkipped.size(), 1u);
    EXPECT_NE(hurried.aSkipped[0].find("took too long"), std::string::npos) << hurried.aSkipped[0];

    // Called off between events: nothing comes back.
    int asked = 0;
    // The callback gets a second argument of 2 for the two events and returns whether to go on:
    // the first call returns true (asked becomes 1), the second false, so the import throws
    // IcsCancelled instead of returning partial rows.
    EXPECT_THROW(IcsToAppointments(calendar(kept + kept), kOrigin,
                                   [&](int, int total) {
                                       EXPECT_EQ(total, 2);
                                       return ++asked < 2;
                                   }),
                 IcsCancelled);
}

// Rules whose day parts fall only in periods their INTERVAL skips: the library searched
// for more than a second inside one call, past any budget checked between calls.
TEST_F(IcsMapping, OneCallOfTheExpansionStaysWithinTheBudget) {
    // The same limits are used in both loops, so the reachable rules show that these limits are
    // enough for a normal expansion.
    const IcsLimits tight{std::chrono::milliseconds(300), std::chrono::milliseconds(3000)};
    // From Tuesday 15 January 2030, a 7-day step lands only on Tuesdays, never a Monday; April 31
    // does not exist; a 12-month step from January never reaches June. None has an occurrence, and
    // each must be refused without running out of time.
    for (const char* rule :
         {"FREQ=DAILY;INTERVAL=7;BYDAY=MO",  // from a Tuesday
          "FREQ=DAILY;INTERVAL=2;BYMONTH=4;BYMONTHDAY=31", "FREQ=MONTHLY;INTERVAL=12;BYMONTH=6"}) {
        SCOPED_TRACE(rule);
        const IcsRows got = IcsToAppointments(
            calendar(event(std::string("SUMMARY:I\r\nDTSTART:20300115T100000\r\nRRULE:") + rule +
                           "\r\n")),
            kOrigin, {}, tight);
        EXPECT_TRUE(got.aRows.empty());
        ASSERT_EQ(got.aSkipped.size(), 1u);
        EXPECT_NE(got.aSkipped[0].find("no occurrence within its first year"), std::string::npos)
            << got.aSkipped[0];
    }
    // Intervals that reach their days are expanded as before.
    struct Case {
        const char* rule;
        std::vector<Date> first;
    };
    // Every other week on TU and TH gives 15 and 17 January, skips a week, then 29 and 31; every
    // other month on the 20th gives January, March and May; a 7-day step on TU gives the 15th and
    // 22nd.
    const std::vector<Case> reached{
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=4",
         {Date::fromYmd(2030, 1, 15), Date::fromYmd(2030, 1, 17), Date::fromYmd(2030, 1, 29),
          Date::fromYmd(2030, 1, 31)}},
        {"FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=20;COUNT=3",
         {Date::fromYmd(2030, 1, 20), Date::fromYmd(2030, 3, 20), Date::fromYmd(2030, 5, 20)}},
        {"FREQ=DAILY;INTERVAL=7;BYDAY=TU;COUNT=2",
         {Date::fromYmd(2030, 1, 15), Date::fromYmd(2030, 1, 22)}},
    };
    for (const Case& c : reached) {
        SCOPED_TRACE(c.rule);
        const IcsRows got = IcsToAppointments(
            calendar(event(std::string("SUMMARY:R\r\nDTSTART:20300115T100000\r\nRRULE:") + c.rule +
                           "\r\n")),
            kOrigin, {}, tight);
        std::vector<Date> days;
        for (const Appointment& a : got.aRows) days.push_back(a.dDay);
        EXPECT_EQ(days, c.first);
    }
}

// Rules with several times a day on days that stop early in the window: after the last
// time of the last fitting day, one call of the library walked every time of every day up
// to the next fitting one, years later (2 to 14 s), or up to its last year if none came.
// Each is compared with a plain expansion: every day of the window, every time of the day.
TEST_F(IcsMapping, RulesWithSeveralTimesADayEndWithinTheBudget) {
    const IcsLimits tight{std::chrono::milliseconds(300), std::chrono::milliseconds(3000)};
    const std::string half = "0,30";
    std::string hours;  // every hour
    // Builds "0,1,...,23" so that BYHOUR names every hour.
    for (int h = 0; h < 24; ++h) hours += (h ? "," : "") + std::to_string(h);
    struct Case {
        std::string start;
        std::string rule;
        std::function<bool(Date)> day;  // whether a day fits
        std::vector<int> times;         // the clock times of a day that fits
        std::size_t count = 0;          // COUNT, 0 for none
    };
    // Combines every hour with every minute into hhmm values: {8,12} with {0,30} gives 800, 830,
    // 1200, 1230.
    auto every = [](std::vector<int> hs, std::vector<int> ms) {
        std::vector<int> out;
        for (int h : hs)
            for (int m : ms) out.push_back(h * 100 + m);
        return out;
    };
    std::vector<int> allHours(24);
    for (int h = 0; h < 24; ++h) allHours[static_cast<std::size_t>(h)] = h;
    // This Date numbers Sunday as 1, as the SU case here and the MO,FR case below (2 and 6) show.
    // 29 February 2032 is a Sunday inside the window from 15 March 2031, so the first two cases
    // each produce one day of times.
    auto leapSunday = [](Date d) { return d.month() == 2 && d.day() == 29 && d.weekday() == 1; };
    const std::vector<Case> cases{
        {"20310315T100000",
         "FREQ=DAILY;BYHOUR=" + hours + ";BYMINUTE=" + half + ";BYMONTH=2;BYMONTHDAY=29;BYDAY=SU",
         leapSunday, every(allHours, {0, 30})},
        {"20310315T100000",
         "FREQ=DAILY;BYHOUR=8,12,18;BYMINUTE=0,10,20,30,40,50;BYMONTH=2;BYMONTHDAY=29;BYDAY=SU",
         leapSunday, every({8, 12, 18}, {0, 10, 20, 30, 40, 50})},
        // The same with an end the library only checks once it has found the next day.
        {"20310315T100000",
         "FREQ=DAILY;BYHOUR=" + hours + ";BYMINUTE=" + half +
             ";BYMONTH=2;BYMONTHDAY=29;BYDAY=SU;UNTIL=20330101T000000",
         leapSunday, every(allHours, {0, 30})},
        // The start's own day fits, its times are past: the first is a year on, on the
        // window's last day, before the start's time.
        {"20310315T200000",
         "FREQ=DAILY;BYHOUR=8,12,18;BYMONTH=3;BYMONTHDAY=15",
         [](Date d) { return d.month() == 3 && d.day() == 15; },
         {800, 1200, 1800}},
        {"20310315T100000",
         "FREQ=DAILY;INTERVAL=2;BYHOUR=8,20;BYMONTH=3;BYDAY=MO,FR",
         [](Date d) {
             // The INTERVAL=2 steps are counted from the start, so only even day distances from 15
             // March 2031 fit, and then only Mondays and Fridays in March.
             return (d - Date::fromYmd(2031, 3, 15)) % 2 == 0 && d.month() == 3 &&
                    (d.weekday() == 2 || d.weekday() == 6);
         },
         {800, 2000}},
        {"20310315T100000",
         "FREQ=WEEKLY;BYDAY=SU,WE;BYMONTH=2;BYHOUR=9,17;COUNT=5",
         [](Date d) { return d.month() == 2 && (d.weekday() == 1 || d.weekday() == 4); },
         {900, 1700},
         5},
        {"20310315T100000",
         "FREQ=MONTHLY;BYMONTHDAY=29;BYMONTH=2;BYHOUR=8,12",
         [](Date d) { return d.month() == 2 && d.day() == 29; },
         {800, 1200}},
        // The library reads a place in the month (1SU) or a day from its end (-1) at
        // FREQ=DAILY as a day no date has: nothing, after searching to its last year.
        {"20310315T100000", "FREQ=DAILY;BYDAY=1SU;BYHOUR=8,12", [](Date) { return false; }, {}},
        {"20310315T100000",
         "FREQ=DAILY;BYMONTHDAY=-1;BYHOUR=8,9;COUNT=3",
         [](Date) { return false; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Reads "YYYYMMDDTHHMMSS": characters 9 to 12 are HHMM, so "20310315T200000" gives 15
        // March 2031 and 2000.
        const Date first = Date::fromYmd(std::stoi(c.start.substr(0, 4)),
                                         static_cast<unsigned>(std::stoi(c.start.substr(4, 2))),
                                         static_cast<unsigned>(std::stoi(c.start.substr(6, 2))));
        const int startTime = std::stoi(c.start.substr(9, 4));
        // A plain expansion over the window from the start instant to the same instant 366 days
        // later: on the first day only times at or after the start, and on the last day only times
        // before it. For the case that starts at 20:00 on 15 March, every time that day is too
        // early, and all of 800, 1200 and 1800 on 15 March 2032 come before 2000, so exactly those
        // three are expected.
        std::vector<std::pair<Date, int>> want;
        for (Date d = first; d <= first + 366; d += 1) {
            if (!c.day(d)) continue;
            for (int t : c.times) {
                const bool afterStart = d > first || t >= startTime;
                const bool beforeEnd = d < first + 366 || t < startTime;
                // COUNT keeps only the first c.count occurrences, in day and then time order.
                if (afterStart && beforeEnd && (!c.count || want.size() < c.count)) {
                    want.emplace_back(d, t);
                }
            }
        }
        const IcsRows got =
            IcsToAppointments(calendar(event("SUMMARY:T\r\nDTSTART:" + c.start +
                                             "\r\nDURATION:PT5M\r\nRRULE:" + c.rule + "\r\n")),
                              kOrigin, {}, tight);
        std::vector<std::pair<Date, int>> rows;
        for (const Appointment& a : got.aRows) rows.emplace_back(a.dDay, a.nStart);
        EXPECT_EQ(rows, want);
        // An exact match alone is not enough: a "took too long" note or skip would mean the budget
        // was reached, so neither may appear.
        for (const std::string& line : got.aNotes) {
            EXPECT_EQ(line.find("took too long"), std::string::npos) << line;
        }
        for (const std::string& line : got.aSkipped) {
            EXPECT_EQ(line.find("took too long"), std::string::npos) << line;
        }
    }
}

TEST_F(IcsMapping, ZonesAreNamedAsTheFileNamesThem) {
    // The note must use the TZID as written in the file.
    const IcsRows got = IcsToAppointments(
        calendar(event("SUMMARY:NY\r\nDTSTART;TZID=America/New_York:20300309T090000\r\n")),
        kOrigin);
    ASSERT_EQ(got.aNotes.size(), 1u);
    EXPECT_NE(got.aNotes[0].find("converted from America/New_York to local time"),
              std::string::npos)
        << got.aNotes[0];
}

TEST_F(IcsMapping, DamagedFilesAreRefusedWithTheReason) {
    // Each file must throw an IcsError whose message contains the reason; returning at all is
    // reported as a failure.
    const std::string good = event("SUMMARY:Fine\r\nDTSTART:20300309T090000\r\n");
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    };
    // The picture is built with an explicit length of 10 because it contains NUL bytes, where a
    // plain C-string would stop. A lone 0xE9 byte is not valid UTF-8. Cutting the last 20 bytes
    // drops the 15-byte "END:VCALENDAR\r\n" and "ENT\r\n", leaving "END:VEV" at the end.
    const std::vector<Case> cases{
        {"empty", "", "does not begin with BEGIN:VCALENDAR"},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not UTF-8"},
        {"not UTF-8", calendar(event("SUMMARY:caf\xE9\r\nDTSTART:20300309T090000\r\n")),
         "not UTF-8"},
        {"cut short", calendar(good).substr(0, calendar(good).size() - 20), "cut short"},
        {"a bad date", calendar(event("SUMMARY:x\r\nDTSTART:2030-13-45\r\n")), "no valid start"},
        {"a bad end",
         calendar(event("SUMMARY:x\r\nDTSTART:20300309T090000\r\nDTEND:20301309T100000\r\n")),
         "no valid end"},
        {"a line without a colon", calendar(good + "THIS IS NOT A LINE\r\n"), "damaged"},
        {"a day that does not exist in RDATE",
         calendar(event("SUMMARY:x\r\nDTSTART;VALUE=DATE:20270901\r\n"
                        "RDATE;VALUE=DATE:20270931\r\n")),
         "invalid RDATE"},
        {"February 30 in RDATE",
         calendar(event("SUMMARY:x\r\nDTSTART:20270201T100000\r\nRDATE:20270230T100000\r\n")),
         "invalid RDATE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            IcsToAppointments(c.file, kOrigin);
            ADD_FAILURE() << "accepted";
        } catch (const IcsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

// Recurring events the table of series holds come back as series, with their rule and
// EXDATEs; the export writes a series as one event that reads back the same.
TEST_F(IcsMapping, RecurringEventsBecomeSeriesAndSeriesExportAsOneEvent) {
    // Only Gym and Birthday fit the table of series; the zoned, midnight-crossing and BYSETPOS
    // rules are expanded into rows.
    const std::string file = calendar(
        event("SUMMARY:Gym\r\nDTSTART:20300115T180000\r\n"
              "DTEND:20300115T193000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH;UNTIL=20300601T000000\r\n"
              "EXDATE:20300122T180000\r\n") +
        event("SUMMARY:Birthday\r\nDTSTART;VALUE=DATE:20300310\r\nRRULE:FREQ=YEARLY\r\n") +
        // What the table of series cannot hold keeps today's mapping: rows.
        event("SUMMARY:Zoned\r\nDTSTART;TZID=America/New_York:20300115T090000\r\n"
              "RRULE:FREQ=DAILY;COUNT=2\r\n") +
        event("SUMMARY:Night\r\nDTSTART:20300115T230000\r\nDTEND:20300116T010000\r\n"
              "RRULE:FREQ=DAILY;COUNT=2\r\n") +
        event("SUMMARY:Set\r\nDTSTART:20300115T090000\r\nRRULE:FREQ=MONTHLY;BYSETPOS=1;"
              "BYDAY=MO;COUNT=2\r\n"));
    // The fifth argument turns on series mapping; without it the same file gives no series, as
    // checked below.
    const IcsRows got = IcsToAppointments(file, kOrigin, {}, {}, true);
    ASSERT_EQ(got.aSeries.size(), 2u);
    const SeriesEvent& gym = got.aSeries[0];
    // UNTIL at midnight of 1 June is widened to 235959 of that day, so the 1 June date itself is
    // still part of the series.
    EXPECT_EQ(gym.cRrule, "FREQ=WEEKLY;BYDAY=TU,TH;UNTIL=20300601T235959");
    EXPECT_EQ(gym.oFirst.dDay, Date::fromYmd(2030, 1, 15));
    EXPECT_EQ(gym.oFirst.nStart, 1800);
    EXPECT_EQ(gym.oFirst.nEnd, 1930);
    EXPECT_EQ(gym.oFirst.cSubject, "Gym");
    EXPECT_EQ(gym.aExdates, std::vector<Date>{Date::fromYmd(2030, 1, 22)});
    // The all-day yearly event becomes a series whose first appointment runs to 2400.
    EXPECT_EQ(got.aSeries[1].cRrule, "FREQ=YEARLY");
    EXPECT_EQ(got.aSeries[1].oFirst.nEnd, 2400);
    // Zoned 2 rows, Night 2 x 2 pieces, Set 2 rows.
    EXPECT_EQ(got.aRows.size(), 8u);
    int kept = 0;
    for (const std::string& note : got.aNotes) {
        if (note.find("kept as a repeating appointment") != std::string::npos) ++kept;
    }
    // Exactly two notes must carry this phrase.
    EXPECT_EQ(kept, 2);
    // Without the table of series, as before: rows only.
    EXPECT_TRUE(IcsToAppointments(file, kOrigin).aSeries.empty());

    // Written and read back: the same series, named by its UID.
    SeriesEvent mine = gym;
    mine.nId = 7;
    // Exports only the series, with no rows; the RRULE is written with UNTIL before BYDAY, so the
    // exact text is matched.
    const std::string ics = AppointmentsToIcs({}, 1893456000, kOrigin, {mine});
    EXPECT_NE(ics.find("RRULE:FREQ=WEEKLY;UNTIL=20300601T235959;BYDAY=TU,TH"), std::string::npos)
        << ics;
    EXPECT_NE(ics.find("EXDATE:20300122T180000"), std::string::npos) << ics;
    const IcsRows back = IcsToAppointments(ics, kOrigin, {}, {}, true);
    ASSERT_EQ(back.aSeries.size(), 1u);
    // Equality includes nId 7, which can only come back from the series UID.
    EXPECT_EQ(back.aSeries[0], mine);
    EXPECT_TRUE(back.aRows.empty());
    // Series UIDs and appointment UIDs do not cross over: each reader refuses the other's form.
    EXPECT_EQ(SeriesIdFromUid(SeriesUid(7, kOrigin), kOrigin), 7);
    EXPECT_EQ(IdxFromUid(SeriesUid(7, kOrigin), kOrigin), std::nullopt);
    EXPECT_EQ(SeriesIdFromUid(AppointmentUid(7, kOrigin), kOrigin), std::nullopt);
}

}  // namespace
