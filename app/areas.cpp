#include "app/areas.h"

#include "fleet/fleet.h"
#include "inventory/inventory.h"
#include "orders/pedent.h"
#include "reports/pending.h"
#include "reports/reports.h"
#include "requests/requests.h"
#include "returns/returns.h"
#include "returns/transfer.h"
#include "shipping/shipping.h"

namespace app {

void registerAreas() {
  fleet::registerAreas();
  orders::registerAreas();
  reports::registerAreas();
  reports::registerPendingAreas();
  requests::registerAreas();
  returns::registerAreas();
  returns::registerTransferAreas();
  inventory::registerAreas();
  shipping::registerAreas();
}

}  // namespace app
