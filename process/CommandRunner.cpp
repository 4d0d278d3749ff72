/*
 * Hands the command's arguments, not its display text, to RunProgram.
 */
#include "process/CommandRunner.h"

ProgramEnd RunCommand(const CommandLine& command, ErrorOutputListener* errorListener) {
  return RunProgram(command.Arguments(), errorListener);
}
