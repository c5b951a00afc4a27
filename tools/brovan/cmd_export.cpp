// brovan export --format FORM --query "SELECT ..." FILE
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "db/export/export.h"
#include "db/export/to_excel.h"
#include "db/query.h"
#include "db/server.h"
#include "progress.h"

namespace brovan_tool {

namespace {

// Writes the rows of one query to a file in a chosen format, as the export subcommand. runExport
// checks the format name and the NAME=VALUE settings before connecting, so command-line mistakes
// exit with 2 without reaching the server. It then runs the query, builds a writer with
// TBrovanExport::New, applies the settings, and lets Start write while bOnRow moves a progress
// bar. Every failure after the connection goes through one path that ends the connection and says
// the file was not written. With --list-settings only the format's setting names are printed, with
// no connection at all.
struct ExportOptions {
    std::string format;
    std::string query;
    std::string file;
    std::vector<std::string> settings;  // NAME=VALUE
    bool listSettings = false;
};

int listSettings(const std::string& format) {
    // A writer without a query or a file, only to ask it its names; the page form
    // wants a name of its own kind.
    auto exp = brovan::TBrovanExport::New(format, nullptr, "settings.html");
    for (const std::string& name : exp->SettingNames()) std::printf("%s\n", name.c_str());
    return 0;
}

int runExport(const ConnectionOptions& c, const ExportOptions& o) {
    if (!brovan::TBrovanExport::TypeFromName(o.format)) {
        std::fprintf(stderr,
                     "brovan: unknown export format \"%s\" (text, csv, xlsx, dbf, html, docx or "
                     "sql)\n",
                     o.format.c_str());
        return 2;
    }
    if (o.listSettings) return listSettings(o.format);
    if (o.query.empty() || o.file.empty()) {
        std::fprintf(stderr, "brovan: export needs --query and a file\n");
        return 2;
    }
    // A setting with no '=' or with an empty name is refused; an empty value, as in "sep=",
    // passes.
    for (const std::string& s : o.settings)
        if (s.find('=') == std::string::npos || s.front() == '=') {
            std::fprintf(stderr, "brovan: --set takes NAME=VALUE, not \"%s\"\n", s.c_str());
            return 2;
        }
    auto srv = connect(c);
    if (!srv) return 1;
    auto fail = [&] {
        srv->End();
        std::fprintf(stderr, "brovan: %s was not written\n", o.file.c_str());
        return 1;
    };
    auto q = srv->Query(o.query);
    // reportedErrors catches errors the library reported through the handler even when lError
    // stays clear.
    if (!q || srv->lError || reportedErrors() > 0) return fail();
    auto exp = brovan::TBrovanExport::New(o.format, q, o.file);
    for (const std::string& s : o.settings) {
        size_t eq = s.find('=');
        // Only the first '=' splits, so "title=a=b" sets title to "a=b".
        exp->Set(s.substr(0, eq), brovan::Value(s.substr(eq + 1)));
    }
    if (reportedErrors() > 0) return fail();
    ProgressBar bar;
    const long long total = q->RecCount();
    exp->bOnRow = [&](brovan::TBrovanExport&, long long, const std::string&) {
        // RecNo is capped at RecCount so the bar never shows more than the total.
        long long done = std::min(q->RecNo(), total);
        bar.show(std::to_string(done) + "/" + std::to_string(total) + " rows", done, total);
    };
    bool ok = exp->Start();
    bar.finish();
    if (!ok || reportedErrors() > 0) return fail();
    // The loop runs only when writer<> yields the Excel writer, the only one whose cut cells are
    // listed here.
    if (auto* sheet = exp->writer<brovan::TBrovanToExcel>())
        for (const std::string& cell : sheet->aTruncated)
            std::fprintf(stderr, "brovan: %s cut to a cell's 32767 characters\n", cell.c_str());
    srv->End();
    return 0;
}

const bool registered = addCommand(
    {"export", "Write the rows of a query to a file: text, xlsx, dbf, html, docx or sql",
     [](CLI::App& sub, const ConnectionOptions& c) -> std::function<int()> {
         auto o = std::make_shared<ExportOptions>();
         sub.add_option("--format", o->format,
                        "text (also txt), csv, xlsx (excel), dbf, html (htm), docx (word) or sql")
             ->required();
         sub.add_option("--query", o->query, "The SELECT whose rows are written");
         sub.add_option("file", o->file, "File to write");
         sub.add_option("--set", o->settings,
                        "A setting of the form, NAME=VALUE (repeatable; see --list-settings)")
             ->allow_extra_args(false);
         sub.add_flag("--list-settings", o->listSettings,
                      "List the settings the form takes and exit");
         return [&c, o] { return runExport(c, *o); };
     }});

}  // namespace

}  // namespace brovan_tool
