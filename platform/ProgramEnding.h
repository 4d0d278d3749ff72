#pragma once

#include <chrono>

// How a program the runner started ends when this process is asked to end
// (SIGTERM, SIGINT or SIGHUP; Ctrl+C or the console closed), the same on
// every platform: the program gets the request too, and it and what it
// started have this long to end by themselves before they are killed.
constexpr std::chrono::milliseconds kEndGrace{2000};
// How often they are looked at meanwhile.
constexpr std::chrono::milliseconds kEndPoll{50};
