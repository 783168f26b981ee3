#pragma once

#include "EngineTuning.h"

// The whole of polyvet-check, its runs shared out as the tuning says: the
// program's main passes the defaults, a test build of it sizes of its own.
// Gives the exit status.
int RunCheckProgram(int argc, char** argv, const TEngineTuning& tuning);
