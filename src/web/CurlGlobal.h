#pragma once
// libcurl's process-wide set-up, done once before the first handle is made.

namespace vemo::web {

void ensureCurlGlobalInit();

}  // namespace vemo::web
