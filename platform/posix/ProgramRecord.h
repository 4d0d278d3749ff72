#pragma once

#include "platform/ProgramRecord.h"
