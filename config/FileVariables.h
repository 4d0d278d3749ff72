#pragma once

#include <map>
#include <string>

// Variable name -> value, for one document.
using VariableMap = std::map<std::string, std::string>;
// Document path, byte for byte as given -> its variables.
using FileVariables = std::map<std::string, VariableMap>;
