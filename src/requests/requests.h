#pragma once
// The order-request layer: the order-request window `ordenped` with its query
// `consopedido`, the follow-up window `formdetped` and the request reports.
namespace requests {

// Makes the layer's windows known to the shell's areas.
void registerAreas();

}  // namespace requests
