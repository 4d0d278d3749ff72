#include "ui/DocumentChoice.h"

// The desktop entry always gives the document: nothing asks for one here.
std::string AskForDocument() { return std::string(); }
