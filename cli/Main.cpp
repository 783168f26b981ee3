/*
 * Hands the command line to RunCheckProgram with a default-made TEngineTuning.
 */
#include "CheckProgram.h"

int main(int argc, char** argv)
{
    return RunCheckProgram(argc, argv, {});
}
