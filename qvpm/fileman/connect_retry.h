// Transfers started side by side can overrun a server's connection queue: a
// listener with a short backlog drops what comes beyond it, and those
// connections time out at the one-second limit although the server is well.
// Such a connection is made once more, after the transfers that were under way
// have started (their answers came) and one such second try at a time, so that
// the queue has room for it; only then does the source count as failed. A
// connection that timed out while no other transfer was under way is not
// tried again: nothing crowded it.
#pragma once
#include <memory>
#include <string>

#include "qvpm/fileman/http.h"
#include "qvpm/u/console.h"

namespace fileman {

// Whether `error` is HttpGet's failure to connect within the limit.
bool IsConnectTimeout(const u::Error& error);

// HttpGet (or `get`) with the second try described above. Waiting for its
// turn ends when the request's cancel is set, and after the stall time at most.
// The debugging line of a second try goes to `out` (the transfer's own).
u::Error HttpGetAmongOthers(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response,
                            u::Output& out, const HttpGetter& get = {});

}  // namespace fileman
