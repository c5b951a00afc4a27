/*
 * Gives the text of an error code in English or Spanish. A constant table pairs each code with its
 * two texts. On the first lookup that table is indexed once into a map from code to entry, and
 * every later lookup reads only that map. The language is one process-wide flag: BRV_SETLANGUAGE
 * switches it, BRV_GETLANGUAGE reports it, and BRV_GETERROTEXT reads it at each call. A switch
 * therefore affects every lookup made after it, from any thread.
 */
#include <atomic>
#include <map>
#include <string>

#include "db/binding/field_desc.h"
#include "db/error.h"

namespace brovan {

namespace {

// One entry: a code and its two texts. The texts point at string literals, which live for the
// whole program, so the index can keep pointers to entries without copying them.
struct Message {
    int code;
    const char* en;
    const char* es;
};

// The order of the entries does not matter, since lookups go through the index. If a code appeared
// twice, the later entry would win, because building the index assigns by code.
constexpr Message kMessages[] = {
    {kEmptyDatabaseNameError, "Empty Data Base name", "No se ha asignado Base de Datos"},
    {kStructureSizeError, "Invalid structure size", "Tamano invalido de la estructura"},
    {kNotNullValueError, "Invalid NOTNULL value", "Asignacion a valor NOTNUL invalido"},
    {kPrimaryKeyError, "Invalid Primary Key", "Llave Primaria invalida"},
    {kUniqueKeyError, "Invalid UNIQUE Key", "LLave Unica invalida"},
    {kAutoIncrementError, "Invalid Autoincrement", "Autoincremtable invalido"},
    {kEmptyStatementError, "Empty Statement", "No se envio sentencia"},
    {kEmptyValuesError, "Empty values", "No se enviaron valores a la sentencia"},
    {kEmptyTableError, "Empty Table", "No se envio nombre de la tabla"},
    {kColumnsValuesError, "No Match Columns-Values", "No concuerda Campos con Valores"},
    {kInvalidFieldError, "Invalid Field", "Campo Invalido"},
    {kFieldNumberError, "Invalid Field Number", "Numero de campo Invalido"},
    {kFieldNameError, "Invalid Field name", "Nombre del campo Invalido"},
    {kFieldGetError, "Invalid FIELDGET", "Nombre del campo Invalido en FIELDGET"},
    {kResultHandleError, "Invalid Result handle", "Manejador de la consulta Invalido"},
    {kMultiTableLoadError, "Fail loading buffer with Multilple tables",
     "Imposible cargar Buffer vacio con multiples tablas"},
    {kMultiTableSaveError, "Fail saving with Multilple tables",
     "Imposible actualizar con multiples tablas"},
    {9017, "", ""},
    {kBackupNoDatabaseError, "No Data Base seleccted in Backup",
     "No se ha seleccionado Base de Datos para el respaldo"},
    {kMissingQueryError, "Missing TBROVANQRY object", "Erropr en objeto TBROVANQRY"},
    {kBackupFileError, "Invalid backup File", "Fichero de Respaldo Invalido"},
    {kBackupNoTablesError, "No tables selected in backup",
     "No hay tablas seleccionadas para el Respaldo"},
    {kMultiTableDeleteError, "Fail deleting with Multilple tables",
     "Iposible borrar con multiples tablas"},
    {9023, "", ""},
    {kMultiQueryArrayError, "Inavlis Array MultiQuery", "Array Multisentencia Invalido"},
    {kMultiQueryError, "MultiQuery Faulire", "Fallo ejecutando Array de multiples sentencia"},
    {kFieldTypeError, "Invalid Field Type", "Tipo de campo Invalido"},
    {kExportNameError, "Invalid Field Name", "Nombre de campo Invalido"},
    {kExcelMissingError, "Excel not instaled", "Excel no instalado"},
    {kSpreadsheetError, "Fail exporting to excel", "Error exportando a Excel"},
    {kHtmlExtensionError, "Invalid extention file HTML", "Invalida extencion HTML"},
    {kWordMissingError, "Word not instaled", "Word no Instalado"},
    {kDocumentError, "Fail exporting to Word", "Error exportando a Word"},
    {kExportNoTableError, "No tables selected to export",
     "No hay tablas seleccionadas para exportar"},
    {kExportFileError, "Invalid Export File", "Error usando en el archivo de exportancion"},
    {kNoServerError, "Host not defined", "No se ha definido HOST"},
    {kServerNameError, "Invalid Host", "HOST Invalido"},
    {kBackupCreateError, "can not create Backup File", "No se pudo crear archivo de respaldo"},
    {kBackupOpenError, "Can Not open Backup File", "No se puedo abrir archivo de respaldo"},
    {kNoConnectionError, "Insufficient Memory", "Memoria insuficiente"},
    {kNoTableError, "Table no exist", "Tabla no existe"},
    {kEmptyAliasError, "Empty Alias", "No se icluyo Alias"},
    {kDbfFieldsError, "No Match DBF fields with table Fields",
     "No concuerda las columnas con la DBF"},
    {kCallArgumentsError, "Invalid parametres in Call Method", "Parametro invalido en Metodo Call"},
    {kTransactionLostError, "Transaction lost with the connection",
     "Transaccion perdida con la conexion"},
    // Administration: scripts and DBF import.
    {kFileReadError, "Can not read file", "No se puede leer el archivo"},
    {kDbfDamagedError, "Damaged DBF file", "Archivo DBF danado"},
    {kDbfAliasError, "DBF alias not open", "Alias DBF no abierto"},
    // The embedded server.
    {kNoEmbeddedError, "No embedded server in this library",
     "Esta biblioteca no tiene servidor incrustado"},
    {kEmbeddedUnavailableError, "Embedded server unavailable", "Servidor incrustado no disponible"},
    // Editing rows: the row read, and only it.
    {kRowChangedError, "Row changed or deleted by another user",
     "Registro cambiado o borrado por otro usuario"},
    {kNoRowKeyError, "No key in the result to find the row",
     "No hay llave en el resultado para hallar el registro"},
    {kRowsMatchedError, "The write matched more than one row",
     "La escritura alcanzo mas de un registro"},
    // Filters and batches.
    {kClauseRefusedError, "Statement can not take a new clause",
     "La sentencia no admite una nueva clausula"},
    {kClauseReachError, "Clause reaches into the rest of the statement",
     "La clausula invade el resto de la sentencia"},
    {kSelfCommittingError, "Statement commits by itself, not in an all or nothing batch",
     "La sentencia confirma por si misma, no en un lote de todo o nada"},
    // Bound parameters.
    {kUnbindableValueError, "Value can not be bound to a placeholder",
     "Valor no se puede ligar a un marcador"},
    {kPlaceholderCountError, "Values do not match the placeholders",
     "Los valores no concuerdan con los marcadores"},
    {kArrayBindingError, "Rows can not be bound as arrays",
     "Los registros no se pueden ligar como arreglos"},
    // Transactions by scope and typed reads.
    {kTransactionOpenError, "A transaction is open on the connection already",
     "Ya hay una transaccion abierta en la conexion"},
    {kTransactionEndedError, "No transaction held to end", "No se tiene transaccion que terminar"},
    {kTransactionEndedElsewhere, "Transaction ended outside its object, nothing committed",
     "Transaccion terminada fuera de su objeto, nada confirmado"},
    {kNullReadError, "NULL read as a value", "NULL leido como valor"},
    {kValueFitError, "Value does not fit the type read", "El valor no cabe en el tipo leido"},
};

// Atomic so that one thread can switch the language while others look texts up. It starts false,
// so English is used until BRV_SETLANGUAGE selects Spanish.
std::atomic<bool> spanish = false;  // else English

// Code -> its message, made once; never changed after.
const std::map<int, const Message*>& table() {
    // A function-local static is built once, and its first build is thread-safe. The stored
    // pointers stay valid because kMessages has static storage.
    static const std::map<int, const Message*> loaded = [] {
        std::map<int, const Message*> t;
        // Assignment, not insert: with a repeated code the last entry replaces the earlier one.
        for (const Message& m : kMessages) t[m.code] = &m;
        return t;
    }();
    return loaded;
}

}  // namespace

// Only "ES", in any mix of case, selects Spanish. Anything else selects English, including an
// empty text or "es-MX". The result is the language in force before the call, because exchange
// returns the old flag. For example, calling with "es" while English is set returns "EN" and
// leaves Spanish set.
std::string BRV_SETLANGUAGE(const std::string& cLanguage) {
    std::string upper = cLanguage;
    // The upper-casing handles plain ASCII only. It does not depend on the locale, and bytes
    // outside a-z are left as they are.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return spanish.exchange(upper == "ES") ? "ES" : "EN";
}

std::string BRV_GETLANGUAGE() {
    return spanish.load() ? "ES" : "EN";
}

// An unknown code gives empty text, not an error, so callers cannot tell an unknown code from one
// whose text is empty.
std::string BRV_GETERROTEXT(int nCode) {
    const auto& t = table();
    auto it = t.find(nCode);
    if (it == t.end()) return {};
    // The flag is read at this moment, so a concurrent switch can change which language a given
    // call returns. The chosen literal is copied into the returned string.
    return spanish.load() ? it->second->es : it->second->en;
}

}  // namespace brovan
