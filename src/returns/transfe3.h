#pragma once
// The delivery picker `transfe3`: the deliveries of one pending order, of
// either gatehouse; the chosen one's number is handed back in v_nument.
#include <cstdint>
#include <string>

#include "forms/rows.h"
#include "forms/window.h"

namespace forms {
class Grid;
}
namespace shell {
class Session;
}

namespace returns {

class Transfe3 : public forms::Window {
 public:
  Transfe3(shell::Session& s, const std::string& vt_nfac, QWidget* parent = nullptr);
  int64_t v_nument() const { return nument_; }
  int deliveries() const { return rows_.rowCount(); }

 private:
  forms::MemorySource rows_;
  forms::Grid* grid_;
  int64_t nument_ = 0;
};

// Opens the picker over the order's deliveries (telling when there is none)
// and returns the chosen delivery number, 0 when cancelled; also left in the
// public variable v_nument.
int64_t transfe3(shell::Session& s, const std::string& vt_nfac, QWidget* parent = nullptr);

}  // namespace returns
