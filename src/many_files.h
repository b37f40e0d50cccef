// The many-files form: looplab -d DIR FILE... converts each FILE to DIR
// under its own name, one process per file, several at a time.
#pragma once

#include "command_line.h"

namespace looplab {

// Runs the command's files; returns the exit status: 1 when the command
// was refused or any file failed.
int convert_many(const Command &c);

} // namespace looplab
