#pragma once
// xBase expressions: one parser and evaluator for index keys, filters and
// report layouts. An Expression is parsed once and evaluated many times.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/value.h"

namespace xbase {

class FunctionRegistry;

// What an expression can see while it is evaluated. Names are matched without
// regard to case. A bare name is a field of the default alias first, then a
// variable; "m.name" is always a variable; "alias.field" or "alias->field" a
// field of that alias.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  // Sets out and returns true when the field exists. An empty alias is the default one.
  // The evaluator passes alias and name upper-case, so a context may compare them directly.
  virtual bool field(std::string_view alias, std::string_view name, Value& out) const = 0;
  virtual bool variable(std::string_view /*name*/, Value& /*out*/) const { return false; }
  // RECNO() and DELETED() of an alias ("" = default); 0 / false when there is none.
  virtual uint32_t recno(std::string_view /*alias*/) const { return 0; }
  virtual bool deleted(std::string_view /*alias*/) const { return false; }
  // Functions beyond the built-ins; nullptr means the built-ins only.
  virtual const FunctionRegistry* functions() const { return nullptr; }
};

// A context of variables only (tests, report headers).
class VariableContext : public EvalContext {
 public:
  std::map<std::string, Value, std::less<>> vars;  // keys upper-case
  void set(std::string_view name, Value v);
  bool field(std::string_view, std::string_view, Value&) const override { return false; }
  bool variable(std::string_view name, Value& out) const override;
};

using Function = std::function<Value(std::span<const Value> args, const EvalContext& ctx)>;

// Functions callable by name from expressions. The built-ins are always there;
// callers extend a registry of their own (shared procedures, report helpers),
// which falls back to the built-ins.
class FunctionRegistry {
 public:
  void add(std::string_view name, int minArgs, int maxArgs, Function f);
  // nullptr when unknown. Names are matched without regard to case.
  const Function* find(std::string_view name, int* minArgs = nullptr, int* maxArgs = nullptr) const;
  static const FunctionRegistry& builtins();

 private:
  struct Entry { int minArgs, maxArgs; Function f; };
  std::map<std::string, Entry, std::less<>> fns_;  // keys upper-case
};

class Expression {
 public:
  // Throws Error(kSyntaxError) naming the expression and the position.
  static Expression parse(std::string_view text);
  // Throws Error (type mismatch, unknown name or function ...) naming the expression.
  Value eval(const EvalContext& ctx) const;
  // The same into a value the caller keeps between rows (index keys, filters).
  void eval(const EvalContext& ctx, Value& out) const;
  const std::string& text() const;
  // Field names (upper-case, without alias) that the expression mentions.
  std::vector<std::string> names() const;

  struct Node;  // parsed form, private to the evaluator

 private:
  std::shared_ptr<const Node> root_;
  std::shared_ptr<const std::string> text_;
};

// The clock DATE() and TIME() read, in local time. Tests set their own; an
// empty function restores the system clock.
void setClock(std::function<DateTime()> clock);
DateTime now();

// xBase comparisons, shared with the query layer: "=" compares texts over the
// length of the right-hand text as xBase does with SET EXACT OFF; "==" exactly.
int compareValues(const Value& a, const Value& b, bool exact);  // <0, 0, >0

// TRANSFORM(value, mask) with the masks the windows and layouts use
// ("9,999,999.99", "@Z 999", "@!" ...).
std::string transform(const Value& v, std::string_view mask);

}  // namespace xbase
