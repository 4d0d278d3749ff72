#pragma once

// The parts of the help that tell what this platform offers.

// The usage lines of --watch and --notify.
extern const char kWatchDescription[];
extern const char kNotifyDescription[];
// The exit statuses after 0, 1 and 255 (each line ends in "\n"; may be "").
extern const char kEndingStatusLines[];
