#pragma once

#include <functional>
#include <string>

// Runs `convert` once, then after each save of `rstFile` (written in place or renamed
// over), once per burst of saves, and tells on stderr when the document goes
// (it is converted again once it is back). Watches the document's folder
// and waits without waking while nothing changes; a signal ends it, as it
// ends the program. Returns 1 when the document can no longer be followed:
// its folder cannot be watched, or went.
int FollowSaves(const std::string& rstFile, const std::function<void()>& convert);
