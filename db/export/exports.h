#pragma once

// The export object and its six writers.
#include "db/export/export.h"
#include "db/export/to_dbf.h"
#include "db/export/to_excel.h"
#include "db/export/to_html.h"
#include "db/export/to_sql.h"
#include "db/export/to_text.h"
#include "db/export/to_word.h"
