#pragma once

#include <string>

#include "app/Conversion.h"
#include "app/Messages.h"
#include "config/SettingsProblem.h"

// Tells the user: every line of the text on stderr as "quorel: <caption>:
// <text>", then a desktop box where there is a display, with the text and
// the message's box detail.
void Present(const UserMessage& message);

// The stderr lines alone, for when no box can be shown or none is called for.
void WriteToStderr(const UserMessage& message);

// Ends a line that a converter left open on stderr, so that Quorel's own
// lines start on a line of their own.
void EndConverterLine();

// Tells the desktop how converting `rstFile` to `format` went (see
// ConversionNotification).
void NotifyDesktop(const OutputFormat& format, const std::string& rstFile, const ConversionOutcome& outcome);

// Presents each problem; true when none of them is a failure.
bool PresentSettingsProblems(const SettingsProblems& problems);
