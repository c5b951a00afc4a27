// The program's own writes of citas against the test server: values bound exactly as
// given, only the changed columns written, and another person's change never overwritten.
#include <gtest/gtest.h>

#include "app/appointment_sql.h"
#include "db/query.h"
#include "shell_fixture.h"

using namespace brovan;

namespace {

class AppointmentWrites : public ShellTest {
protected:
    // A column exactly as stored, blanks included; "NULL" for none.
    std::string stored(int idx, const std::string& column) {
        auto q = admin->Query("SELECT HEX(" + column + ") AS h, " + column +
                              " IS NULL AS n FROM citas WHERE idx = " + std::to_string(idx));
        EXPECT_TRUE(q && !q->Eof());
        if (!q || q->Eof()) return "missing";
        std::string out = q->FieldGet("n").toBool() ? "NULL" : q->FieldGet("h").toText();
        out.erase(out.find_last_not_of(' ') + 1);  // the library pads character columns
        q->End();
        return out;
    }
    static std::string hex(const std::string& s) {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (const unsigned char c : s) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
    const Date day = Date::fromYmd(2031, 5, 6);
};

// The dialog's subject (a padded plain text) goes without the blanks around it, all blanks
// as NULL; every other text exactly, '' apart from NULL; quotes, backslashes and NUL bytes
// as they are.
TEST_F(AppointmentWrites, InsertStoresEveryValueExactly) {
    const std::string hostile = std::string(" O'Brien \\ %_ \"x\"\n\0 end ", 25);
    struct Case {
        const char* name;
        Value subject, texto;
        std::string subjectStored, textoStored;  // hex, or NULL
    };
    const std::vector<Case> cases{
        {"hostile", Value("  O'Brien \\'; --  "), Value(hostile), hex("O'Brien \\'; --"),
         hex(hostile)},
        {"padded blank subject, empty text", Value(std::string(100, ' ')), Value::memo(""), "NULL",
         ""},
        {"subject as read, no text", Value::memo(" as read"), Value(), hex(" as read"), "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteResult r = InsertAppointment(*admin, {{"dstart", day},
                                                         {"start", 0},
                                                         {"endi", 2400},
                                                         {"subject", c.subject},
                                                         {"texto", c.texto}});
        ASSERT_EQ(r.kind, WriteResult::Done);
        ASSERT_TRUE(r.row);
        EXPECT_EQ(stored(r.row->idx, "subject"), c.subjectStored);
        EXPECT_EQ(stored(r.row->idx, "texto"), c.textoStored);
        EXPECT_EQ(rows("idx = " + std::to_string(r.row->idx)).at(0).start, 0);
        if (c.textoStored != "NULL") {
            EXPECT_EQ(hex(r.row->text.value_or("-")), c.textoStored);
        }
    }
    EXPECT_TRUE(errors.empty());
}

// A change writes only its columns, over the row as read: a change by another person in
// between is found (Changed, with their row) and nothing is written; a deleted row is Gone.
TEST_F(AppointmentWrites, UpdateWritesOnlyItsColumnsOverTheRowAsRead) {
    const std::string text = "keep me \\ 'exactly'  ";
    const WriteResult added = InsertAppointment(*admin, {{"dstart", day},
                                                         {"start", 900},
                                                         {"endi", 930},
                                                         {"subject", Value("a")},
                                                         {"texto", Value(text)}});
    ASSERT_TRUE(added.row);
    const AppointmentRow base = *added.row;
    WriteResult r = UpdateAppointment(*admin, base, {{"subject", Value("b'\\")}});
    ASSERT_EQ(r.kind, WriteResult::Done);
    EXPECT_EQ(r.row->subject, "b'\\");
    EXPECT_EQ(r.row->text, text);
    EXPECT_EQ(stored(base.idx, "texto"), hex(text));
    const AppointmentRow mine = *r.row;
    // Another person changes the text: my row as read no longer matches.
    ASSERT_TRUE(admin->Execute("UPDATE citas SET texto = 'theirs' WHERE idx = ?", {base.idx}));
    r = UpdateAppointment(*admin, mine, {{"start", 1000}});
    ASSERT_EQ(r.kind, WriteResult::Changed);
    EXPECT_EQ(r.row->text, "theirs");
    EXPECT_EQ(rows("idx = " + std::to_string(base.idx)).at(0).start, 900);
    // Undo of my change while theirs is there: refused the same way.
    EXPECT_EQ(ApplyChange(*admin, mine, base).kind, WriteResult::Changed);
    EXPECT_EQ(DeleteAppointment(*admin, base.idx, mine).kind, WriteResult::Done);
    EXPECT_EQ(UpdateAppointment(*admin, mine, {{"start", 1000}}).kind, WriteResult::Gone);
    EXPECT_TRUE(errors.empty());
}

// Undo and redo take a row between states exactly, NULLs and blanks included.
TEST_F(AppointmentWrites, ApplyChangeRestoresRowsExactly) {
    const AppointmentRow before{0, day, std::nullopt, 1200, std::string(" lead"), std::string("")};
    const WriteResult added = InsertAppointment(*admin, AppointmentValues(before));
    ASSERT_TRUE(added.row);
    AppointmentRow was = before;
    was.idx = added.row->idx;
    EXPECT_EQ(*added.row, was);
    AppointmentRow changed = was;
    changed.subject = std::nullopt;
    changed.text = std::string("x\\'y ");
    changed.day = Date();
    WriteResult r = ApplyChange(*admin, was, changed);
    ASSERT_EQ(r.kind, WriteResult::Done);
    EXPECT_EQ(*r.row, changed);
    r = ApplyChange(*admin, changed, std::nullopt);  // the add undone
    ASSERT_EQ(r.kind, WriteResult::Done);
    EXPECT_TRUE(rows("idx = " + std::to_string(changed.idx)).empty());
    r = ApplyChange(*admin, std::nullopt, changed);  // and redone, with its key
    ASSERT_EQ(r.kind, WriteResult::Done);
    EXPECT_EQ(*r.row, changed);
    EXPECT_EQ(stored(changed.idx, "texto"), hex("x\\'y "));
    EXPECT_EQ(stored(changed.idx, "subject"), "NULL");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
