// vorentia: one run of the gatehouse program at a workstation.
#include "shell/principal.h"

int main(int argc, char** argv) { return shell::principal(argc, argv); }
