#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/atomic_file.h"
#include "db/brovan_export.h"
#include "db/error_codes.h"
#include "db/value.h"

namespace brovan {

class TBrovanQry;
class TBrovanExport;
struct FieldDesc;

// exp["cFieldDelimiter"] = ",": one setting of an export, read or set by name.
class BROVAN_EXPORT ExportSetting {
public:
    // The setting of that name of the export; assigning sets it, reading gives it.
    ExportSetting(TBrovanExport& exp, std::string name) : exp_(exp), name_(std::move(name)) {}
    ExportSetting(const ExportSetting&) = delete;
    ExportSetting& operator=(const ExportSetting& other) { return *this = other.value(); }
    ExportSetting& operator=(const Value& v);
    Value value() const;
    operator Value() const { return value(); }

private:
    TBrovanExport& exp_;
    std::string name_;
};

// The rows of a query written to a file in one of six forms:
//   auto exp = qry->Export(TBrovanExport::Text, "citas.csv");  // or New("text", ...)
//   exp["cFieldDelimiter"] = ",";                  // a writer's own setting, by name
//   exp->lAddHeader = true;
//   if (!exp->Start()) ...                         // the failure went through CheckError
// The export object holds the common settings and the callbacks; its writer (oExport)
// holds the settings of its form. Start hands the common settings to the writer and runs
// it. Texts, pages and the document start at the query's current row and leave it on the
// last row with Eof() true. A file is written under a temporary name beside the target
// and put in place at the end, so a failure leaves nothing half-written.
class BROVAN_EXPORT TBrovanExport : public std::enable_shared_from_this<TBrovanExport> {
public:
    enum Type { Text = 1, Excel = 2, Dbf = 3, Html = 4, Word = 5, Sql = 6 };
    // (writer)
    using Callback = std::function<void(TBrovanExport& oWriter)>;
    // (writer, row: the count of rows written or the query's row number by form, the line
    // for the text form, "</tr>" for the page, empty otherwise)
    using RowCallback =
        std::function<void(TBrovanExport& oWriter, long long nRow, const std::string& cLine)>;

    // The writer of the type (1-6; another number makes none). An empty file name is
    // reported (9027); the object is made all the same.
    static std::shared_ptr<TBrovanExport> New(int nType, std::shared_ptr<TBrovanQry> oQuery,
                                              std::string cFileName,
                                              std::vector<std::string> aColumns = {},
                                              std::vector<std::string> aPictures = {});
    // The same with the form by name: "text" (also "txt", "csv"), "excel" ("xlsx"), "dbf",
    // "html" ("htm"), "word" ("docx"), "sql"; case ignored. Null for an unknown name.
    static std::shared_ptr<TBrovanExport> New(std::string_view cType,
                                              std::shared_ptr<TBrovanQry> oQuery,
                                              std::string cFileName,
                                              std::vector<std::string> aColumns = {},
                                              std::vector<std::string> aPictures = {});
    static std::optional<int> TypeFromName(std::string_view cType);

    virtual ~TBrovanExport() = default;
    TBrovanExport(const TBrovanExport&) = delete;
    TBrovanExport& operator=(const TBrovanExport&) = delete;

    // Runs the writer: true when the file was written. Failures are reported.
    bool Start();
    // Writes to hFile, followed by CR LF unless lNoLineEnd.
    bool Write(std::string_view cText, bool lNoLineEnd = false);
    // Closes hFile and puts it under its name; a failure is reported (9034).
    bool Close();
    // The writer's work; the export object itself has none.
    virtual bool Export();

    // Settings by name: the export object's own (lAddHeader, cFileName), else the writer's.
    // An unknown name raises "Message not found" (BASE 1004 on reading, 1005 on setting).
    ExportSetting operator[](std::string_view cName) {
        return ExportSetting(*this, std::string(cName));
    }
    Value Get(std::string_view cName);
    bool Set(std::string_view cName, const Value& uValue);
    // The names Get and Set take for this export: its own and its writer's.
    std::vector<std::string> SettingNames() const;

    // The writer as its own type, or null.
    template <class W>
    W* writer() const {
        return dynamic_cast<W*>(oExport.get());
    }

    std::shared_ptr<TBrovanQry> oQuery;
    std::vector<std::string> aColumns;   // empty: all, in result order
    std::vector<std::string> aPictures;  // one display picture per column; empty: none
    std::string cFileName;
    AtomicFile hFile;
    // One header setting for every form, set by New to the writer's default (the text form
    // writes none, the others do).
    bool lAddHeader = false;
    Callback bOnStart, bOnEnd;
    RowCallback bOnRow;
    std::shared_ptr<TBrovanExport> oExport;  // the writer
    std::weak_ptr<TBrovanExport> oMain;      // in a writer: the export it works for
    int nType = 0;

protected:
    TBrovanExport() = default;

    // A writer's own settings.
    virtual std::optional<Value> getOwn(std::string_view) const { return std::nullopt; }
    virtual bool setOwn(std::string_view, const Value&) { return false; }
    virtual std::vector<std::string> ownNames() const { return {}; }

    // One exported column.
    struct Column {
        int pos = 0;  // in the result, from 1
        std::string name;
        std::string picture;
        const FieldDesc* desc = nullptr;
    };
    // The listed columns (all when none are), each with its picture; a name that is not a
    // column is reported (9027) and gives false.
    bool columns(std::vector<Column>& out);
    // Reports an internal error through the query's server.
    void report(int nError, const std::string& cExtra = {});
    // Opens hFile on cFileName; a file that cannot be made is reported (nError).
    bool openFile(bool append = false, int nError = kExportFileError);
    bool fire(const Callback& b) {
        if (b) b(*this);
        return true;
    }
    void fireRow(long long nRow, const std::string& cLine) {
        if (bOnRow) bOnRow(*this, nRow, cLine);
    }
    // A column's value in the current row as the text-like forms show it: empty for SQL
    // NULL, else through its picture; with lUnpadded without the library's padding.
    std::string shownText(const Column& c, Value& scratch, bool lUnpadded) const;

    // The query, columns, pictures, file, header and callbacks of the export that hands over.
    void takeSettingsFrom(const TBrovanExport& main);

private:
    void notFound(std::string_view cName, bool lAssign);
};

}  // namespace brovan
