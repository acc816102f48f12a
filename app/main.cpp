// vorentia: one run of the gatehouse program at a workstation.
#include "fleet/fleet.h"
#include "inventory/inventory.h"
#include "orders/pedent.h"
#include "reports/pending.h"
#include "reports/reports.h"
#include "requests/requests.h"
#include "returns/returns.h"
#include "returns/transfer.h"
#include "shell/principal.h"
#include "shipping/shipping.h"

int main(int argc, char** argv) {
  // The main window's buttons open the areas registered here.
  fleet::registerAreas();
  orders::registerAreas();
  reports::registerAreas();
  reports::registerPendingAreas();
  requests::registerAreas();
  returns::registerAreas();
  returns::registerTransferAreas();
  inventory::registerAreas();
  shipping::registerAreas();
  return shell::principal(argc, argv);
}
