// pc98: the machine tool (shot, load, reset).
#include "tools/pc98/commands.h"

int main(int argc, char** argv) { return pc98tool::RunPc98(argc, argv); }
