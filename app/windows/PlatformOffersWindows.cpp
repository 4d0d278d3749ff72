/*
 * Words two option descriptions for Windows and turns on asking for a missing document.
 */
#include "app/PlatformOffers.h"

const char kWatchDescription[] = "Convert again after each save of the document (not on Windows yet: refused)";
const char kNotifyDescription[] = "Tell the desktop how each conversion ended (accepted; nothing on Windows yet)";
const char kEndingStatusLines[] = "";
const bool kAsksForMissingDocument = true;
