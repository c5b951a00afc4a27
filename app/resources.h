#pragma once

#include <QString>

// The program's pictures live in bitmaps/ next to the executable (the build
// copies them there). A relative path is looked up there first, then in the
// working folder; the result may name a file that does not exist.
QString ResourcePath(const QString& cRelative);
