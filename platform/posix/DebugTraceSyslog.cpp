/*
 * Sends one line to syslog; "%s" keeps its percent signs literal.
 */
#include "platform/DebugTrace.h"

#include <syslog.h>

void DebugTrace(const std::string& line) {
  openlog("quorel", LOG_PID, LOG_USER);
  syslog(LOG_DEBUG, "%s", line.c_str());
  closelog();
}
