#pragma once

#include "toolkit/bitmap.h"

// The "next" and "previous" arrows of the title band, black, and their hover
// forms, yellow. Every call makes a new bitmap from the stored image.
TBitmapRef HNEXTITEM();
TBitmapRef HPREVITEM();
TBitmapRef HNEXTITEMO();
TBitmapRef HPREVITEMO();
