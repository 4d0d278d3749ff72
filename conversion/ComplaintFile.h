#pragma once

#include <string>

// The file a complaint's row opens, given the file the complaint names (""
// for none) and the document converted: the document itself for a
// complaint that names none or names it; else the file it names when that
// is a regular file inside the document's folder (or below it), such as one
// the document includes, that runs as nothing (no execute permission).
// Anything else a message names (a quoted line of the document that reads
// like a message, a file elsewhere, a program) opens nothing: "". The path
// given is absolute, so that no program takes it for an option or a command.
std::string ComplaintFileToOpen(const std::string& named, const std::string& document);
