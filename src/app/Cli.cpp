// The headless commands of vemo. Each command adds one entry here:
//   {name, usage line (what follows "vemo " in the help), function(args) -> exit status}.
// The function runs with a QCoreApplication and the application folder already set; it prints
// its own results and returns 0 (ok), 1 (failure it reported) or 2 (usage error).
#include "app/CommandLine.h"

namespace vemo::app {

const std::vector<Command>& commandTable()
{
    static const std::vector<Command> table = {
    };
    return table;
}

}  // namespace vemo::app
