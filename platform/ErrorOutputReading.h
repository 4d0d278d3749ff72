#pragma once

#include <chrono>

// How a program's standard error is read while it runs (RunProgram), the
// same on every platform.

// Something the program started in the background may hold the pipe open
// after the program has ended; reading then stops after this many more
// reads rather than wait for the pipe to close.
constexpr int kReadsAfterEnd = 16;

// Where the reader can wait for the pipe's bytes (POSIX poll), the bytes
// wake it at once; this is only how often it checks, meanwhile, whether the
// program has ended with its pipe still open.
constexpr std::chrono::milliseconds kEndCheckWhileWaiting{200};

// Where it cannot (a Windows pipe is only peeked), this is the pause between
// two looks at the pipe, and so how late its bytes can be passed on: short.
constexpr std::chrono::milliseconds kPipeLookPause{20};
