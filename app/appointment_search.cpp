/*
 * Searches appointments for typed words with two queries. The first counts how many rows each word
 * starts, and those counts decide where the second query begins walking, with the result capped at
 * nLimit. Server errors are caught for the duration of the search. Where the connection has its
 * own callback, it is wrapped so the callback still fires. Otherwise an ErrorCapture gathers the
 * reason.
 */
#include "app/appointment_search.h"

#include <algorithm>
#include <optional>

#include "app/error_capture.h"
#include "app/search_sql.h"
#include "calendar/mirel.h"
#include "calendar/names.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

SearchResult FindAppointments(TBrovanSrv& oServer, const std::string& cText, int nLimit,
                              int nDense) {
    SearchResult out;
    const std::vector<std::string> words = SearchWords(cText);
    if (words.empty()) return out;
    // A connection with reports of its own (the data worker's) keeps them; the reasons reach
    // the user from there. Only one without goes through the process-wide handler.
    bool failed = false;
    // Wrapping keeps the existing report while also recording that this search failed.
    const TBrovanSrv::ErrorCallback previous = oServer.bOnError;
    std::optional<ErrorCapture> capture;
    if (previous) {
        oServer.bOnError = [&failed, previous](TBrovanSrv& s, int n, bool internal,
                                               const std::optional<std::string>& extra) {
            failed = true;
            previous(s, n, internal, extra);
        };
    } else {
        capture.emplace();
    }
    // The destructor puts the previous callback back on every return path. It holds a reference to
    // previous, which was declared earlier and so outlives it.
    struct Restore {
        TBrovanSrv& srv;
        const TBrovanSrv::ErrorCallback& callback;
        ~Restore() { srv.bOnError = callback; }
    } restore{oServer, previous};
    // How many rows each word starts decides where the server begins.
    std::vector<long long> counts;
    const BoundSql count = SearchCountSql(words, nDense);
    auto qry = oServer.Query(count.sql, count.values);
    if (qry) {
        for (std::size_t i = 0; i < words.size(); ++i)
            counts.push_back(
                static_cast<long long>(qry->FieldGet("n" + std::to_string(i)).number().toDouble()));
        qry->End();
        // One row more than listed tells that there are more.
        const BoundSql search = SearchSql(words, nLimit + 1, SearchWalks(counts, nDense));
        qry = oServer.Query(search.sql, search.values);
    }
    if (qry) {
        while (!qry->Eof()) {
            out.aRows.push_back(ReadAppointment(*qry));
            qry->Skip();
        }
        qry->End();
    }
    if (capture && capture->failed()) {
        out.failure = capture->text();
    } else if (failed || !qry) {
        out.failure = "the server refused the search";
    }
    // A failure discards any rows already read, so a partial list is never shown.
    if (out.failure) {
        out.aRows.clear();
    } else if (static_cast<int>(out.aRows.size()) > nLimit) {
        out.aRows.resize(static_cast<std::size_t>(nLimit));
        out.lMore = true;
    }
    return out;
}

std::string FoundLine(const AppointmentRow& row, bool lAmPm) {
    std::string what = row.subject.value_or("");
    if (what.empty()) {
        const std::string text = row.text.value_or("");
        // Without a newline, find returns npos and the whole text is used.
        what = text.substr(0, text.find('\n'));
    }
    const auto time = [lAmPm](const std::optional<long long>& t) {
        std::string s = TMirel::ConvertTime(static_cast<int>(t.value_or(0)), lAmPm);
        // min guards against npos when the time text is all blanks; otherwise leading blanks are
        // cut.
        return s.substr(std::min(s.find_first_not_of(' '), s.size()));
    };
    return Short(WeekdayName(row.day)) + " " + row.day.toText() + "  " + time(row.start) + " - " +
           time(row.endi) + "  " + what;
}
