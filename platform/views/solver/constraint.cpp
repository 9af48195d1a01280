#include "platform/views/solver/constraint.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/views/solver/variable_access.h"

namespace views::solver {

Variable::Variable() : data_(std::make_shared<Data>()) {}

Variable::Variable(std::string name) : data_(std::make_shared<Data>()) {
  data_->name = std::move(name);
}

const std::string& Variable::name() const {
  return data_->name;
}

double Variable::value() const {
  return data_->value;
}

double Expression::value() const {
  double sum = constant;
  for (const Term& t : terms) sum += t.coefficient * t.variable.value();
  return sum;
}

struct Constraint::Data {
  Expression expression;
  Relation relation;
  double priority;
};

namespace {

// Keeps the first appearance order of the variables: the solver numbers new variables in that
// order, and a stable numbering keeps ties between equally good solutions reproducible.
Expression reduced(const Expression& e) {
  Expression out({}, e.constant);
  out.terms.reserve(e.terms.size());
  for (const Term& t : e.terms) {
    bool merged = false;
    for (Term& o : out.terms) {
      if (o.variable.sameAs(t.variable)) {
        o.coefficient += t.coefficient;
        merged = true;
        break;
      }
    }
    if (!merged) out.terms.push_back(t);
  }
  std::erase_if(out.terms, [](const Term& t) { return t.coefficient == 0.0; });
  return out;
}

Constraint relate(const Expression& a, const Expression& b, Relation r) {
  return Constraint(a - b, r);
}

void appendNumber(std::string& out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  out += buf;
}

}  // namespace

Constraint::Constraint(const Expression& expression, Relation relation, double priority)
    : data_(std::make_shared<const Data>(Data{reduced(expression), relation, priority})) {}

const Expression& Constraint::expression() const {
  return data_->expression;
}
Relation Constraint::relation() const {
  return data_->relation;
}
double Constraint::priority() const {
  return data_->priority;
}

Constraint Constraint::withPriority(double priority) const {
  Constraint c = *this;
  c.data_ = std::make_shared<const Data>(Data{data_->expression, data_->relation, priority});
  return c;
}

Expression operator+(Expression a, const Expression& b) {
  a.terms.insert(a.terms.end(), b.terms.begin(), b.terms.end());
  a.constant += b.constant;
  return a;
}

Expression operator-(Expression a) {
  for (Term& t : a.terms) t.coefficient = -t.coefficient;
  a.constant = -a.constant;
  return a;
}

Expression operator-(Expression a, const Expression& b) {
  return std::move(a) + -b;
}

Expression operator*(Expression a, double k) {
  for (Term& t : a.terms) t.coefficient *= k;
  a.constant *= k;
  return a;
}

Expression operator*(double k, Expression a) {
  return std::move(a) * k;
}

Expression operator/(Expression a, double k) {
  return std::move(a) * (1.0 / k);
}

Constraint operator==(const Expression& a, const Expression& b) {
  return relate(a, b, Relation::equal);
}
Constraint operator<=(const Expression& a, const Expression& b) {
  return relate(a, b, Relation::lessOrEqual);
}
Constraint operator>=(const Expression& a, const Expression& b) {
  return relate(a, b, Relation::greaterOrEqual);
}

Constraint operator|(const Constraint& c, double priority) {
  return c.withPriority(priority);
}

std::string toString(const Constraint& c) {
  std::string out;
  const Expression& e = c.expression();
  for (const Term& t : e.terms) {
    double k = t.coefficient;
    if (out.empty()) {
      if (k < 0) out += "-";
    } else {
      out += k < 0 ? " - " : " + ";
    }
    if (std::fabs(k) != 1.0) {
      appendNumber(out, std::fabs(k));
      out += " * ";
    }
    if (t.variable.name().empty()) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "v%p", t.variable.id());
      out += buf;
    } else {
      out += t.variable.name();
    }
  }
  if (out.empty()) {
    appendNumber(out, e.constant);
  } else if (e.constant != 0.0) {
    out += e.constant < 0 ? " - " : " + ";
    appendNumber(out, std::fabs(e.constant));
  }
  switch (c.relation()) {
    case Relation::equal:
      out += " == 0";
      break;
    case Relation::lessOrEqual:
      out += " <= 0";
      break;
    case Relation::greaterOrEqual:
      out += " >= 0";
      break;
  }
  out += " @";
  appendNumber(out, c.priority());
  return out;
}

}  // namespace views::solver
