#include "db/binding/file_requests.h"

#include <errmsg.h>

#include <cstdio>

namespace brovan {

namespace {

// Each handler fails its step, so a LOAD DATA LOCAL request is answered with an error and no
// client file is opened.
int refuseOpen(void** ptr, const char*, void*) {
    *ptr = nullptr;
    return 1;
}

int readNothing(void*, char*, unsigned int) {
    return -1;
}

void endNothing(void*) {}

int refusal(void*, char* msg, unsigned int len) {
    // The message is cut to the buffer length the library passes.
    std::snprintf(msg, len, "%s", "the server asked for a client file; none is given");
    return CR_UNKNOWN_ERROR;
}

}  // namespace

void refuseFileRequests(MYSQL* m) {
    mysql_set_local_infile_handler(m, refuseOpen, readNothing, endNothing, refusal, nullptr);
}

}  // namespace brovan
