// pc98: the machine tool (shot, load, reset, printout, monitor).
#include "tools/pc98/commands.h"

int main(int argc, char** argv) { return pc98tool::RunPc98(argc, argv); }
