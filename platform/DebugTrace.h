#pragma once

#include <string>

// Developer trace lines: kept out of stdout and stderr, where users read.
void DebugTrace(const std::string& line);
