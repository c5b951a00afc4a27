// Connecting: a server object per connection, its settings, and ending it.
#include <cstdio>
#include <cstdlib>

#include "db/server.h"
#include "example_server.h"

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    const std::string host = settings->host, user = settings->user, password = settings->password;
    const int port = settings->port;

    // [connect]
    // Limits for every connection opened from now on, in seconds (0: wait forever).
    brovan::TBrovanSrv::nDefaultConnectTimeout = 5;
    brovan::TBrovanSrv::nDefaultReadTimeout = 60;

    // Connects at once. The server registers under its name ("TEMP1", ... when none is
    // given) and becomes the default server, also when the connection failed.
    std::shared_ptr<brovan::TBrovanSrv> srv =
        brovan::TBrovanSrv::New(host, user, password, port, 0, "brovan_man");
    if (srv->lError) {
        // Already reported: with no callback set, through the process-wide error handler,
        // which by default writes the error to standard error.
        return EXIT_FAILURE;
    }
    std::printf("connected to %s, client %s\n", srv->GetServerInfo().c_str(),
                srv->GetClientInfo().c_str());
    // [connect]

    // [end]
    srv->End();  // ends its queries, closes the connection, leaves the registry
    // [end]
    return EXIT_SUCCESS;
}
