#include "shell/session.h"

#include <gtest/gtest.h>

#include "shell/ctrlerror.h"
#include "xbase/error.h"
#include "xbase/expr.h"

using namespace shell;

TEST(Session, GlobalsByNameWithoutRegardToCase) {
  Session s;
  s.datapath_ = "/srv/datos";
  s.vp_garita = 2;
  s.portfact_ = "LPT1  ";
  EXPECT_EQ(s.get("DATAPATH_"), xbase::Value("/srv/datos"));
  EXPECT_EQ(s.get("Vp_Garita"), xbase::Value(2));
  EXPECT_EQ(s.get("portfact_"), xbase::Value("LPT1  "));
  EXPECT_EQ(s.get("coduser_"), xbase::Value(""));  // empty text before the login
  EXPECT_EQ(s.get("milped_"), xbase::Value(false));
  // Declared at start-up and never given a value.
  for (const char* n : {"localpath_", "usuario_", "anocorr", "mescorr", "coddes", "anocor_cxc",
                        "mescor_cxc", "imprec"})
    EXPECT_EQ(s.get(n), xbase::Value(false)) << n;
  EXPECT_FALSE(s.get("vr_desde").has_value());

  s.set("USUARIO", xbase::Value("ANA"));
  EXPECT_EQ(s.usuario, "ANA");
  s.set("coduser_", xbase::Value(7));
  EXPECT_EQ(s.userCode(), 7);
}

TEST(Session, GlobalsKeepTheirTypeAndVariablesComeAndGo) {
  Session s;
  struct Case { const char* name; xbase::Value v; };
  const Case wrong[] = {{"datapath_", xbase::Value(1)},
                        {"vp_garita", xbase::Value("1")},
                        {"milped_", xbase::Value(0)},
                        {"coduser_", xbase::Value(true)}};
  for (const auto& c : wrong) {
    try {
      s.set(c.name, c.v);
      ADD_FAILURE() << c.name << " took a value of another type";
    } catch (const xbase::Error& e) {
      EXPECT_EQ(e.code(), xbase::kDataTypeMismatch);
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos);
    }
  }
  s.set("vr_desde", xbase::Value(xbase::Date::fromYmd(2010, 5, 1)));
  EXPECT_EQ(s.get("VR_DESDE"), xbase::Value(xbase::Date::fromYmd(2010, 5, 1)));
  s.release("vr_desde");
  EXPECT_FALSE(s.exists("vr_desde"));
  s.release("datapath_");  // globals stay
  EXPECT_TRUE(s.exists("datapath_"));
}

TEST(Session, ExpressionsReadTheGlobals) {
  Session s;
  s.empresa_ = "DEMO";
  s.vp_nemp = 2;
  SessionContext ctx(s);
  EXPECT_EQ(xbase::Expression::parse("empresa_ + STR(m.vp_nemp, 2)").eval(ctx), xbase::Value("DEMO 2"));
}

TEST(ErrorReport, LinesCarryTheFiveValues) {
  ErrorReport r{1705, "File access is denied: /srv/datos/PEDIDOS.dbf", "Command4.Click", 187, "garita"};
  const std::vector<std::string> want = {
      "A T E N C I O N:",
      "----------------",
      "SE HA PRODUCIDO UN ERROR. POR FAVOR ANOTE LOS SIGUIENTES DATOS:",
      "---------------------------------------------------------------",
      "Numero del Error.........: 1705",
      "Mensaje de Error.........: File access is denied: /srv/datos/PEDIDOS.dbf",
      "Linea de C\u00a2digo con Error: Command4.Click",
      "Numero de linea del Error: 187",
      "Programa con Error...... : garita",
  };
  EXPECT_EQ(ctrlerrorLines(r), want);
  EXPECT_EQ(want[3].size(), 63u);
}

TEST(ErrorReport, TheInnermostStepLeftNamesThePlace) {
  int line = 0;
  auto fail = [&] {
    Step outer("garita", "Command4.Click");
    Step inner("pedent", "Load");
    line = __LINE__ - 1;
    throw xbase::Error(xbase::kFileNotFound, "File PEDIDOS.dbf does not exist");
  };
  std::exception_ptr e;
  try {
    fail();
  } catch (...) {
    e = std::current_exception();
  }
  ErrorReport r = describe(e);
  EXPECT_EQ(r.number, xbase::kFileNotFound);
  EXPECT_EQ(r.message, "File PEDIDOS.dbf does not exist");
  EXPECT_EQ(r.program, "pedent");
  EXPECT_EQ(r.code, "Load");
  EXPECT_EQ(r.line, line);

  // An error outside any step, of another kind, reported once the place is forgotten.
  try {
    throw std::runtime_error("bad value");
  } catch (...) {
    e = std::current_exception();
  }
  r = describe(e);
  EXPECT_EQ(r.number, xbase::kInternal);
  EXPECT_EQ(r.message, "bad value");
  EXPECT_EQ(r.program, "");
  EXPECT_EQ(r.line, 0);
}

TEST(ErrorReport, AnErrorHandledOnTheWayIsNotReportedLater) {
  try {
    Step step("seekcli", "Valid");
    throw xbase::Error(xbase::kRecordInUse, "locked");
  } catch (const xbase::Error&) {
  }
  std::exception_ptr e;
  try {
    Step step("garita", "Command5.Click");  // a new event
    throw std::runtime_error("later");
  } catch (...) {
    e = std::current_exception();
  }
  EXPECT_EQ(describe(e).program, "garita");
}
