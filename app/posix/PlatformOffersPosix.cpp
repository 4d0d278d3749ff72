#include "app/PlatformOffers.h"

const char kWatchDescription[] = "Convert again after each save of the document, until interrupted";
const char kNotifyDescription[] = "Tell the desktop how each conversion ended (for the desktop entry)";
const char kEndingStatusLines[] =
    "  signal  ended by SIGTERM, SIGINT or SIGHUP, each passed on to a converter running then\n";
const bool kAsksForMissingDocument = false;
