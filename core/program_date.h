#pragma once

// The program (toolkit, calendar, shell) names the date plainly. Not installed: the library's
// own headers bring none of its names into the global namespace.
#include "core/date.h"

using brovan::Date;
