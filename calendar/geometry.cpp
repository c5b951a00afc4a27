/*
 * Writes both rectangle forms to a stream as named fields, each in its own type's order.
 */
#include "calendar/geometry.h"

#include <ostream>

std::ostream& operator<<(std::ostream& os, const TBox& b) {
    return os << "{top " << b.top << ", left " << b.left << ", bottom " << b.bottom << ", right "
              << b.right << "}";
}

std::ostream& operator<<(std::ostream& os, const TCellRect& r) {
    return os << "{top " << r.top << ", left " << r.left << ", width " << r.width << ", height "
              << r.height << "}";
}
