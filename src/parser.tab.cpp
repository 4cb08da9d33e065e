// The statement interpreter: an LALR(1) automaton run over an explicit parse stack, the
// grammar's actions, the variable table and the program's entry.
//
// The automaton is written out as tables rather than as recursive descent because the moment
// of each reduction is visible: a statement runs as soon as its newline is read, a name that
// begins a statement is looked up only after the token behind it, and the stack depth (each
// unary minus takes an entry) decides where "memory exhausted" starts.

#include "parser.tab.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>

#include "Polinom.h"
#include "output.h"

// Every variable, by name in byte order. Each owns its polynomial; nothing else refers to it.
std::map<std::string, Polinom, std::less<>> promenljive;

namespace {

// The automaton's states; "E" is an expression, "list" the numbers of a literal.
enum State : std::uint8_t {
  kStart = 0,
  kProgram = 1,          // the whole input: only its end may follow
  kStatementStart = 2,   // complete statements so far
  kLeadingName = 3,      // a name at the start of a statement: := or an expression?
  kListOpen = 4,         // '<'
  kNegation = 5,         // unary '-'
  kStatementDone = 6,    // niznaredbi naredba
  kLeadingExpr = 7,      // E at the start of a statement
  kComparison = 8,       // a complete comparison
  kAssignedValue = 10,   // IME :=
  kFirstNumber = 11,     // '<' BROJ
  kListBody = 12,        // '<' list
  kOperandName = 13,     // a name where an operand stands
  kNegationDone = 14,    // '-' E
  kExprStatement = 15,   // E '\n'
  kAfterPlus = 16,       // E '+'
  kAfterMinus = 17,      // E '-'
  kAfterEquals = 18,     // E ==
  kAfterNotEquals = 19,  // E !=
  kComparisonStatement = 20,  // L '\n'
  kAssignedExpr = 21,    // IME := E
  kListClosed = 22,      // '<' list '>'
  kAfterComma = 23,      // list ','
  kSumDone = 24,         // E '+' E
  kDifferenceDone = 25,  // E '-' E
  kEqualityRight = 26,   // E == E, a '+' or '-' may still extend the right side
  kInequalityRight = 27, // E != E, likewise
  kAssignmentDone = 28,  // IME := E '\n'
  kNextNumber = 29,      // list ',' BROJ
  kStateCount = 30,
  kNone = 0xff,
};

enum Symbol : std::uint8_t { kProgramSym, kStatementList, kStatement, kExpr, kLogical, kNumbers };
constexpr int kSymbolCount = 6;

enum Rule : std::uint8_t {
  kNoRule,
  kAcceptProgram,     // 1  program -> niznaredbi
  kAppendStatement,   // 2  niznaredbi -> niznaredbi naredba
  kEmptyList,         // 3  niznaredbi ->
  kPrintStatement,    // 4  naredba -> E '\n'
  kAssignStatement,   // 5  naredba -> IME := E '\n'
  kCompareStatement,  // 6  naredba -> L '\n'
  kLiteral,           // 7  E -> '<' list '>'
  kLookup,            // 8  E -> IME
  kSum,               // 9  E -> E '+' E
  kDifference,        // 10 E -> E '-' E
  kNegate,            // 11 E -> '-' E
  kEqual,             // 12 L -> E == E
  kNotEqual,          // 13 L -> E != E
  kFirstCoefficient,  // 14 list -> BROJ
  kNextCoefficient,   // 15 list -> list ',' BROJ
  kRuleCount,
};

struct RuleShape {
  Symbol lhs;
  std::uint8_t length;
};

constexpr std::array<RuleShape, kRuleCount> kRules = {{
    {kProgramSym, 0},
    {kProgramSym, 1},
    {kStatementList, 2},
    {kStatementList, 0},
    {kStatement, 2},
    {kStatement, 4},
    {kStatement, 2},
    {kExpr, 3},
    {kExpr, 1},
    {kExpr, 3},
    {kExpr, 3},
    {kExpr, 2},
    {kLogical, 3},
    {kLogical, 3},
    {kNumbers, 1},
    {kNumbers, 3},
}};

// What a state does with a look-ahead token that it cannot shift.
enum Otherwise : std::uint8_t {
  kAtOnce,   // reduce by `rule` without reading a token
  kDefault,  // read a token; reduce by `rule` unless it can be shifted
  kReject,   // read a token; "syntax error" unless it can be shifted
};

struct Shift {
  int token;
  State to;
};

struct StateRow {
  Otherwise otherwise;
  Rule rule;
  std::array<Shift, 5> shifts;
  std::array<State, kSymbolCount> gotos;
};

constexpr Shift kNoShift{-1, kNone};
constexpr std::array<State, kSymbolCount> kNoGotos = {kNone, kNone, kNone, kNone, kNone, kNone};

constexpr StateRow atOnce(Rule rule) { return {kAtOnce, rule, {kNoShift, kNoShift, kNoShift, kNoShift, kNoShift}, kNoGotos}; }

// The shifts every operand position has: a name, a literal, a unary minus; and E's goto.
constexpr StateRow operandPlace(State exprGoto) {
  return {kReject, kNoRule, {Shift{IME, kOperandName}, Shift{'<', kListOpen}, Shift{'-', kNegation}, kNoShift, kNoShift},
          {kNone, kNone, kNone, exprGoto, kNone, kNone}};
}

constexpr std::array<StateRow, kStateCount> makeAutomaton() {
  std::array<StateRow, kStateCount> a{};
  for (StateRow& row : a) row = atOnce(kNoRule);
  a[kStart] = atOnce(kEmptyList);
  a[kStart].gotos = {kProgram, kStatementStart, kNone, kNone, kNone, kNone};
  // In state 1 the end of input accepts; the parse loop checks for it.
  a[kProgram] = {kReject, kNoRule, {kNoShift, kNoShift, kNoShift, kNoShift, kNoShift}, kNoGotos};
  a[kStatementStart] = {kDefault, kAcceptProgram,
                        {Shift{IME, kLeadingName}, Shift{'<', kListOpen}, Shift{'-', kNegation}, kNoShift, kNoShift},
                        {kNone, kNone, kStatementDone, kLeadingExpr, kComparison, kNone}};
  a[kLeadingName] = {kDefault, kLookup, {Shift{DODELA, kAssignedValue}, kNoShift, kNoShift, kNoShift, kNoShift}, kNoGotos};
  a[kListOpen] = {kReject, kNoRule, {Shift{BROJ, kFirstNumber}, kNoShift, kNoShift, kNoShift, kNoShift},
                  {kNone, kNone, kNone, kNone, kNone, kListBody}};
  a[kNegation] = operandPlace(kNegationDone);
  a[kStatementDone] = atOnce(kAppendStatement);
  a[kLeadingExpr] = {kReject, kNoRule,
                     {Shift{'\n', kExprStatement}, Shift{'+', kAfterPlus}, Shift{'-', kAfterMinus},
                      Shift{JEDNAKO, kAfterEquals}, Shift{RAZL, kAfterNotEquals}},
                     kNoGotos};
  a[kComparison] = {kReject, kNoRule, {Shift{'\n', kComparisonStatement}, kNoShift, kNoShift, kNoShift, kNoShift}, kNoGotos};
  a[kAssignedValue] = operandPlace(kAssignedExpr);
  a[kFirstNumber] = atOnce(kFirstCoefficient);
  a[kListBody] = {kReject, kNoRule, {Shift{'>', kListClosed}, Shift{',', kAfterComma}, kNoShift, kNoShift, kNoShift}, kNoGotos};
  a[kOperandName] = atOnce(kLookup);
  a[kNegationDone] = atOnce(kNegate);
  a[kExprStatement] = atOnce(kPrintStatement);
  a[kAfterPlus] = operandPlace(kSumDone);
  a[kAfterMinus] = operandPlace(kDifferenceDone);
  a[kAfterEquals] = operandPlace(kEqualityRight);
  a[kAfterNotEquals] = operandPlace(kInequalityRight);
  a[kComparisonStatement] = atOnce(kCompareStatement);
  a[kAssignedExpr] = {kReject, kNoRule,
                      {Shift{'\n', kAssignmentDone}, Shift{'+', kAfterPlus}, Shift{'-', kAfterMinus}, kNoShift, kNoShift},
                      kNoGotos};
  a[kListClosed] = atOnce(kLiteral);
  a[kAfterComma] = {kReject, kNoRule, {Shift{BROJ, kNextNumber}, kNoShift, kNoShift, kNoShift, kNoShift}, kNoGotos};
  a[kSumDone] = atOnce(kSum);
  a[kDifferenceDone] = atOnce(kDifference);
  a[kEqualityRight] = {kDefault, kEqual, {Shift{'+', kAfterPlus}, Shift{'-', kAfterMinus}, kNoShift, kNoShift, kNoShift}, kNoGotos};
  a[kInequalityRight] = {kDefault, kNotEqual, {Shift{'+', kAfterPlus}, Shift{'-', kAfterMinus}, kNoShift, kNoShift, kNoShift}, kNoGotos};
  a[kAssignmentDone] = atOnce(kAssignStatement);
  a[kNextNumber] = atOnce(kNextCoefficient);
  return a;
}

constexpr std::array<StateRow, kStateCount> kAutomaton = makeAutomaton();

State shiftTarget(const StateRow& row, int token) {
  for (const Shift& s : row.shifts)
    if (s.token == token) return s.to;
  return kNone;
}

struct Entry {
  State state;
  YYSTYPE value;
};

// Room for 200 entries at first, doubled as needed up to 10000; the parse may not take the
// last place of the full stack, so at most 9999 entries are ever in use.
class ParseStack {
 public:
  static constexpr std::size_t kInitialRoom = 200;
  static constexpr std::size_t kMaxRoom = 10000;

  ParseStack() { grow(kInitialRoom); }
  ParseStack(const ParseStack&) = delete;
  ParseStack& operator=(const ParseStack&) = delete;
  ~ParseStack() { std::free(entries_); }

  void push(State state, YYSTYPE value) {
    entries_[size_++] = Entry{state, value};
    if (size_ == room_) {
      if (room_ == kMaxRoom) yyerror("memory exhausted");
      grow(room_ * 2 < kMaxRoom ? room_ * 2 : kMaxRoom);
    }
  }
  void pop(std::size_t n) { size_ -= n; }
  State topState() const { return entries_[size_ - 1].state; }
  // The value `back` entries below the top: 0 is the top.
  YYSTYPE& value(std::size_t back) { return entries_[size_ - 1 - back].value; }

 private:
  void grow(std::size_t room) {
    auto* more = static_cast<Entry*>(std::realloc(entries_, room * sizeof(Entry)));
    if (more == nullptr) yyerror("memory exhausted");
    entries_ = more;
    room_ = room;
  }

  Entry* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

void printTruth(bool holds) {
  if (holds)
    izlaz.put("True", 4);
  else
    izlaz.put("False", 5);
  izlaz.endLine();
}

void assign(std::string* name, Polinom* value) {
  auto found = promenljive.find(*name);
  if (found == promenljive.end())
    found = promenljive.emplace(std::move(*name), std::move(*value)).first;
  else
    found->second = std::move(*value);
  found->second.stampajPolinom();
  delete name;
  delete value;
}

Polinom* lookUp(std::string* name) {
  auto found = promenljive.find(*name);
  if (found == promenljive.end()) yyerror("Nema promenljive sa tim imenom");
  delete name;
  return new Polinom(found->second);
}

// Consumes both operands and returns the result of `op` as a new temporary.
template <typename Op>
Polinom* combine(Polinom* left, Polinom* right, Op op) {
  auto* result = new Polinom(op(*left, *right));
  delete left;
  delete right;
  return result;
}

bool compare(Polinom* left, Polinom* right) {
  bool equal = left->jednakoSa(*right);
  delete left;
  delete right;
  return equal;
}

// Runs the action of `rule` on the values of its right-hand side, `$(i)` being symbol i
// counted from 1, and returns the value of its left-hand side.
YYSTYPE runAction(Rule rule, ParseStack& stack) {
  std::size_t length = kRules[rule].length;
  auto at = [&](std::size_t i) -> YYSTYPE& { return stack.value(length - i); };
  YYSTYPE result{};
  if (length > 0) result = at(1);
  switch (rule) {
    case kPrintStatement:
      at(1).polinom->stampajPolinom();
      delete at(1).polinom;
      break;
    case kAssignStatement:
      assign(at(1).ime, at(3).polinom);
      break;
    case kCompareStatement:
      printTruth(at(1).logicki);
      break;
    case kLiteral:
      result = at(2);
      break;
    case kLookup:
      result.polinom = lookUp(at(1).ime);
      break;
    case kSum:
      result.polinom = combine(at(1).polinom, at(3).polinom, std::plus<>());
      break;
    case kDifference:
      result.polinom = combine(at(1).polinom, at(3).polinom, std::minus<>());
      break;
    case kNegate: {
      Polinom* operand = at(2).polinom;
      result.polinom = new Polinom(operand->unarniMinus());
      delete operand;
      break;
    }
    case kEqual:
      result.logicki = compare(at(1).polinom, at(3).polinom);
      break;
    case kNotEqual:
      result.logicki = !compare(at(1).polinom, at(3).polinom);
      break;
    case kFirstCoefficient:
      result.polinom = new Polinom();
      result.polinom->dodajkoef(at(1).broj);
      break;
    case kNextCoefficient:
      at(1).polinom->dodajkoef(at(3).broj);
      break;
    case kNoRule:
    case kAcceptProgram:
    case kAppendStatement:
    case kEmptyList:
    case kRuleCount:
      break;
  }
  return result;
}

void reduce(Rule rule, ParseStack& stack) {
  YYSTYPE value = runAction(rule, stack);
  stack.pop(kRules[rule].length);
  State uncovered = stack.topState();
  stack.push(kAutomaton[uncovered].gotos[kRules[rule].lhs], value);
}

[[noreturn]] void outOfMemory() { yyerror("memory exhausted"); }

}  // namespace

void yyerror(const char* poruka) {
  izlaz.put(poruka, std::strlen(poruka));
  izlaz.endLine();
  exitProgram(1);
}

int yyparse() {
  constexpr int kNoLookahead = -2;
  ParseStack stack;
  stack.push(kStart, YYSTYPE{});
  int lookahead = kNoLookahead;
  for (;;) {
    State state = stack.topState();
    const StateRow& row = kAutomaton[state];
    if (row.otherwise != kAtOnce) {
      if (lookahead == kNoLookahead) lookahead = yylex();
      if (state == kProgram && lookahead == YYEOF) return 0;
      State next = shiftTarget(row, lookahead);
      if (next != kNone) {
        stack.push(next, yylval);
        lookahead = kNoLookahead;
        continue;
      }
      if (row.otherwise == kReject) yyerror("syntax error");
    }
    reduce(row.rule, stack);
  }
}

int main() {
  // Out of memory anywhere (a huge literal, name or table) ends the run like a too-deep parse.
  std::set_new_handler(outOfMemory);
  yyparse();
  izlaz.flushQuietly();
  return 0;
}
