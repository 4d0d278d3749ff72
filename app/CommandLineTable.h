#pragma once

class wxCmdLineParser;

// The program's switches and its document parameter, replacing the toolkit's
// default description (no help or verbose switch).
void DescribeCommandLine(wxCmdLineParser& parser);
