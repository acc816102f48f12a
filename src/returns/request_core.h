#pragma once
// The return requests of ENTREGA2 as the processing window and the request
// search act on them: the approval (the returns right, or a supervisor),
// the change of state of every row of a request, and its removal.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "returns/return_core.h"
#include "xbase/table.h"

class QWidget;
namespace shell {
class Session;
}

namespace returns {

enum class Approval { Approved, Refused, NotFound };

// The request approval: a holder of the returns right is asked `question`;
// anyone else may have a supervisor approve. On approval every row of the
// request becomes "A" with the approver's stamp; `notFound` is shown when the
// request has no row by then.
Approval approveRequest(shell::Session& s, const std::string& nregreso, const QString& question,
                        const QString& notFound, QWidget* parent);

// Whether the logged-in user may, or a supervisor approves: a holder of the
// right is asked `withRight`, anyone else `withoutRight` and then the
// supervisor approval. True to go on.
bool rightOrSupervisor(shell::Session& s, const QString& withRight, const QString& withoutRight, QWidget* parent);

// Every row of the request: "T" with the processing stamp. False when it has none.
bool finishRequest(shell::Session& s, const std::string& nregreso);
// Marks every row of the request deleted; false when it has none.
bool deleteRequest(xbase::Table& entrega2, const std::string& nregreso);

// Calls f on each row of ENTREGA2 with the number, found from the first by EREGRESO.
int forEachRow(xbase::Table& entrega2, const std::string& nregreso, const std::function<void(xbase::Table&)>& f);

}  // namespace returns
