#pragma once

#include "app/Messages.h"
#include "config/SettingsProblem.h"

// Tells the user: every line of the text on stderr as "quorel: <caption>:
// <text>", then a desktop box where there is a display.
void Present(const UserMessage& message);

// The stderr lines alone, for when no box can be shown.
void WriteToStderr(const UserMessage& message);

// Presents each problem; true when none of them is a failure.
bool PresentSettingsProblems(const SettingsProblems& problems);
