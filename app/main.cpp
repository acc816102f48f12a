// vorentia: one run of the gatehouse program at a workstation.
#include "app/areas.h"
#include "shell/principal.h"

int main(int argc, char** argv) {
  // The main window's buttons open the areas registered here.
  app::registerAreas();
  return shell::principal(argc, argv);
}
