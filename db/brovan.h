#pragma once

// Everything a program needs to use the library: servers, queries, row objects, values,
// literals and statement builders, errors, the server registry and the process-wide switches.
#include "db/backup.h"
#include "db/builders.h"
#include "db/error.h"
#include "db/export/exports.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/row.h"
#include "db/server.h"
#include "db/switches.h"
#include "db/value.h"

// Administration: scripts and the DBF tables open by alias for InsertFromDbf.
#include "db/admin.h"
#include "db/dbf/dbf_aliases.h"
#include "db/dbf/dbf_reader.h"
