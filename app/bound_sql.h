#pragma once

#include <string>

#include "db/value.h"

// A statement with ? marks and the values they stand for, in order: values from outside
// travel bound, never inside the statement's text.
struct BoundSql {
    std::string sql;
    brovan::ValueArray values;
};
