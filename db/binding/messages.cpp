#include <atomic>
#include <map>
#include <string>

#include "db/binding/field_desc.h"
#include "db/error.h"

namespace brovan {

namespace {

struct Message {
    int code;
    const char* en;
    const char* es;
};

constexpr Message kMessages[] = {
    {9000, "Empty Data Base name", "No se ha asignado Base de Datos"},
    {9001, "Invalid structure size", "Tamano invalido de la estructura"},
    {9002, "Invalid NOTNULL value", "Asignacion a valor NOTNUL invalido"},
    {9003, "Invalid Primary Key", "Llave Primaria invalida"},
    {9004, "Invalid UNIQUE Key", "LLave Unica invalida"},
    {9005, "Invalid Autoincrement", "Autoincremtable invalido"},
    {9006, "Empty Statement", "No se envio sentencia"},
    {9007, "Empty values", "No se enviaron valores a la sentencia"},
    {9008, "Empty Table", "No se envio nombre de la tabla"},
    {9009, "No Match Columns-Values", "No concuerda Campos con Valores"},
    {9010, "Invalid Field", "Campo Invalido"},
    {9011, "Invalid Field Number", "Numero de campo Invalido"},
    {9012, "Invalid Field name", "Nombre del campo Invalido"},
    {9013, "Invalid FIELDGET", "Nombre del campo Invalido en FIELDGET"},
    {9014, "Invalid Result handle", "Manejador de la consulta Invalido"},
    {9015, "Fail loading buffer with Multilple tables",
     "Imposible cargar Buffer vacio con multiples tablas"},
    {9016, "Fail saving with Multilple tables", "Imposible actualizar con multiples tablas"},
    {9017, "", ""},
    {9018, "No Data Base seleccted in Backup",
     "No se ha seleccionado Base de Datos para el respaldo"},
    {9019, "Missing TBROVANQRY object", "Erropr en objeto TBROVANQRY"},
    {9020, "Invalid backup File", "Fichero de Respaldo Invalido"},
    {9021, "No tables selected in backup", "No hay tablas seleccionadas para el Respaldo"},
    {9022, "Fail deleting with Multilple tables", "Iposible borrar con multiples tablas"},
    {9023, "", ""},
    {9024, "Inavlis Array MultiQuery", "Array Multisentencia Invalido"},
    {9025, "MultiQuery Faulire", "Fallo ejecutando Array de multiples sentencia"},
    {9026, "Invalid Field Type", "Tipo de campo Invalido"},
    {9027, "Invalid Field Name", "Nombre de campo Invalido"},
    {9028, "Excel not instaled", "Excel no instalado"},
    {9029, "Fail exporting to excel", "Error exportando a Excel"},
    {9030, "Invalid extention file HTML", "Invalida extencion HTML"},
    {9031, "Word not instaled", "Word no Instalado"},
    {9032, "Fail exporting to Word", "Error exportando a Word"},
    {9033, "No tables selected to export", "No hay tablas seleccionadas para exportar"},
    {9034, "Invalid Export File", "Error usando en el archivo de exportancion"},
    {9035, "Host not defined", "No se ha definido HOST"},
    {9036, "Invalid Host", "HOST Invalido"},
    {9037, "can not create Backup File", "No se pudo crear archivo de respaldo"},
    {9038, "Can Not open Backup File", "No se puedo abrir archivo de respaldo"},
    {9039, "Insufficient Memory", "Memoria insuficiente"},
    {9040, "Table no exist", "Tabla no existe"},
    {9041, "Empty Alias", "No se icluyo Alias"},
    {9042, "No Match DBF fields with table Fields", "No concuerda las columnas con la DBF"},
    {9045, "Invalid parametres in Call Method", "Parametro invalido en Metodo Call"},
    {9046, "Transaction lost with the connection", "Transaccion perdida con la conexion"},
    // Administration: scripts and DBF import.
    {9047, "Can not read file", "No se puede leer el archivo"},
    {9048, "Damaged DBF file", "Archivo DBF danado"},
    {9049, "DBF alias not open", "Alias DBF no abierto"},
    // The embedded server.
    {9050, "No embedded server in this library", "Esta biblioteca no tiene servidor incrustado"},
    {9051, "Embedded server unavailable", "Servidor incrustado no disponible"},
    // Editing rows: the row read, and only it.
    {9060, "Row changed or deleted by another user",
     "Registro cambiado o borrado por otro usuario"},
    {9061, "No key in the result to find the row",
     "No hay llave en el resultado para hallar el registro"},
    {9062, "The write matched more than one row", "La escritura alcanzo mas de un registro"},
    // Filters and batches.
    {9064, "Statement can not take a new clause", "La sentencia no admite una nueva clausula"},
    {9065, "Clause reaches into the rest of the statement",
     "La clausula invade el resto de la sentencia"},
    {9066, "Statement commits by itself, not in an all or nothing batch",
     "La sentencia confirma por si misma, no en un lote de todo o nada"},
    // Bound parameters.
    {9080, "Value can not be bound to a placeholder", "Valor no se puede ligar a un marcador"},
    {9081, "Values do not match the placeholders", "Los valores no concuerdan con los marcadores"},
    // Transactions by scope and typed reads.
    {9090, "A transaction is open on the connection already",
     "Ya hay una transaccion abierta en la conexion"},
    {9091, "No transaction held to end", "No se tiene transaccion que terminar"},
    {9092, "Transaction ended outside its object, nothing committed",
     "Transaccion terminada fuera de su objeto, nada confirmado"},
    {9093, "NULL read as a value", "NULL leido como valor"},
    {9094, "Value does not fit the type read", "El valor no cabe en el tipo leido"},
};

std::atomic<bool> spanish = false;  // else English

// Code -> its message, made once; never changed after.
const std::map<int, const Message*>& table() {
    static const std::map<int, const Message*> loaded = [] {
        std::map<int, const Message*> t;
        for (const Message& m : kMessages) t[m.code] = &m;
        return t;
    }();
    return loaded;
}

}  // namespace

std::string BRV_SETLANGUAGE(const std::string& cLanguage) {
    std::string upper = cLanguage;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return spanish.exchange(upper == "ES") ? "ES" : "EN";
}

std::string BRV_GETLANGUAGE() {
    return spanish.load() ? "ES" : "EN";
}

std::string BRV_GETERROTEXT(int nCode) {
    const auto& t = table();
    auto it = t.find(nCode);
    if (it == t.end()) return {};
    return spanish.load() ? it->second->es : it->second->en;
}

}  // namespace brovan
