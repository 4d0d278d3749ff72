#pragma once

// What Quorel says where Linux and Windows differ.

// The usage line of --notify.
extern const char kNotifyDescription[];
// The exit statuses after 0, 1 and 255 (each line ends in "\n"; may be "").
extern const char kEndingStatusLines[];
// How the user gives the options window an editor to open a document at a
// complaint's line with, or an application to open it (ends without a period).
extern const char kEditorChoiceAdvice[];
