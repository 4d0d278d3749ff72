#include "app/CommandLineTable.h"

#include <wx/cmdline.h>

namespace {

const wxCmdLineEntryDesc kCommandLineTable[] = {
    {wxCMD_LINE_SWITCH, nullptr, "html", "Convert ReST file to HTML", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "pdf", "Convert ReST file to PDF", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "config", "Configure conversion parameters", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "ReST Source File", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE},
    wxCMD_LINE_DESC_END};

}  // namespace

void DescribeCommandLine(wxCmdLineParser& parser) { parser.SetDesc(kCommandLineTable); }
