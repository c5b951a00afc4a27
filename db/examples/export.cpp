// Writing the rows of a query to files: delimited text, a spreadsheet, SQL.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/export/exports.h"
#include "db/query.h"
#include "db/server.h"
#include "example_server.h"

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    srv->Execute("DROP TABLE IF EXISTS example_citas");
    srv->Execute(
        "CREATE TABLE example_citas (idx INT PRIMARY KEY, dstart DATE, subject VARCHAR(40))");
    srv->Execute(
        "INSERT INTO example_citas VALUES (1, '2012-09-06', 'Meeting; \"big\" one'),"
        " (2, '2012-09-07', 'Lunch')");
    const auto dir = std::filesystem::temp_directory_path() / "brovan_export_example";
    std::filesystem::create_directories(dir);
    const std::string csvFile = (dir / "citas.csv").string();
    const std::string xlsxFile = (dir / "citas.xlsx").string();
    const std::string sqlFile = (dir / "citas.sql").string();

    // [export]
    auto q = srv->Query("SELECT idx, dstart, subject FROM example_citas ORDER BY idx");
    auto csv = q->Export(brovan::TBrovanExport::Text, csvFile);
    (*csv)["cFieldDelimiter"] = ",";  // the writer's own settings, by name
    (*csv)["cTextQualifer"] = "\"";   // a quote inside a value is doubled
    csv->lAddHeader = true;
    csv->bOnRow = [](brovan::TBrovanExport&, long long n, const std::string&) {
        std::printf("row %lld\n", n);
    };
    bool ok = csv->Start();  // false after reporting when the file cannot be written

    q->GoTop();  // each export starts at the current row
    auto sheet = brovan::TBrovanExport::New("xlsx", q, xlsxFile);  // the form by name
    (*sheet)["lMakeTotals"] = true;
    ok = sheet->Start() && ok;

    ok = q->Export(brovan::TBrovanExport::Sql, sqlFile)->Start() && ok;  // replayable
    // [export]
    q->End();
    srv->Execute("DROP TABLE example_citas");
    srv->End();
    std::filesystem::remove_all(dir);
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
