#pragma once
// The record lock every update of a shared row goes through: it locks the
// current row of a table and, while another station holds it, keeps trying
// with a notice up, the windows still painting.
#include <QString>

namespace xbase {
class Table;
}

namespace shell {

inline const QString kLockingNotice = QStringLiteral("Bloqueando Registro...");

// Locks the current row of the table; the lock stays until the caller unlocks it.
// Each attempt already carries the table's own automatic retries. While the row
// stays locked elsewhere the message (kLockingNotice when empty) is shown as a
// notice that does not wait, and:
//  - retry 0: attempts go on until the lock holds, so the result is always true;
//  - retry > 0: after each failed attempt the user is asked whether to try again;
//    No gives false.
// Only timers and painting run while it waits: the user's input waits with it.
bool netok(xbase::Table& table, const QString& message = QString(), int retry = 0);

}  // namespace shell
