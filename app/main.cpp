// vorentia: one run of the gatehouse program at a workstation.
#include "fleet/fleet.h"
#include "shell/principal.h"

int main(int argc, char** argv) {
  fleet::registerAreas();
  return shell::principal(argc, argv);
}
