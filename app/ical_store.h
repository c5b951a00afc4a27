#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ical_mapping.h"

namespace brovan {
class TBrovanSrv;
}

// The rows of citas that iCalendar files carry, read and written through the
// shell's connection. Failures go to the library's error reports.

// The rows matching cCondition (every row for an empty one), by day and time;
// false when they could not be read.
bool ReadAppointments(brovan::TBrovanSrv& oServer, const std::string& cCondition,
                      std::vector<Appointment>& aRows);

// What an import did.
struct StoreCount {
    int nAdded = 0;
    int nUpdated = 0;
    int nSame = 0;    // already held exactly so
    int nSeries = 0;  // of the added and updated: repeating appointments
    bool lCancelled = false;
    // The connection was lost under the COMMIT: the import may have been saved whole.
    bool lUnknown = false;
};

// Writes the rows in one transaction: a row with a key that exists updates it
// (when it differs), any other row is added unless an identical one is there.
// False, with nothing changed, when a statement failed, or when bGoOn (asked before each
// row with the rows done and their number) answers false: then oCount.lCancelled is set.
// False with oCount.lUnknown when the COMMIT's answer was lost: it may have taken effect.
// Series (in the same transaction): one whose UID names a series of this table is
// written anew, one held exactly so already is left, any other is added with its rows.
bool StoreAppointments(brovan::TBrovanSrv& oServer, const std::vector<Appointment>& aRows,
                       StoreCount& oCount,
                       const std::function<bool(int nDone, int nTotal)>& bGoOn = {},
                       const std::vector<SeriesEvent>& aSeries = {});

// The rows of citas that are occurrences of a series, as their series (one event each,
// for the export): aRows keeps the others. With lAll every series is given, otherwise
// those with a row among aRows.
bool TakeSeriesRows(brovan::TBrovanSrv& oServer, std::vector<Appointment>& aRows, bool lAll,
                    std::vector<SeriesEvent>& aSeries);

// The server and database behind the connection, for UIDs: "db.host.port.mirel-calendar".
std::string AppointmentOrigin(brovan::TBrovanSrv& oServer);
