/*
 * Turns off asking for a missing document on POSIX systems.
 */
#include "app/PlatformOffers.h"

const bool kAsksForMissingDocument = false;
