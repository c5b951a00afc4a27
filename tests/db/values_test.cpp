/*
 * Checks the value layer that the database code is built on: reading and printing numbers, Value
 * kinds and lenient conversions, the SQL literal writer, the query and insert builders with their
 * name quoting, the switches, the error texts and categories, and the binding helpers. No server
 * is involved. Each test feeds fixed inputs and compares the result with literal text or values,
 * so any change in formatting fails as a string mismatch. The switches keep their setting between
 * calls, so each test that changes one sets it back before it ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "db/binding/mysql_binding.h"
#include "db/builders.h"
#include "db/error.h"
#include "db/literals.h"
#include "db/switches.h"
#include "db/value.h"

using namespace brovan;

using namespace std::string_literals;

// fromText skips leading blanks, reads as far as a number can continue, and stops at the first
// byte that cannot. "  -3.5xyz" gives -3.5 and "12 apples" gives 12. With no number at all ("abc",
// "", "-") it gives 0. toText keeps the digits as read: "12.50" keeps its trailing zero, "007"
// loses its leading zeros, and "5." prints as 5 and counts as whole.
TEST(NumberTest, ReadsTheNumberAtTheStartOfAText) {
    struct Case {
        const char* text;
        std::string literal;
        bool whole;
    } cases[] = {
        {"12", "12", true},
        {"12.50", "12.50", false},
        {"  -3.5xyz", "-3.5", false},
        {"abc", "0", true},
        {"", "0", true},
        {"+7", "7", true},
        {"0.000", "0.000", false},
        {"9007199254740993", "9007199254740993", true},
        {"-", "0", true},
        {"007", "7", true},
        {"-999999999999999999", "-999999999999999999", true},
        {"1234567890123456789", "1234567890123456789", true},
        {"12 apples", "12", true},
        {"5.", "5", true},
    };
    // Each expectation streams the input text, so a failure names its case.
    for (const Case& c : cases) {
        Number n = Number::fromText(c.text);
        EXPECT_EQ(n.toText(), c.literal) << c.text;
        EXPECT_EQ(n.isWhole(), c.whole) << c.text;
    }
    // A Number built from a double prints with two decimals in toText but in shortest form in
    // literal(). A whole double prints with no decimals at all.
    EXPECT_EQ(Number(2.5).toText(), "2.50");  // shown with two decimals
    EXPECT_EQ(Number(2.5).literal(), "2.5");
    EXPECT_EQ(Number(4.0).toText(), "4");
    // toInt truncates toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(Number(-2.9).toInt(), -2);
}

// Numbers that neither a double nor a signed 64-bit integer holds keep their digits.
TEST(NumberTest, KeepsTheDigitsItWasReadWith) {
    // asInt is what toInt must give. Values past the 64-bit range clamp to LLONG_MAX or LLONG_MIN,
    // and tiny values give 0. For the fraction 123456789012345678.91 the expected
    // 123456789012345680 is a nearby double's value, not the truncated digits 123456789012345678.
    struct Case {
        const char* text;
        std::string literal;
        bool whole;
        long long asInt;
    } cases[] = {
        {"123456789012345678.91", "123456789012345678.91", false, 123456789012345680},
        {"18446744073709551615", "18446744073709551615", true, LLONG_MAX},
        {"-9223372036854775808", "-9223372036854775808", true, LLONG_MIN},
        {"-99999999999999999999", "-99999999999999999999", true, LLONG_MIN},
        {"1e70", "1e70", false, LLONG_MAX},
        {"-1.7976931348623157e308", "-1.7976931348623157e308", false, LLONG_MIN},
        {"2.2250738585072014e-308", "2.2250738585072014e-308", false, 0},
        {"12345678901234567890123456789012345.123456789012345678901234567890",
         "12345678901234567890123456789012345.123456789012345678901234567890", false, LLONG_MAX},
        {"1e400", "1e400", false, LLONG_MAX},
        // Beyond the range of a double, by the place of the first digit that counts.
        {"0.5e400", "0.5e400", false, LLONG_MAX},
        {"-0.001e310", "-0.001e310", false, LLONG_MIN},
        {"123e-400", "123e-400", false, 0},
    };
    // Besides the reads, CLIPVALUE2SQL must write each literal exactly as read, so digits a double
    // would lose still reach the SQL.
    for (const Case& c : cases) {
        Number n = Number::fromText(c.text);
        EXPECT_EQ(n.toText(), c.literal) << c.text;
        EXPECT_EQ(n.isWhole(), c.whole) << c.text;
        EXPECT_EQ(n.toInt(), c.asInt) << c.text;
        EXPECT_EQ(CLIPVALUE2SQL(Value(n)), c.literal) << c.text;
    }
    EXPECT_EQ(Number::fromText("0.5e400").toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Number::fromText("-0.5e400").toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Number::fromText("0.5e-400").toDouble(), 0.0);
    // The unsigned maximum keeps all of its digits as a Number, while toInt clamps it to
    // LLONG_MAX.
    EXPECT_EQ(Value(18446744073709551615ull).number().toText(), "18446744073709551615");
    EXPECT_EQ(Value(18446744073709551615ull).toInt(), LLONG_MAX);
    // Equality compares values, not spellings: "12.50" equals "12.5". Yet two neighbours beyond
    // double precision, ...615 and ...614, still compare unequal.
    EXPECT_EQ(Number::fromText("12.50"), Number::fromText("12.5"));
    EXPECT_EQ(Number::fromText("18446744073709551615"), Value(18446744073709551615ull).number());
    EXPECT_FALSE(Number::fromText("18446744073709551615") ==
                 Number::fromText("18446744073709551614"));
    // Computed numbers too large for two decimals are written so that they read back equal.
    for (double d : {1e70, -1.7976931348623157e308, 123456789012345678.0}) {
        // Each text must read back as the very same double, so toText writes as many digits as the
        // round trip needs.
        std::string text = Number(d).toText();
        EXPECT_EQ(Number::fromText(text).toDouble(), d) << text;
    }
    // Infinity has no SQL literal, so it is written as NULL.
    EXPECT_EQ(CLIPVALUE2SQL(Value(std::numeric_limits<double>::infinity())), "NULL");
    // 1e70 has 71 integer digits; with the point and the two decimals of the picture, that gives
    // 71 + 1 + 2 = 74 characters.
    EXPECT_EQ(CLIP2STR(Value(1e70), "999.99").size(), 74u);  // 71 digits, never cut
}

// Ints and doubles share 'N'. A memo is 'M' while the same content as a plain text is 'C'. An
// empty Date is still 'D', and only Value() is 'U'.
TEST(ValueTest, KindLetters) {
    struct Case {
        Value v;
        char kind;
    } cases[] = {
        {Value(), 'U'},
        {Value(5), 'N'},
        {Value(2.5), 'N'},
        {Value("x"), 'C'},
        {Value::memo("x"), 'M'},
        {Value::timestamp("2012-01-01 00:00:00"), 'T'},
        {Value(Date()), 'D'},
        {Value(true), 'L'},
        {Value(ValueArray{1}), 'A'},
        {Value(ValueMap{}), 'H'},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.Kind(), c.kind);
}

// The s suffix makes a std::string, so the zero byte survives construction and text() has 3 bytes.
// Keys iterate in byte order, and uppercase letters sort before lowercase ones, so "Z" comes
// first. This is the order in which the builders later emit the columns of a map.
TEST(ValueTest, TextKeepsZeroBytesAndMapsVisitKeysInByteOrder) {
    Value v("a\0b"s);
    EXPECT_EQ(v.text().size(), 3u);
    ValueMap h{{"start", 1}, {"endi", 2}, {"dstart", Date()}, {"Z", 3}};
    std::string order;
    for (const auto& [k, _] : h) order += k + ",";
    EXPECT_EQ(order, "Z,dstart,endi,start,");
}

// The conversions read what they can: the leading number of a text, true as 1, dates both as
// yyyy-mm-dd and as mm/dd/yyyy, "T" as true and 0 as false.
TEST(ValueTest, LenientReads) {
    EXPECT_EQ(Value("42 apples").toInt(), 42);
    EXPECT_EQ(Value(true).toInt(), 1);
    EXPECT_EQ(Value(Date::fromYmd(2012, 9, 6)).toText(), "2012-09-06");
    EXPECT_EQ(Value("2012-09-06").toDate(), Date::fromYmd(2012, 9, 6));
    EXPECT_EQ(Value("09/06/2012").toDate(), Date::fromYmd(2012, 9, 6));
    EXPECT_TRUE(Value("T").toBool());
    EXPECT_FALSE(Value(0).toBool());
}

// A C text loses its trailing blanks, and a text that ends up empty becomes NULL unless notNull is
// set. A memo keeps its blanks. Logicals write 1 or 0. Quotes, backslashes and zero bytes are
// escaped with a backslash. When a column kind is given, the value is converted to it first: a
// text for 'N' keeps only its leading number, and a text for 'L' gives 0.
TEST(LiteralTest, ClipValueToSql) {
    const Date sep6 = Date::fromYmd(2012, 9, 6);
    // kind overrides the value's own kind letter when set. quote chooses whether texts and dates
    // are wrapped in quotes. notNull asks for an empty literal instead of NULL for empty values,
    // but Value() stays NULL either way.
    struct Case {
        Value v;
        std::optional<char> kind;
        bool quote, notNull;
        std::string sql;
    } cases[] = {
        {Value(5), {}, true, false, "5"},
        {Value(), 'N', true, false, "NULL"},
        {Value(Number::fromText("12.50")), {}, true, false, "12.50"},
        {Value("Ann "), {}, true, false, "'Ann'"},
        {Value(""), {}, true, false, "NULL"},
        {Value("   "), {}, true, false, "NULL"},
        {Value("   "), {}, true, true, "''"},
        {Value("Ann"), {}, false, false, "Ann"},
        {Value(sep6), {}, true, false, "'2012-09-06'"},
        {Value(Date::fromYmd(2000, 1, 1)), {}, true, false, "'2000-01-01'"},
        {Value(Date()), {}, true, false, "NULL"},
        {Value(Date()), {}, true, true, "'    -  -  '"},
        {Value(true), {}, true, false, "1"},
        {Value(false), {}, true, false, "0"},
        {Value::memo(""), {}, true, false, "''"},
        {Value::memo("  two  "), {}, true, false, "'  two  '"},
        // No value is NULL in any column, also where an empty value would not be.
        {Value(), {}, true, false, "NULL"},
        {Value(), 'M', true, false, "NULL"},
        {Value(), 'L', true, true, "NULL"},
        // Computed numbers go with every digit that reads back the same double.
        {Value(40.416775), {}, true, false, "40.416775"},
        {Value(1e-7), {}, true, false, "1e-07"},
        {Value(3.14159265), 'N', true, false, "3.14159265"},
        // A logical read from a stored number writes that number.
        {Value::logicalOf(7), {}, true, false, "7"},
        {Value(ValueArray{1}), {}, true, false, "''"},
        {Value(-1), 'T', true, false, "NULL"},
        {Value(7), 'T', true, false, "7"},
        {Value("O'Brien"), {}, true, false, "'O\\'Brien'"},
        {Value("a\\b"), {}, true, false, "'a\\\\b'"},
        {Value("a\0b"s), {}, true, false, "'a\\0b'"},
        {Value("Señor Müller"), {}, true, false, "'Señor Müller'"},
        {Value::memo("it's"), {}, true, false, "'it\\'s'"},
        // A text for a number column cannot smuggle SQL through.
        {Value("5; DROP TABLE citas"), 'N', true, false, "5"},
        {Value("x"), 'L', true, false, "0"},
        {Value(3), 'C', true, false, "'3'"},
        {Value("2012-09-06"), 'D', true, false, "'2012-09-06'"},
    };
    // Streaming the expected SQL identifies the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(CLIPVALUE2SQL(c.v, c.kind, c.quote, c.notNull), c.sql) << c.sql;
}

// A valid yyyy-mm-dd converts. The zero date, the empty text and an impossible day such as
// February 30 all give an empty Date rather than rolling over.
TEST(LiteralTest, SqlDateToDate) {
    EXPECT_EQ(SQLDATE2CLIP("2012-09-06"), Date::fromYmd(2012, 9, 6));
    EXPECT_TRUE(SQLDATE2CLIP("0000-00-00").isEmpty());
    EXPECT_TRUE(SQLDATE2CLIP("").isEmpty());
    EXPECT_TRUE(SQLDATE2CLIP("2012-02-30").isEmpty());
}

// SQLSTRINGFROMARRAY trims each name, lowercases it and joins with ", ". ARRAYFROMSQLSTRING splits
// on commas without trimming, so " b" keeps its blank. CHECKARRAY unwraps a list whose only
// element is a list and leaves a longer list as it is. CLIP2STR writes logicals as .T./.F.,
// follows the picture's three decimals, and writes dates as mm/dd/yyyy.
TEST(LiteralTest, ListsAndTexts) {
    EXPECT_EQ(SQLSTRINGFROMARRAY({"idx", " Subject "}), "idx, subject");
    EXPECT_EQ(SQLSTRINGFROMARRAY({}), "");
    EXPECT_EQ(ARRAYFROMSQLSTRING("a, b,c"), (std::vector<std::string>{"a", " b", "c"}));
    ValueArray inner{1, 2};
    EXPECT_EQ(CHECKARRAY(ValueArray{Value(inner)}), inner);
    EXPECT_EQ(CHECKARRAY(ValueArray{Value(inner), 3}).size(), 2u);
    EXPECT_EQ(CLIP2STR(true), ".T.");
    EXPECT_EQ(CLIP2STR(false), ".F.");
    EXPECT_EQ(CLIP2STR(Value(2.5), "999.999"), "2.500");
    EXPECT_EQ(CLIP2STR(Value(Date::fromYmd(2012, 9, 6))), "09/06/2012");
}

// The positional arguments, as used here, are fields, tables, where, group by, having, order by,
// limit and rollup. Empty parts are left out and names are lowercased. WITH ROLLUP follows GROUP
// BY, and HAVING comes after it.
TEST(BuilderTest, BuildQuery) {
    EXPECT_EQ(BUILDQUERY(), "SELECT *");
    EXPECT_EQ(BUILDQUERY({"idx", "Subject"}, {"Citas"}, "idx > 3", {}, {}, "subject"),
              "SELECT idx, subject FROM citas WHERE idx > 3 ORDER BY subject");
    EXPECT_EQ(BUILDQUERY({"a", "count(*)"}, {"t"}, {}, "a", "count(*) > 1", {}, "5", true),
              "SELECT a, count(*) FROM t GROUP BY a WITH ROLLUP HAVING count(*) > 1 LIMIT 5");
}

// Values pair with columns in order and the table name is lowercased. The single-row form has a
// blank after each opening parenthesis. With the fifth argument true, each value is a row list,
// written as VALUES(...),(...) with no blank. The sixth argument adds an ON DUPLICATE KEY UPDATE
// clause. A blank text and Value() both become NULL.
TEST(BuilderTest, BuildInsert) {
    EXPECT_EQ(BUILDINSERT("Citas", {"dstart", "endi", "start", "subject", "texto"},
                          {Date::fromYmd(2012, 9, 6), 1030, 1000, "Meeting", "Room 2"}),
              "INSERT INTO citas ( dstart,endi,start,subject,texto) VALUES ( "
              "'2012-09-06',1030,1000,'Meeting','Room 2')");
    EXPECT_EQ(BUILDINSERT("t", {"a", "b"}, {ValueArray{1, "x"}, ValueArray{2, "y"}}, false, true),
              "INSERT INTO t ( a,b) VALUES(1,'x'),(2,'y')");
    EXPECT_EQ(BUILDINSERT("t", {"a"}, {"it's  "}, false, false, "a = a + 1"),
              "INSERT INTO t ( a) VALUES ( 'it\\'s') ON DUPLICATE KEY UPDATE a = a + 1");
    EXPECT_EQ(BUILDINSERT("t", {"a", "b"}, {"  ", Value()}),
              "INSERT INTO t ( a,b) VALUES ( NULL,NULL)");
}

// Names are trimmed. Names of letters, digits and underscores stay bare, including the non-ASCII
// letter in the third case. Any other name, and an all-digit name, is backquoted with inner
// backquotes doubled. So a name holding SQL stays one identifier. sqlTableName handles
// schema.table per part and lowercases both parts.
TEST(BuilderTest, NamesThatAreNotPlainAreBackquoted) {
    struct Case {
        const char* name;
        const char* sql;
    } cases[] = {
        {"subject", "subject"},
        {" dstart ", "dstart"},
        {"año_2", "año_2"},
        {"my note", "`my note`"},
        {"a`b", "`a``b`"},
        {"123", "`123`"},
        {"a) VALUES (1); DROP TABLE t; --", "`a) VALUES (1); DROP TABLE t; --`"},
        {"\"quoted\"", "`\"quoted\"`"},
    };
    for (const Case& c : cases) EXPECT_EQ(sqlName(c.name), c.sql) << c.name;
    EXPECT_EQ(sqlTableName("Brovan_Man.Citas"), "brovan_man.citas");
    EXPECT_EQ(sqlTableName("my table"), "`my table`");
    EXPECT_EQ(BUILDINSERT("t", {"my note", "b"}, {1, 2}),
              "INSERT INTO t ( `my note`,b) VALUES ( 1,2)");
}

// A structure row needs all six fields; the three-field row fails with kStructureSizeError. The
// not-null field must be a bool, since the int 1 fails with kNotNullValueError. FNOTNULL gives NOT
// NULL for a true flag, and also for a column whose name equals the second argument apart from
// case.
TEST(BuilderTest, StructureChecks) {
    EXPECT_EQ(VERIFYSTRUCTURE({{"a", "C", 10, 0, true, Value()}}), std::nullopt);
    EXPECT_EQ(VERIFYSTRUCTURE({{"a", "C", 10}}), kStructureSizeError);
    EXPECT_EQ(VERIFYSTRUCTURE({{"a", "C", 10, 0, 1, Value()}}), kNotNullValueError);
    EXPECT_EQ(FNOTNULL({"a", "C", 10, 0, true, Value()}, "", ""), " NOT NULL ");
    EXPECT_EQ(FNOTNULL({"ID", "N", 10, 0, false, Value()}, "id", ""), " NOT NULL ");
    EXPECT_EQ(FNOTNULL({"b", "N", 10, 0, false, Value()}, "id", "idx"), "");
}

// Called without an argument, a switch only returns its setting. With one, it sets the new value
// and returns the old one: true, then true again while setting false, then false. B_LOWERCASE
// always trims but lowercases only while case sensitivity is off.
TEST(SwitchTest, ReturnPreviousAndChangeOnlyWithAValue) {
    EXPECT_TRUE(B_SETPADRIGHT());
    EXPECT_TRUE(B_SETPADRIGHT(false));
    EXPECT_FALSE(B_SETPADRIGHT());
    B_SETPADRIGHT(true);
    EXPECT_EQ(B_LOWERCASE("  Subject "), "subject");
    B_SETCASESENSITIVE(true);
    EXPECT_EQ(B_LOWERCASE("  Subject "), "Subject");
    B_SETCASESENSITIVE(false);
}

// Unknown codes give an empty text. BRV_SETLANGUAGE accepts lowercase, returns the previous
// language in uppercase, and switches the table the texts come from. The test sets English back at
// the end.
TEST(ErrorTest, MessageTablesAndLanguage) {
    EXPECT_EQ(BRV_GETERROTEXT(kCallArgumentsError), "Invalid parametres in Call Method");
    EXPECT_EQ(BRV_GETERROTEXT(9017), "");
    EXPECT_EQ(BRV_GETERROTEXT(1234), "");
    EXPECT_EQ(BRV_SETLANGUAGE("es"), "EN");
    EXPECT_EQ(BRV_GETERROTEXT(kEmptyStatementError), "No se envio sentencia");
    EXPECT_EQ(BRV_SETLANGUAGE("EN"), "ES");
    EXPECT_EQ(BRV_GETERROTEXT(kEmptyStatementError), "Empty Statement");
}

// A number the library reports shows its meaning in the error dialog: none may lack a text.
TEST(ErrorTest, EveryNamedInternalNumberHasItsText) {
    // Each named code needs a text and, read as internal (second argument true), a category other
    // than kNone.
    for (int code : {kEmptyDatabaseNameError, kStructureSizeError,    kNotNullValueError,
                     kPrimaryKeyError,        kUniqueKeyError,        kAutoIncrementError,
                     kEmptyStatementError,    kEmptyValuesError,      kEmptyTableError,
                     kColumnsValuesError,     kInvalidFieldError,     kFieldNumberError,
                     kFieldNameError,         kFieldGetError,         kResultHandleError,
                     kMultiTableLoadError,    kMultiTableSaveError,   kBackupNoDatabaseError,
                     kMissingQueryError,      kBackupFileError,       kBackupNoTablesError,
                     kMultiTableDeleteError,  kMultiQueryArrayError,  kMultiQueryError,
                     kFieldTypeError,         kExportNameError,       kExcelMissingError,
                     kSpreadsheetError,       kHtmlExtensionError,    kWordMissingError,
                     kDocumentError,          kExportNoTableError,    kExportFileError,
                     kNoServerError,          kServerNameError,       kBackupCreateError,
                     kBackupOpenError,        kNoConnectionError,     kNoTableError,
                     kEmptyAliasError,        kDbfFieldsError,        kCallArgumentsError,
                     kTransactionLostError,   kFileReadError,         kDbfDamagedError,
                     kDbfAliasError,          kNoEmbeddedError,       kEmbeddedUnavailableError,
                     kRowChangedError,        kNoRowKeyError,         kRowsMatchedError,
                     kClauseRefusedError,     kClauseReachError,      kSelfCommittingError,
                     kUnbindableValueError,   kPlaceholderCountError, kArrayBindingError,
                     kTransactionOpenError,   kTransactionEndedError, kTransactionEndedElsewhere,
                     kNullReadError,          kValueFitError}) {
        EXPECT_NE(BRV_GETERROTEXT(code), "") << code;
        EXPECT_NE(errorCategory(code, true), ErrorCategory::kNone) << code;
    }
}

// The category comes from the subsystem and the subcode together. The severity and the two texts
// are fixed and do not take part. A subcode of 0 from MYSQL means kNone.
TEST(ErrorTest, CategoryOfARecord) {
    struct Case {
        const char* subsystem;
        int subcode;
        ErrorCategory category;
    };
    const Case cases[] = {
        {"MYSQL", 0, ErrorCategory::kNone},
        {"MYSQL", kServerLostError, ErrorCategory::kFateUnknown},
        {"MYSQL", kServerGoneError, ErrorCategory::kFateUnknown},
        {"MYSQL", kDeadlockError, ErrorCategory::kDeadlock},
        {"MYSQL", kLockWaitTimeoutError, ErrorCategory::kDeadlock},
        {"MYSQL", kDuplicateKeyError, ErrorCategory::kServerRefusal},
        {"MYSQL", kAccessDeniedError, ErrorCategory::kServerRefusal},
        {"MYSQL", 2003, ErrorCategory::kNoConnection},  // no server at that address
        {"MYSQL", kOutOfSyncError, ErrorCategory::kUsage},
        {"MYSQL", 2027, ErrorCategory::kOther},  // a malformed packet
        {"TBROVAN", kTransactionLostError, ErrorCategory::kConnectionLost},
        {"TBROVAN", kNoConnectionError, ErrorCategory::kNoConnection},
        {"TBROVAN", kRowChangedError, ErrorCategory::kRowConflict},
        {"TBROVAN", kMultiQueryError, ErrorCategory::kBatchFailed},
        {"TBROVAN", kBackupCreateError, ErrorCategory::kFile},
        {"TBROVAN", kNoTableError, ErrorCategory::kServerRefusal},
        {"TBROVAN", kEmptyStatementError, ErrorCategory::kUsage},
        // The same number means another thing from another subsystem.
        {"BASE", kArgumentError, ErrorCategory::kUsage},
        {"BASE", kMessageReadError, ErrorCategory::kUsage},
    };
    for (const Case& c : cases) {
        const ErrorRecord r{c.subsystem, c.subcode, 2, "", ""};
        EXPECT_EQ(r.category(), c.category) << c.subsystem << "/" << c.subcode;
    }
}

// The previous handler is put back before any assertion. An ASSERT that returns early would
// otherwise leave installed a lambda that refers to the local seen.
TEST(ErrorTest, RecordOfAnInternalErrorWithoutServer) {
    std::vector<ErrorRecord> seen;
    auto previous = setErrorHandler([&](const ErrorRecord& r) { seen.push_back(r); });
    // With no server, the record gets subsystem TBROVAN and severity 2. Its description is
    // "Internal Error:" plus the code's text, a blank and the extra text, so an empty extra leaves
    // a trailing blank.
    BROVAN_DEFERROR(nullptr, kServerNameError, true);
    BROVAN_DEFERROR(nullptr, kEmptyStatementError, true, "SELECT 1");
    setErrorHandler(previous);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].subsystem, "TBROVAN");
    EXPECT_EQ(seen[0].subcode, kServerNameError);
    EXPECT_EQ(seen[0].severity, 2);
    EXPECT_EQ(seen[0].description, "Internal Error:Invalid Host ");
    EXPECT_EQ(seen[1].description, "Internal Error:Empty Statement SELECT 1");
    // errorRecordText writes "Error", the subsystem and code joined by a slash, two blanks, then
    // the description.
    EXPECT_EQ(errorRecordText(seen[1]),
              "Error TBROVAN/9006  Internal Error:Empty Statement SELECT 1");
}

// BIT is a logical only when one bit wide and the flag is true; otherwise it is a number. bitValue
// reads the bytes most significant first: 0x01, 0x02 gives 1*256 + 2 = 258, and eight 0xff bytes
// give the unsigned maximum.
TEST(BindingTest, BitColumnsAreNumbersUnlessOneBitWide) {
    EXPECT_EQ(fieldKind(kBitType, true, 1), 'L');
    EXPECT_EQ(fieldKind(kBitType, false, 1), 'N');
    EXPECT_EQ(fieldKind(kBitType, true, 8), 'N');
    EXPECT_EQ(fieldKind(1, true, 4), 'L');  // TINYINT follows the switch whatever its width
    EXPECT_EQ(bitValue(""), 0u);
    EXPECT_EQ(bitValue("\x01\x02"), 258u);
    EXPECT_EQ(bitValue(std::string(8, '\xff')), 18446744073709551615ull);
}

TEST(BindingTest, AndEscapeAndReadFile) {
    // 0x1F0F0 & 0xFF keeps 0xF0. -1 acts as all ones, so the AND returns the other operand.
    EXPECT_EQ(MYAND(0x1F0F0, 0xFF), 0xF0u);
    EXPECT_EQ(MYAND(-1, 0x7FFFFFFF), 0x7FFFFFFFu);
    // Quotes and newlines become backslash escapes. B_READFILE returns an empty text for an empty
    // name or a missing file instead of failing.
    EXPECT_EQ(VAL2ESCAPE(""), "");
    EXPECT_EQ(VAL2ESCAPE("a'b\n"), "a\\'b\\n");
    EXPECT_EQ(B_READFILE(""), "");
    EXPECT_EQ(B_READFILE("/nonexistent/file"), "");
}
