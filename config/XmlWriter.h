#pragma once

#include <ostream>

#include <wx/xml/xml.h>

// Writes `document` in the settings file layout: the declaration, then each
// element on its own line indented by two spaces per level; an element
// holding only text keeps it on its line; an element with no content is an
// empty-element tag. Output is UTF-8.
void WriteXml(const wxXmlDocument& document, std::ostream& out);
