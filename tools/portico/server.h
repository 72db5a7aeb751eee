// Where the simulated server zentrixd is, for the demo (zentrixd::Launcher starts and stops it).
#pragma once

#include <string>

namespace portico {

// Where zentrixd is: $ZENTRIXD when set, else next to this program (an installed bin/ folder) or in
// the build tree's tools/zentrixd/, else the name alone (found on PATH).
std::string find_zentrixd();

}  // namespace portico
