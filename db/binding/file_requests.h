#pragma once

// Left alone, the client library answers a server's LOAD DATA LOCAL request by reading
// whatever client file the server names. Every connection refuses such requests; only a
// caller that serves its own data (the restore) answers one, for one statement.

#include <mysql.h>

namespace brovan {

void refuseFileRequests(MYSQL* m);

}  // namespace brovan
