#pragma once

// What this platform offers, where Linux and Windows differ (what Quorel
// says of it is in messages/PlatformWords.h).

// Whether the options window, asked for without a document, asks for one
// with the system's file dialog (Windows' Start menu starts it so) rather
// than the command line failing.
extern const bool kAsksForMissingDocument;
