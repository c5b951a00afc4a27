#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/appointment_row.h"
#include "app/bound_sql.h"
#include "core/program_date.h"
#include "db/value.h"

namespace brovan {
class TBrovanSrv;
}

// The statements of the appointment table citas that the shell writes itself.

// The rows a view shows: every row whose day lies from dFrom to dTo, whatever
// its time. The view's hours (nFromHour, nToHour) do not narrow it: a grid
// shows the appointments outside its hours at its edges, so that none of the
// shown days is missed (loaded, exported or watched). An empty dFrom sets no
// lower limit; an empty dTo matches nothing. In the order of the rows' day,
// start and key, so that equal starts keep their order across reloads.
std::string SelectRangeSql(Date dFrom, Date dTo, int nFromHour, int nToHour);
// The WHERE condition of SelectRangeSql alone.
std::string RangeConditionSql(Date dFrom, Date dTo, int nFromHour, int nToHour);

// "DELETE FROM citas WHERE idx = 17"
std::string DeleteSql(int nIdx);

// The key condition of the update: "idx = 17"
std::string KeyCondition(int nIdx);

// ---- Every read and write of citas the program makes, on the connection given (the
// data worker's). Writes change a row only while it is as read (UnchangedCondition plus
// the matched rows), so that another person's change is never overwritten unseen. Every
// value travels bound, never inside the statement's text. The reasons of a failure go to
// the connection's reports; false: it failed.

// The WHERE of a write that may touch the row only while it is as read, NULL compared as
// NULL and an empty text as '': "idx = ? AND dstart <=> ? AND ... AND texto <=> ?".
BoundSql UnchangedCondition(const AppointmentRow& row);

// The rows of a SelectRangeSql statement, in its order.
bool LoadAppointments(brovan::TBrovanSrv& srv, const std::string& cSelect,
                      std::vector<AppointmentRow>& rows);
// The row with key nIdx as the table holds it now; row is empty when there is none.
bool ReadAppointmentRow(brovan::TBrovanSrv& srv, int nIdx, std::optional<AppointmentRow>& row);

// Every column of a row but its key, NULLs and empty texts kept apart.
brovan::ValueMap AppointmentValues(const AppointmentRow& row);

struct WriteResult {
    // Done: the write took effect (a failure after it, as of reading the row back, does
    // not undo that). Unknown: the connection was lost while the server had the write (or
    // its COMMIT), and what it did could not be read back: it may have taken effect.
    enum Kind { Done, Gone, Changed, Failed, Unknown } kind = Failed;
    // Done: the row as written (nothing after a delete); Changed: the row as another
    // person left it.
    std::optional<AppointmentRow> row;
};
// A write whose connection was lost under it reads the row again to learn what it did:
// Done when the row is as the write leaves it, Failed when it is still as before, Changed
// or Gone as someone else left it; Unknown when that read fails too. A new row has no key
// to read it by: its lost write is Unknown.

// Adds a row of values; Done with the row as stored. A subject given as a plain text (the
// dialog's, padded) is stored without the blanks around it and all blanks as NULL; every
// other text exactly as given (an empty one as ''), no value as NULL.
WriteResult InsertAppointment(brovan::TBrovanSrv& srv, const brovan::ValueMap& values);
// One UPDATE of values (only those columns, values as InsertAppointment stores them) that
// takes effect only while the row is still as base. No values: nothing is written, Done
// while the row is as base.
WriteResult UpdateAppointment(brovan::TBrovanSrv& srv, const AppointmentRow& base,
                              const brovan::ValueMap& values);
// Deletes the row with key nIdx, whatever it holds now; Done with the row as it was
// deleted (so that it can be put back), Gone when there was none. asRead, the row as
// last read, spares reading it first while nobody changed it.
WriteResult DeleteAppointment(brovan::TBrovanSrv& srv, int nIdx,
                              std::optional<AppointmentRow> asRead = std::nullopt);
// Takes a row from one state to another, both as this program last wrote or read them
// (undo and redo): from and to: every column as to, while the row is as from; to alone:
// the row added again with its key, unless the key is taken; from alone: deleted while
// it is as from. Changed (with the row as it is) or Gone when another person's change
// is in the way: then nothing was written.
WriteResult ApplyChange(brovan::TBrovanSrv& srv, const std::optional<AppointmentRow>& from,
                        const std::optional<AppointmentRow>& to);
