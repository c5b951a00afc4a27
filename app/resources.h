#pragma once

#include <QString>

// The program's pictures live in bitmaps/ next to the executable in the build folder (the
// build copies them there) and in share/mirel-calendar/bitmaps of the prefix it is
// installed to. A relative path is looked up beside the executable first, then in the
// installed data folder, then in the working folder; the result may name a file that does
// not exist.
QString ResourcePath(const QString& cRelative);

// The same lookup for an executable in exeDir, with the installed data folder at
// dataFromExe relative to it.
QString ResourcePathFrom(const QString& exeDir, const QString& dataFromExe,
                         const QString& cRelative);
