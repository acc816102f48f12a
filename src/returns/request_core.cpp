#include "returns/request_core.h"

#include <functional>

#include "forms/clock.h"
#include "forms/prompter.h"
#include "shell/acceso.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "xbase/table.h"

namespace returns {
namespace {

xbase::DateTime nowStamp() {
  const QDateTime now = forms::Clock::now();
  return {forms::Clock::todayDate().jd, now.time().msecsSinceStartOfDay()};
}

}  // namespace

int forEachRow(xbase::Table& e2, const std::string& nregreso, const std::function<void(xbase::Table&)>& f) {
  e2.setOrder("EREGRESO");
  if (!e2.seek(xbase::Value(nregreso), xbase::SeekMode::Exact)) return 0;
  // The matching rows first: a change of state or a deletion moves the row in the tag.
  std::vector<uint32_t> recnos;
  for (; !e2.eof() && rtrim(e2.get("NREGRESO").str()) == rtrim(nregreso); e2.skip()) recnos.push_back(e2.recno());
  for (uint32_t r : recnos) {
    e2.go(r);
    f(e2);
  }
  return int(recnos.size());
}

bool rightOrSupervisor(shell::Session& s, const QString& withRight, const QString& withoutRight, QWidget* parent) {
  if (shell::userHasReturnsRight(s)) return forms::prompter().ask(withRight);
  if (!forms::prompter().ask(withoutRight)) return false;
  return !shell::askApproval(s, parent).empty();
}

Approval approveRequest(shell::Session& s, const std::string& nregreso, const QString& question,
                        const QString& notFound, QWidget* parent) {
  std::string approver;
  if (shell::userHasReturnsRight(s)) {
    if (!forms::prompter().ask(question)) return Approval::Refused;
    approver = s.usuario;
  } else {
    if (!forms::prompter().ask(QStringLiteral(
            "EL USUARIO ACTUAL NO ESTA AUTORIZADO PARA APROBAR REGRESOS...¿DESEA APROBARLO?")))
      return Approval::Refused;
    approver = shell::askApproval(s, parent);
    if (approver.empty()) return Approval::Refused;
  }
  const xbase::Date today = forms::Clock::todayDate();
  const xbase::DateTime stamp = nowStamp();
  const int rows = forEachRow(s.tables.use("ENTREGA2"), nregreso, [&](xbase::Table& t) {
    t.replace({{"ESTATUS", xbase::Value("A")},
               {"FECHAAPRO", xbase::Value(today)},
               {"HORAAPRO", xbase::Value(stamp)},
               {"USERAPRO", xbase::Value(approver)}});
  });
  if (rows == 0) {
    forms::prompter().error(notFound);
    return Approval::NotFound;
  }
  return Approval::Approved;
}

bool finishRequest(shell::Session& s, const std::string& nregreso) {
  const xbase::Date today = forms::Clock::todayDate();
  const xbase::DateTime stamp = nowStamp();
  return forEachRow(s.tables.use("ENTREGA2"), nregreso, [&](xbase::Table& t) {
           t.replace({{"ESTATUS", xbase::Value("T")},
                      {"FECHAPROC", xbase::Value(today)},
                      {"HORAPROC", xbase::Value(stamp)},
                      {"USERPROC", xbase::Value(s.usuario)}});
         }) > 0;
}

bool deleteRequest(xbase::Table& e2, const std::string& nregreso) {
  return forEachRow(e2, nregreso, [](xbase::Table& t) { t.markDeleted(); }) > 0;
}

}  // namespace returns
