#include "xbase/expr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "xbase/error.h"

using xbase::Date;
using xbase::DateTime;
using xbase::Error;
using xbase::EvalContext;
using xbase::Expression;
using xbase::Type;
using xbase::Value;

namespace {

// One row of a default table plus one of the alias CLI, and memory variables.
class Row : public xbase::VariableContext {
 public:
  std::map<std::string, Value, std::less<>> fields, cli;
  uint32_t rec = 7;
  bool del = false;
  const xbase::FunctionRegistry* reg = nullptr;

  bool field(std::string_view alias, std::string_view name, Value& out) const override {
    const auto& f = alias.empty() ? fields : alias == "CLI" ? cli : empty_;
    auto it = f.find(name);
    if (it == f.end()) return false;
    out = it->second;
    return true;
  }
  uint32_t recno(std::string_view alias) const override { return alias.empty() ? rec : 0; }
  bool deleted(std::string_view alias) const override { return alias.empty() && del; }
  const xbase::FunctionRegistry* functions() const override { return reg; }

 private:
  std::map<std::string, Value, std::less<>> empty_;
};

Row sampleRow() {
  Row r;
  r.fields["NUMFAC"] = Value("A0000123");
  r.fields["CODIGO"] = Value("PRD-01    ");
  r.fields["CANT"] = Value(12.5);
  r.fields["COD"] = Value(3);
  r.fields["FECHA"] = Value(Date::fromYmd(2010, 5, 7));
  r.fields["VACIA"] = Value(Date{});
  r.fields["OK"] = Value(true);
  r.fields["NOMBRE"] = Value("señor ñandú");
  r.cli["NUMCLI"] = Value(4711);
  r.set("vp_nemp", Value(2));
  r.set("NUMFAC", Value("shadowed by the field"));
  return r;
}

Value run(const std::string& text, const EvalContext& ctx) { return Expression::parse(text).eval(ctx); }

Value run(const std::string& text) {
  static const Row row = sampleRow();
  return run(text, row);
}

struct Case {
  const char* expr;
  Value want;
};

void checkAll(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      Value got = run(c.expr);
      EXPECT_EQ(got.type(), c.want.type()) << got.toString();
      if (got.type() == Type::Numeric && c.want.type() == Type::Numeric)
        EXPECT_NEAR(got.num(), c.want.num(), 1e-9);
      else
        EXPECT_EQ(got, c.want) << "got [" << got.toString() << "] want [" << c.want.toString() << "]";
    } catch (const Error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

Error errorOf(const std::string& text, const EvalContext* ctx = nullptr) {
  static const Row row = sampleRow();
  try {
    Expression e = Expression::parse(text);
    e.eval(ctx ? *ctx : row);
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error for " << text;
  return Error(0, "");
}

Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

}  // namespace

TEST(ExprLiterals, TextNumbersDatesLogicals) {
  checkAll({
      {"\"abc\"", Value("abc")},
      {"'it'", Value("it")},
      {"[say \"hi\" 'x']", Value("say \"hi\" 'x'")},
      {"''", Value("")},
      {"42", Value(42)},
      {"3.25", Value(3.25)},
      {".5", Value(0.5)},
      {"{^2010-05-07}", Value(ymd(2010, 5, 7))},
      {"{07/05/2010}", Value(ymd(2010, 5, 7))},
      {"{}", Value(Date{})},
      {"{^2010-05-07 13:45:10}", Value(DateTime{ymd(2010, 5, 7).jd, (13 * 3600 + 45 * 60 + 10) * 1000})},
      {".T.", Value(true)},
      {".f.", Value(false)},
      {".NULL.", Value()},
  });
}

TEST(ExprNames, FieldsAliasesAndVariablesWithoutRegardToCase) {
  checkAll({
      {"numfac", Value("A0000123")},
      {"NumFac", Value("A0000123")},
      {"cli.numcli", Value(4711)},
      {"CLI->NUMCLI", Value(4711)},
      {"m.vp_nemp", Value(2)},
      {"M->VP_NEMP", Value(2)},
      {"vp_nemp", Value(2)},  // no such field: the variable
      {"numfac = 'A'", Value(true)},  // the field hides the variable of the same name
      {"m.numfac", Value("shadowed by the field")},
      {"ok.AND.cant>1", Value(true)},  // a dotted operator right after a name
      {"cod=3.or.cod=4", Value(true)},
  });
  EXPECT_EQ(Expression::parse("DTOS(fechvaln)+numfac+Enviada").names(),
            (std::vector<std::string>{"FECHVALN", "NUMFAC", "ENVIADA"}));
  EXPECT_EQ(Expression::parse("cli.numcli + m.x + numcli").names(), (std::vector<std::string>{"NUMCLI"}));
}

TEST(ExprOperators, ArithmeticAndPrecedence) {
  checkAll({
      {"1 + 2 * 3", Value(7)},
      {"(1 + 2) * 3", Value(9)},
      {"2 ** 3", Value(8)},
      {"2 ^ 3 * 2", Value(16)},
      {"-2 ** 2", Value(-4)},
      {"10 / 4", Value(2.5)},
      {"7 % 3", Value(1)},
      {"-7 % 3", Value(2)},  // the sign of the divisor, as xBase
      {"7 % -3", Value(-2)},
      {"1 - - 1", Value(2)},
      {"- cant", Value(-12.5)},
      {"cant * 2 + cod", Value(28)},
      {"10 - 2 - 3", Value(5)},
      {"1 + 2 = 3", Value(true)},
      {".NOT. 1 = 2", Value(true)},
      {".T. .OR. .T. .AND. .F.", Value(true)},
      {"(.T. .OR. .T.) .AND. .F.", Value(false)},
      {"1 + .NULL.", Value()},
  });
}

TEST(ExprOperators, TextAndDateArithmetic) {
  checkAll({
      {"numfac + codigo", Value("A0000123PRD-01    ")},
      {"'ab  ' - 'cd '", Value("abcd   ")},  // "-" moves the trailing blanks to the end
      {"'   ' - 'x'", Value("x   ")},
      {"'ab' - 'cd'", Value("abcd")},
      {"fecha + 30", Value(ymd(2010, 6, 6))},
      {"30 + fecha", Value(ymd(2010, 6, 6))},
      {"fecha - 7", Value(ymd(2010, 4, 30))},
      {"fecha - {^2010-01-01}", Value(126)},
      {"{^2024-03-01} - {^2024-02-28}", Value(2)},
      {"{^2010-01-01} - fecha", Value(-126)},
      {"{^2010-12-31} + 1", Value(ymd(2011, 1, 1))},
      {"vacia + 1", Value(Date{})},
      {"{^2010-05-07 23:59:30} + 60", Value(DateTime{ymd(2010, 5, 8).jd, 30 * 1000})},
      {"{^2010-05-08 00:00:10} - {^2010-05-07 23:59:30}", Value(40)},
  });
}

TEST(ExprOperators, Comparisons) {
  checkAll({
      // = stops at the end of the right-hand text; == compares exactly.
      {"'abc' = 'ab'", Value(true)},
      {"'ab' = 'abc'", Value(false)},
      {"'abc' = 'ab '", Value(false)},
      {"'ab' = 'ab '", Value(false)},
      {"'ab ' = 'ab'", Value(true)},
      {"'ab' = ''", Value(true)},
      {"'' = 'ab'", Value(false)},
      {"'abc' == 'ab'", Value(false)},
      {"'ab ' == 'ab'", Value(false)},
      {"'ab' == 'ab'", Value(true)},
      {"'abc' <> 'ab'", Value(false)},
      {"'abc' # 'abd'", Value(true)},
      {"'abc' != 'abc'", Value(false)},
      {"'abc' < 'abd'", Value(true)},
      {"'ab' < 'abc'", Value(true)},
      {"'abc' > 'ab'", Value(false)},
      {"'abc' >= 'ab'", Value(true)},
      {"'b' > 'abc'", Value(true)},
      {"'a' < 'B'", Value(false)},  // machine collation
      {"'ñ' > 'z'", Value(true)},
      {"'ab' $ 'xabc'", Value(true)},
      {"'AB' $ 'xabc'", Value(false)},
      {"'' $ 'abc'", Value(false)},
      {"1 < 2", Value(true)},
      {"2 <= 2", Value(true)},
      {"3 = 3.0", Value(true)},
      {"cant > 12", Value(true)},
      {"fecha > {^2010-05-06}", Value(true)},
      {"fecha = {07/05/2010}", Value(true)},
      {"vacia < fecha", Value(true)},
      {".T. = .T.", Value(true)},
      {".F. < .T.", Value(true)},
      {".NULL. = 1", Value()},
  });
}

TEST(ExprOperators, LogicalShortCircuitAndNull) {
  checkAll({
      {".T. .AND. .F.", Value(false)},
      {".T. .OR. .F.", Value(true)},
      {".NOT. .T.", Value(false)},
      {"!.F.", Value(true)},
      {"! ok", Value(false)},
      {".F. .AND. nosuch", Value(false)},
      {".T. .OR. 1/0 = 1", Value(true)},
      {".NULL. .AND. .F.", Value(false)},
      {".NULL. .OR. .T.", Value(true)},
      {".NULL. .AND. .T.", Value()},
      {".NOT. .NULL.", Value()},
  });
}

TEST(ExprFunctions, StrAndVal) {
  checkAll({
      {"STR(5)", Value("         5")},
      {"STR(-5, 3)", Value(" -5")},
      {"STR(2.5)", Value("         3")},
      {"STR(-2.5)", Value("        -3")},
      {"STR(1.005, 6, 2)", Value("  1.01")},
      {"STR(3.14159, 8, 3)", Value("   3.142")},
      {"STR(0.5, 3, 1)", Value("0.5")},
      {"STR(1234, 3)", Value("***")},
      {"STR(123, 2)", Value("**")},
      {"STR(1234.56, 6, 2)", Value("1234.6")},  // decimals give way before asterisks
      {"STR(1234.56, 4, 2)", Value("1235")},
      {"STR(-0.4)", Value("         0")},
      {"STR(cod, 2)", Value(" 3")},
      {"STR(12, 2)", Value("12")},
      {"STR(1e15, 16)", Value("1000000000000000")},
      {"STR(cant, cod + 5, 1)", Value("    12.5")},  // width computed per row
      {"ALLTRIM(STR(-7))", Value("-7")},
      {"VAL('  12.5abc')", Value(12.5)},
      {"VAL('-3')", Value(-3)},
      {"VAL('abc')", Value(0)},
      {"VAL('')", Value(0)},
      {"VAL('1e3')", Value(1000)},
      {"VAL('.5')", Value(0.5)},
      {"VAL(STR(42.25, 8, 2))", Value(42.25)},
  });
}

TEST(ExprFunctions, TextFunctionsCountCharacters) {
  checkAll({
      {"LTRIM('  a  ')", Value("a  ")},
      {"RTRIM('  a  ')", Value("  a")},
      {"TRIM('a  ')", Value("a")},
      {"ALLTRIM('  a b  ')", Value("a b")},
      {"ALLTRIM('   ')", Value("")},
      {"UPPER(nombre)", Value("SEÑOR ÑANDÚ")},
      {"LOWER('ÁÉÍÓÚ ÑÜ Abc')", Value("áéíóú ñü abc")},
      {"UPPER('straße çà')", Value("STRAßE ÇÀ")},
      {"SUBSTR('abcdef', 2, 3)", Value("bcd")},
      {"SUBSTR('abcdef', 5)", Value("ef")},
      {"SUBSTR('abc', 5)", Value("")},
      {"SUBSTR('abc', 2, 10)", Value("bc")},
      {"SUBSTR('abc', 0)", Value("")},
      {"SUBSTR('año', 2, 1)", Value("ñ")},
      {"SUBSTR('ñandú', 5)", Value("ú")},
      {"LEFT('ñandú', 2)", Value("ña")},
      {"RIGHT('ñandú', 2)", Value("dú")},
      {"LEFT('ab', 5)", Value("ab")},
      {"LEFT('ab', -1)", Value("")},
      {"RIGHT('ab', 0)", Value("")},
      {"PADL('ñ', 3)", Value("  ñ")},
      {"PADR('ab', 4, '*')", Value("ab**")},
      {"PADC('ab', 5)", Value(" ab  ")},
      {"PADL('abcdef', 3)", Value("abc")},
      {"PADL(5, 3)", Value("  5")},
      {"PADR(2.5, 5, '0')", Value("2.500")},
      {"PADL(fecha, 11)", Value(" 07/05/2010")},
      {"SPACE(3)", Value("   ")},
      {"SPACE(0)", Value("")},
      {"REPLICATE('ab', 3)", Value("ababab")},
      {"REPLICATE('x', 0)", Value("")},
      {"LEN('ñandú')", Value(5)},
      {"LEN('')", Value(0)},
      {"LEN(codigo)", Value(10)},
      {"AT('b', 'abcb')", Value(2)},
      {"AT('b', 'abcb', 2)", Value(4)},
      {"AT('z', 'abc')", Value(0)},
      {"AT('', 'abc')", Value(0)},
      {"AT('d', 'ñandú')", Value(4)},
      // Built-ins may be abbreviated to four letters, in any case.
      {"ALLT('  a ')", Value("a")},
      {"subs('abc', 2)", Value("bc")},
      {"Str(1, 2)", Value(" 1")},
  });
}

TEST(ExprFunctions, DatesAndNumbers) {
  checkAll({
      {"DTOS(fecha)", Value("20100507")},
      {"DTOS(vacia)", Value("        ")},
      {"DTOS({^2010-05-07 10:30})", Value("20100507")},
      {"DTOC(fecha)", Value("07/05/2010")},
      {"DTOC(fecha, 1)", Value("20100507")},
      {"CTOD('07/05/2010')", Value(ymd(2010, 5, 7))},
      {"CTOD('7/5/2010')", Value(ymd(2010, 5, 7))},
      {"CTOD('31/02/2010')", Value(Date{})},
      {"CTOD('  /  /    ')", Value(Date{})},
      {"YEAR(fecha)", Value(2010)},
      {"MONTH(fecha)", Value(5)},
      {"DAY(fecha)", Value(7)},
      {"YEAR(vacia)", Value(0)},
      {"EMPTY('  ')", Value(true)},
      {"EMPTY(0)", Value(true)},
      {"EMPTY(vacia)", Value(true)},
      {"EMPTY(.F.)", Value(true)},
      {"EMPTY('a')", Value(false)},
      {"EMPTY(cant)", Value(false)},
      {"INT(3.7)", Value(3)},
      {"INT(-3.7)", Value(-3)},
      {"ROUND(2.345, 2)", Value(2.35)},
      {"ROUND(-2.5, 0)", Value(-3)},
      {"ROUND(1234, -2)", Value(1200)},
      {"ROUND(1.005, 2)", Value(1.01)},
      {"ABS(-2)", Value(2)},
      {"MAX(1, 3, 2)", Value(3)},
      {"MIN('b', 'a')", Value("a")},
      {"MAX(fecha, {^2011-01-01})", Value(ymd(2011, 1, 1))},
      {"DELETED()", Value(false)},
      {"RECNO()", Value(7)},
      {"IIF(ok, 'si', 'no')", Value("si")},
      {"IIF(cant > 100, 1, 2)", Value(2)},
      // Only the chosen branch is evaluated.
      {"IIF(.T., 1, nosuch)", Value(1)},
      {"IIF(.F., 1/0, 3)", Value(3)},
      // The type of what a text names, "U" where it names nothing.
      {"TYPE('cant')", Value("N")},
      {"TYPE('fecha')", Value("D")},
      {"TYPE('ok')", Value("L")},
      {"TYPE('cant * 2')", Value("N")},
      {"TYPE('\"a\" + \"b\"')", Value("C")},
      {"TYPE('nosuch')", Value("U")},
      {"TYPE('cant +')", Value("U")},
      {"IIF(TYPE('nosuch') = 'U', 0, nosuch)", Value(0)},
  });
}

TEST(ExprFunctions, TransformMasks) {
  checkAll({
      {"TRANSFORM(1234567.891, '9,999,999.99')", Value("1,234,567.89")},
      {"TRANSFORM(1234.5, '9,999,999.99')", Value("    1,234.50")},
      {"TRANSFORM(0, '999,999.99')", Value("      0.00")},
      {"TRANSFORM(-1234.5, '999,999.99')", Value(" -1,234.50")},
      {"TRANSFORM(-123, '9,999')", Value(" -123")},
      {"TRANSFORM(1234567, '999,999.99')", Value("**********")},
      {"TRANSFORM(-123, '999')", Value("***")},
      {"TRANSFORM(-12, '999')", Value("-12")},
      {"TRANSFORM(0.005, '999.99')", Value("  0.01")},
      {"TRANSFORM(0, '@Z 999,999.99')", Value("          ")},
      {"TRANSFORM(5, '@Z 999')", Value("  5")},
      {"TRANSFORM(0.004, '@Z 9.99')", Value("    ")},
      {"TRANSFORM(0, '@Z 999 Kg')", Value("      ")},
      {"TRANSFORM(42, '@L 99999')", Value("00042")},
      {"TRANSFORM(42, '@B 99999')", Value("42   ")},
      {"TRANSFORM('señor', '@!')", Value("SEÑOR")},
      {"TRANSFORM('abc', '!XX')", Value("Abc")},
      {"TRANSFORM('abcdef', 'XXX')", Value("abc")},
      {"TRANSFORM('1234', '99-99')", Value("12-34")},
      {"TRANSFORM(12.5)", Value("12.5")},
      {"TRANSFORM(fecha)", Value("07/05/2010")},
      {"TRANSFORM(.T.)", Value(".T.")},
  });
  EXPECT_EQ(xbase::transform(Value(9999999.994), "9,999,999.99"), "9,999,999.99");
}

TEST(ExprFunctions, DateAndTimeReadTheSettableClock) {
  xbase::setClock([] { return DateTime{ymd(2010, 5, 7).jd, (8 * 3600 + 5 * 60 + 9) * 1000 + 500}; });
  EXPECT_EQ(run("TIME(1)"), Value("08:05:09.50"));
  EXPECT_EQ(run("DATE()"), Value(ymd(2010, 5, 7)));
  EXPECT_EQ(run("DATE() - 1"), Value(ymd(2010, 5, 6)));
  EXPECT_EQ(run("TIME()"), Value("08:05:09"));
  xbase::setClock({});
  EXPECT_GT(run("YEAR(DATE())").num(), 2009);
  EXPECT_EQ(run("LEN(TIME())"), Value(8));
}

TEST(ExprFunctions, CallersRegistryComesAfterTheBuiltins) {
  xbase::FunctionRegistry reg;
  reg.add("Doble", 1, 1, [](std::span<const Value> a, const EvalContext&) { return Value(a[0].num() * 2); });
  reg.add("STR", 1, 1, [](std::span<const Value>, const EvalContext&) { return Value("mine"); });
  Row row = sampleRow();
  row.reg = &reg;
  EXPECT_EQ(run("DOBLE(cant) + 1", row), Value(26));
  EXPECT_EQ(run("STR(1, 2)", row), Value(" 1"));
  EXPECT_NE(reg.find("ltrim"), nullptr);  // falls back to the built-ins
  EXPECT_EQ(reg.find("nada"), nullptr);

  auto e = errorOf("doble(1, 2)", &row);
  EXPECT_EQ(e.code(), xbase::kInvalidArgument) << e.what();
  e = errorOf("NADA(1)", &row);
  EXPECT_EQ(e.code(), xbase::kUnknownFunction);
  EXPECT_NE(std::string(e.what()).find("NADA"), std::string::npos) << e.what();
  e = errorOf("DOBLE(1)");  // a context without the registry
  EXPECT_EQ(e.code(), xbase::kUnknownFunction);
}

// The parser evaluates these without a call; a caller that finds them in the
// registry gets the same answers.
TEST(ExprFunctions, RegisteredFunctionsAnswerAsTheParsedCalls) {
  struct Call {
    const char* fn;
    std::vector<Value> args;
    Value want;
  };
  const Call calls[] = {
      {"ALLTRIM", {Value("  Ñandú  ")}, Value("Ñandú")},
      {"ALLTRIM", {Value("    ")}, Value("")},
      {"ALLTRIM", {Value("")}, Value("")},
      {"TRIM", {Value("  Ñandú  ")}, Value("  Ñandú")},
      {"RTRIM", {Value("ab ")}, Value("ab")},
      {"LTRIM", {Value("  ab ")}, Value("ab ")},
      {"LTRIM", {Value("   ")}, Value("")},
      {"DTOS", {Value(ymd(2010, 5, 7))}, Value("20100507")},
      {"DTOS", {Value(Date{})}, Value("        ")},
      {"STR", {Value(-7.25), Value(8), Value(1)}, Value("    -7.3")},
      {"STR", {Value(42)}, Value("        42")},
  };
  Row row = sampleRow();
  for (const Call& c : calls) {
    std::string text = std::string(c.fn) + "(a0";
    for (size_t i = 1; i < c.args.size(); ++i) text += ", a" + std::to_string(i);
    text += ")";
    SCOPED_TRACE(text + " of " + c.args[0].toString());
    for (size_t i = 0; i < c.args.size(); ++i) row.set("a" + std::to_string(i), c.args[i]);
    EXPECT_EQ(run(text, row), c.want);
    const xbase::Function* f = xbase::FunctionRegistry::builtins().find(c.fn);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ((*f)(std::span<const Value>(c.args), row), c.want);
  }
}

TEST(ExprErrors, SyntaxErrorsNameTheExpressionAndPosition) {
  struct Bad { const char* expr; int pos; };
  const Bad cases[] = {
      {"1 +", 4},       {"(1 + 2", 7},       {"'abc", 1},          {"1 2", 3},
      {"{^2010-13-01}", 1}, {"a ? b", 3},    {".X.", 1},           {"", 1},
      {"STR(1,)", 7},   {"a = = b", 5},      {"SUBSTR('a' 1)", 12}, {"x)", 2},
      {"{12/30/2010}", 1}, {"[abc", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      Expression::parse(c.expr);
      ADD_FAILURE() << "parsed";
    } catch (const Error& e) {
      std::string m = e.what();
      EXPECT_EQ(e.code(), xbase::kSyntaxError);
      EXPECT_NE(m.find("position " + std::to_string(c.pos)), std::string::npos) << m;
      EXPECT_NE(m.find(std::string("\"") + c.expr + "\""), std::string::npos) << m;
    }
  }
}

TEST(ExprErrors, DeepNestingIsASyntaxErrorNotACrash) {
  for (const std::string& deep : {std::string(5000, '(') + "1" + std::string(5000, ')'),
                                  std::string(5000, '-') + "1", std::string(5000, '!') + ".T."}) {
    try {
      Expression::parse(deep);
      ADD_FAILURE() << "parsed";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), xbase::kSyntaxError);
    }
  }
  EXPECT_EQ(run(std::string(50, '(') + "1" + std::string(50, ')')), Value(1));
}

TEST(ExprErrors, EvaluationErrorsNameTheExpression) {
  struct Bad { const char* expr; int code; const char* mentions; };
  const Bad cases[] = {
      {"1 + 'a'", xbase::kDataTypeMismatch, "position 3"},
      {"STR('a')", xbase::kDataTypeMismatch, "STR"},
      {"-'a'", xbase::kDataTypeMismatch, "position 1"},
      {"'a' $ 1", xbase::kDataTypeMismatch, "$"},
      {"fecha + fecha", xbase::kDataTypeMismatch, "date"},
      {".NOT. 1", xbase::kDataTypeMismatch, ".NOT."},
      {"ok .AND. 1", xbase::kDataTypeMismatch, ".AND."},
      {"IIF(1, 2, 3)", xbase::kDataTypeMismatch, "IIF"},
      {"'a' < 1", xbase::kDataTypeMismatch, "<"},
      {"UPPER(LEFT(cod, 1))", xbase::kDataTypeMismatch, "position 7"},
      {"ALLTRIM(cod)", xbase::kDataTypeMismatch, "ALLTRIM"},
      {"DTOS(numfac)", xbase::kDataTypeMismatch, "DTOS"},
      {"nosuch + 1", xbase::kVariableNotFound, "NOSUCH"},
      {"m.numfacx", xbase::kVariableNotFound, "NUMFACX"},
      {"cli.nosuch", xbase::kVariableNotFound, "CLI.NOSUCH"},
      {"1 / 0", xbase::kInvalidArgument, "division by zero"},
      {"5 % 0", xbase::kInvalidArgument, "division by zero"},
      {"fecha + 1e12", xbase::kInvalidArgument, "date out of range"},
      {"{^0001-01-01} - 1", xbase::kInvalidArgument, "position 15"},
      {"{^9999-12-31 23:59:59} + 1", xbase::kInvalidArgument, "date out of range"},
      {"STR()", xbase::kInvalidArgument, "STR"},
      {"LEFT('a')", xbase::kInvalidArgument, "LEFT"},
      {"DATE(1)", xbase::kInvalidArgument, "DATE"},
      {"SPACE(1e9)", xbase::kInvalidArgument, "SPACE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    Error e = errorOf(c.expr);
    std::string m = e.what();
    EXPECT_EQ(e.code(), c.code) << m;
    EXPECT_NE(m.find(c.mentions), std::string::npos) << m;
    EXPECT_NE(m.find(std::string("\"") + c.expr + "\""), std::string::npos) << m;
  }
}

TEST(ExprEval, ReusesTheCallersValueAcrossRows) {
  Expression e = Expression::parse("numfac + codigo");
  Row row = sampleRow();
  Value out;
  e.eval(row, out);
  EXPECT_EQ(out, Value("A0000123PRD-01    "));
  row.fields["NUMFAC"] = Value("B0000001");
  e.eval(row, out);
  EXPECT_EQ(out, Value("B0000001PRD-01    "));
  Expression copy = e;  // copies share the parsed tree
  EXPECT_EQ(copy.eval(row), out);
  EXPECT_EQ(copy.text(), "numfac + codigo");
}

// The keys of the index tags the system's tables carry, built the way their
// descriptions give them.
TEST(ExprIndexKeys, EveryTagKeyParsesAndBuildsItsKey) {
  Row row;
  row.fields = {
      {"CODUSER", Value(5)},         {"MODULO", Value(95)},          {"OPCION", Value(1)},
      {"NOPED", Value("00000013")},  {"NUM_EMP", Value(1)},          {"LINEA", Value(3)},
      {"CODIGO", Value("PRD-01    ")}, {"FECHVALN", Value(ymd(2010, 5, 7))}, {"NUMFAC", Value("A0000123")},
      {"ENVIADA", Value("N")},       {"NUMCLI", Value(4711)},        {"FACTURA", Value("F0000009")},
      {"ENLACE", Value("F0000009  3")}, {"NUMENT", Value(88)},       {"NUMDOC", Value("D1")},
      {"NSALREG", Value("S0000001")}, {"NREGRESO", Value("R0000002")}, {"NAME", Value("Name00042 x")},
  };
  struct Key { const char* tag; const char* expr; Value key; };
  const Key keys[] = {
      {"PERFIL1", "STR(coduser,2)+STR(modulo,2)+STR(opcion,4)", Value(" 595   1")},
      {"pnoped", "noped+ALLTRIM(STR(num_emp))", Value("000000131")},
      {"doped2", "noped+codigo+ALLTRIM(STR(linea))+ALLTRIM(STR(num_emp))", Value("00000013PRD-01    31")},
      {"FE1", "DTOS(fechvaln)+numfac+enviada", Value("20100507A0000123N")},
      {"vtac", "STR(numcli,8)+codigo", Value("    4711PRD-01    ")},
      {"vtap", "codigo+STR(numcli,10)", Value("PRD-01          4711")},
      {"devta4", "numfac+codigo", Value("A0000123PRD-01    ")},
      {"pfactura", "factura", Value("F0000009")},
      {"DPENLACE", "enlace", Value("F0000009  3")},
      {"MENT1", "nument", Value(88)},
      {"hcxc2", "numdoc", Value("D1")},
      {"MOV1", "nsalreg", Value("S0000001")},
      {"EREGRESO", "nregreso", Value("R0000002")},
      {"clientes", "numcli", Value(4711)},
      {"UNAME", "UPPER(NAME)", Value("NAME00042 X")},
      {"UNIQ", "LEFT(NAME, 8)", Value("Name0004")},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.tag);
    EXPECT_EQ(Expression::parse(k.expr).eval(row), k.key);
  }
  EXPECT_EQ(Expression::parse(keys[3].expr).eval(row).str().size(), 17u);
}
