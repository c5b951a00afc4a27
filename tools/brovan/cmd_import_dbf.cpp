// brovan import-dbf TABLE FILE.dbf
#include <cstdio>

#include "commands.h"
#include "db/dbf/dbf_aliases.h"
#include "db/server.h"
#include "progress.h"

namespace brovan_tool {

namespace {

// Copies the records of a DBF file into a table inside one transaction, as the import-dbf
// subcommand. runImport opens the file under the fixed alias kAlias, begins the transaction, and
// lets InsertFromDbf insert o.step records per statement while its callback draws progress. The
// alias is closed before the outcome is judged. A result holding false, a reported error or a
// failing commit rolls everything back and exits with 1.
struct ImportOptions {
    std::string table;
    std::string file;
    int step = 500;
    std::vector<std::string> fields;
    std::string onDuplicate;
};

// The alias the file is open under while it is copied.
constexpr const char* kAlias = "brovan_import";

int runImport(const ConnectionOptions& c, const ImportOptions& o) {
    auto srv = connect(c);
    if (!srv) return 1;
    auto dbf = brovan::DBFUSE(o.file, kAlias, srv);
    if (!dbf) {
        srv->End();
        return 1;
    }
    // One transaction, so that a failing step leaves no part of the file behind and the
    // import can simply be run again.
    if (!srv->BeginTransaction()) {
        srv->End();
        return 1;
    }
    ProgressBar bar;
    const long long total = dbf->RecCount();
    // Progress is RecNo minus one of RecCount: with 1000 records and the cursor at record 501 the
    // bar shows 500 of 1000.
    auto result = srv->InsertFromDbf(
        o.table, kAlias, o.step, o.fields,
        [&] {
            bar.show(o.table + ": record " + std::to_string(dbf->RecNo() - 1) + " of " +
                         std::to_string(total),
                     dbf->RecNo() - 1, total);
        },
        o.onDuplicate);
    bar.finish();
    brovan::DBFCLOSE(kAlias);
    // An empty result counts as success; only a result holding false fails. By short-circuit the
    // commit runs only when both earlier checks pass.
    bool failed = (result && !*result) || reportedErrors() > 0 || !srv->CommitTransaction();
    if (failed) {
        srv->RollBack();
        std::fprintf(stderr, "brovan: %s was not imported\n", o.file.c_str());
    }
    srv->End();
    return failed ? 1 : 0;
}

const bool registered = addCommand(
    {"import-dbf", "Insert the records of a DBF file into a table",
     [](CLI::App& sub, const ConnectionOptions& c) -> std::function<int()> {
         auto o = std::make_shared<ImportOptions>();
         sub.add_option("table", o->table, "Table to insert into")->required();
         sub.add_option("file", o->file, "DBF file to read")->required()->check(CLI::ExistingFile);
         sub.add_option("--step", o->step, "Records per INSERT statement")
             ->capture_default_str()
             ->check(CLI::Range(1, 1000000));
         sub.add_option("--fields", o->fields,
                        "Fields to copy, separated by commas, each into the column of its name "
                        "(default: all)")
             ->delimiter(',');
         sub.add_option("--on-duplicate", o->onDuplicate,
                        "What to update when a key is taken, e.g. \"age = VALUES(age)\" "
                        "(default: the insert fails)");
         return [&c, o] { return runImport(c, *o); };
     }});

}  // namespace

}  // namespace brovan_tool
