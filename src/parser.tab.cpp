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
#include <map>
#include <new>
#include <string>

#include "Polinom.h"
#include "output.h"

// Every variable by name. Each owns its polynomial; an expression uses a copy of it.
std::map<std::string, Polinom, std::less<>> promenljive;

namespace {

// The automaton's states; "E" is an expression, "list" the numbers of a literal.
enum State : std::uint8_t {
  kStart = 0,
  kProgram = 1,               // the whole input: only its end may follow
  kStatementStart = 2,        // complete statements so far
  kLeadingName = 3,           // a name at the start of a statement: := or an expression?
  kListOpen = 4,              // '<'
  kNegation = 5,              // unary '-'
  kStatementDone = 6,         // niznaredbi naredba
  kLeadingExpr = 7,           // E at the start of a statement
  kComparison = 8,            // a complete comparison
  kAssignedValue = 10,        // IME :=
  kFirstNumber = 11,          // '<' BROJ
  kListBody = 12,             // '<' list
  kOperandName = 13,          // a name where an operand stands
  kNegationDone = 14,         // '-' E
  kExprStatement = 15,        // E '\n'
  kAfterPlus = 16,            // E '+'
  kAfterMinus = 17,           // E '-'
  kAfterEquals = 18,          // E ==
  kAfterNotEquals = 19,       // E !=
  kComparisonStatement = 20,  // L '\n'
  kAssignedExpr = 21,         // IME := E
  kListClosed = 22,           // '<' list '>'
  kAfterComma = 23,           // list ','
  kSumDone = 24,              // E '+' E
  kDifferenceDone = 25,       // E '-' E
  kEqualityRight = 26,        // E == E, a '+' or '-' may still extend the right side
  kInequalityRight = 27,      // E != E, likewise
  kAssignmentDone = 28,       // IME := E '\n'
  kNextNumber = 29,           // list ',' BROJ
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

// The terminals, as columns of the shift table.
enum Terminal : std::uint8_t {
  kEnd,
  kAssign,
  kNumber,
  kName,
  kEquals,
  kNotEquals,
  kNewline,
  kPlusSign,
  kMinusSign,
  kComma,
  kLess,
  kGreater,
  kTerminalCount,
};

constexpr std::array<Terminal, RAZL + 1> makeTerminalOf() {
  std::array<Terminal, RAZL + 1> t{};
  t[YYEOF] = kEnd;
  t[DODELA] = kAssign;
  t[BROJ] = kNumber;
  t[IME] = kName;
  t[JEDNAKO] = kEquals;
  t[RAZL] = kNotEquals;
  t['\n'] = kNewline;
  t['+'] = kPlusSign;
  t['-'] = kMinusSign;
  t[','] = kComma;
  t['<'] = kLess;
  t['>'] = kGreater;
  return t;
}

// Indexed by the codes yylex returns.
constexpr std::array<Terminal, RAZL + 1> kTerminalOf = makeTerminalOf();

struct StateRow {
  Otherwise otherwise = kAtOnce;
  Rule rule = kNoRule;
  std::array<State, kTerminalCount> shift{};  // kNone where the terminal cannot be shifted
  std::array<State, kSymbolCount> go{};       // the goto on each nonterminal
};

struct ShiftOn {
  Terminal terminal;
  State to;
};
struct GotoOn {
  Symbol symbol;
  State to;
};

constexpr StateRow makeRow(Otherwise otherwise, Rule rule, std::initializer_list<ShiftOn> shifts,
                           std::initializer_list<GotoOn> gotos = {}) {
  StateRow row{otherwise, rule, {}, {}};
  row.shift.fill(kNone);
  row.go.fill(kNone);
  for (ShiftOn s : shifts) row.shift[s.terminal] = s.to;
  for (GotoOn g : gotos) row.go[g.symbol] = g.to;
  return row;
}

constexpr StateRow atOnce(Rule rule) { return makeRow(kAtOnce, rule, {}); }

// Where an operand stands: a name, a literal or a unary minus may come, and E goes to `exprGoto`.
constexpr StateRow operandPlace(State exprGoto) {
  return makeRow(kReject, kNoRule,
                 {{kName, kOperandName}, {kLess, kListOpen}, {kMinusSign, kNegation}},
                 {{kExpr, exprGoto}});
}

// An expression that a '+' or '-' may still extend.
constexpr std::initializer_list<ShiftOn> kExtend = {{kPlusSign, kAfterPlus},
                                                    {kMinusSign, kAfterMinus}};

constexpr std::array<StateRow, kStateCount> makeAutomaton() {
  std::array<StateRow, kStateCount> a{};
  for (StateRow& row : a) row = atOnce(kNoRule);
  a[kStart] = makeRow(kAtOnce, kEmptyList, {},
                      {{kProgramSym, kProgram}, {kStatementList, kStatementStart}});
  // The end of input accepts here; the parse loop checks for it.
  a[kProgram] = makeRow(kReject, kNoRule, {});
  a[kStatementStart] =
      makeRow(kDefault, kAcceptProgram,
              {{kName, kLeadingName}, {kLess, kListOpen}, {kMinusSign, kNegation}},
              {{kStatement, kStatementDone}, {kExpr, kLeadingExpr}, {kLogical, kComparison}});
  a[kLeadingName] = makeRow(kDefault, kLookup, {{kAssign, kAssignedValue}});
  a[kListOpen] = makeRow(kReject, kNoRule, {{kNumber, kFirstNumber}}, {{kNumbers, kListBody}});
  a[kNegation] = operandPlace(kNegationDone);
  a[kStatementDone] = atOnce(kAppendStatement);
  a[kLeadingExpr] = makeRow(kReject, kNoRule,
                            {{kNewline, kExprStatement},
                             {kPlusSign, kAfterPlus},
                             {kMinusSign, kAfterMinus},
                             {kEquals, kAfterEquals},
                             {kNotEquals, kAfterNotEquals}});
  a[kComparison] = makeRow(kReject, kNoRule, {{kNewline, kComparisonStatement}});
  a[kAssignedValue] = operandPlace(kAssignedExpr);
  a[kFirstNumber] = atOnce(kFirstCoefficient);
  a[kListBody] = makeRow(kReject, kNoRule, {{kGreater, kListClosed}, {kComma, kAfterComma}});
  a[kOperandName] = atOnce(kLookup);
  a[kNegationDone] = atOnce(kNegate);
  a[kExprStatement] = atOnce(kPrintStatement);
  a[kAfterPlus] = operandPlace(kSumDone);
  a[kAfterMinus] = operandPlace(kDifferenceDone);
  a[kAfterEquals] = operandPlace(kEqualityRight);
  a[kAfterNotEquals] = operandPlace(kInequalityRight);
  a[kComparisonStatement] = atOnce(kCompareStatement);
  a[kAssignedExpr] =
      makeRow(kReject, kNoRule,
              {{kNewline, kAssignmentDone}, {kPlusSign, kAfterPlus}, {kMinusSign, kAfterMinus}});
  a[kListClosed] = atOnce(kLiteral);
  a[kAfterComma] = makeRow(kReject, kNoRule, {{kNumber, kNextNumber}});
  a[kSumDone] = atOnce(kSum);
  a[kDifferenceDone] = atOnce(kDifference);
  a[kEqualityRight] = makeRow(kDefault, kEqual, kExtend);
  a[kInequalityRight] = makeRow(kDefault, kNotEqual, kExtend);
  a[kAssignmentDone] = atOnce(kAssignStatement);
  a[kNextNumber] = atOnce(kNextCoefficient);
  return a;
}

constexpr std::array<StateRow, kStateCount> kAutomaton = makeAutomaton();

// An expression's polynomial is a temporary that its entry owns.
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
  // The entry `back` places below the top: 0 is the top.
  Entry& entry(std::size_t back) { return entries_[size_ - 1 - back]; }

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
    izlaz.upisi("True", 4);
  else
    izlaz.upisi("False", 5);
  izlaz.zavrsiRed();
}

void assign(std::string* name, Polinom* value) {
  Polinom& variable = promenljive[std::move(*name)];
  variable = std::move(*value);
  delete value;
  variable.stampajPolinom();
  oslobodiIme(name);
}

// A copy of the variable's value, which the statement may change and drop.
Polinom* lookUp(std::string* name) {
  auto found = promenljive.find(*name);
  if (found == promenljive.end()) yyerror("Nema promenljive sa tim imenom");
  oslobodiIme(name);
  return new Polinom(found->second);
}

Polinom* sum(Polinom* left, Polinom* right) {
  auto* result = new Polinom(*left + *right);
  delete left;
  delete right;
  return result;
}

Polinom* difference(Polinom* left, Polinom* right) {
  auto* result = new Polinom(*left - *right);
  delete left;
  delete right;
  return result;
}

Polinom* negation(Polinom* operand) {
  auto* result = new Polinom(operand->unarniMinus());
  delete operand;
  return result;
}

bool compare(Polinom* left, Polinom* right) {
  bool equal = left->jednakoSa(*right);
  delete left;
  delete right;
  return equal;
}

// Runs the action of `rule` on the entries of its right-hand side, `at(i)` being symbol i
// counted from 1, and leaves the value of its left-hand side in `at(1)`, the entry that the
// reduction keeps (rules of length 0 push theirs instead).
void runAction(Rule rule, ParseStack& stack) {
  std::size_t length = kRules[rule].length;
  auto at = [&](std::size_t i) -> Entry& { return stack.entry(length - i); };
  switch (rule) {
    case kPrintStatement:
      at(1).value.polinom->stampajPolinom();
      delete at(1).value.polinom;
      break;
    case kAssignStatement:
      assign(at(1).value.ime, at(3).value.polinom);
      break;
    case kCompareStatement:
      printTruth(at(1).value.logicki);
      break;
    case kLiteral:
      at(1).value = at(2).value;
      break;
    case kLookup:
      at(1).value.polinom = lookUp(at(1).value.ime);
      break;
    case kSum:
      at(1).value.polinom = sum(at(1).value.polinom, at(3).value.polinom);
      break;
    case kDifference:
      at(1).value.polinom = difference(at(1).value.polinom, at(3).value.polinom);
      break;
    case kEqual:
      at(1).value.logicki = compare(at(1).value.polinom, at(3).value.polinom);
      break;
    case kNotEqual:
      at(1).value.logicki = !compare(at(1).value.polinom, at(3).value.polinom);
      break;
    case kFirstCoefficient: {
      auto* list = new Polinom();
      list->dodajkoef(at(1).value.broj);
      at(1).value.polinom = list;
      break;
    }
    case kNextCoefficient:
      at(1).value.polinom->dodajkoef(at(3).value.broj);
      break;
    case kEmptyList:
      stack.push(kNone, YYSTYPE{});
      break;
    case kNegate:
      at(1).value.polinom = negation(at(2).value.polinom);
      break;
    case kNoRule:
    case kAcceptProgram:
    case kAppendStatement:
    case kRuleCount:
      break;
  }
}

// Returns the state entered after the reduction: the entry of the left-hand side replaces
// those of the right-hand side, and takes the goto of the state beneath it.
State reduce(Rule rule, ParseStack& stack) {
  runAction(rule, stack);
  std::size_t length = kRules[rule].length;
  if (length > 1) stack.pop(length - 1);
  State next = kAutomaton[stack.entry(1).state].go[kRules[rule].lhs];
  stack.entry(0).state = next;
  return next;
}

// Makes the reductions that need no look-ahead, from `state` on; returns the state that reads.
State reduceAtOnce(State state, ParseStack& stack) {
  while (kAutomaton[state].otherwise == kAtOnce) state = reduce(kAutomaton[state].rule, stack);
  return state;
}

[[noreturn]] void outOfMemory() { yyerror("memory exhausted"); }

}  // namespace

void yyerror(const char* poruka) {
  izlaz.upisi(poruka, std::strlen(poruka));
  izlaz.zavrsiRed();
  zavrsiProgram(1);
}

int yyparse() {
  ParseStack stack;
  stack.push(kStart, YYSTYPE{});
  State state = reduceAtOnce(kStart, stack);
  for (;;) {
    // A state that reads: the look-ahead is read here and kept through default reductions.
    Terminal lookahead = kTerminalOf[static_cast<std::size_t>(yylex())];
    State next = kAutomaton[state].shift[lookahead];
    while (next == kNone) {
      const StateRow& row = kAutomaton[state];
      if (row.otherwise == kReject) {
        if (state == kProgram && lookahead == kEnd) return 0;
        yyerror("syntax error");
      }
      state = reduceAtOnce(reduce(row.rule, stack), stack);
      next = kAutomaton[state].shift[lookahead];
    }
    stack.push(next, yylval);
    state = reduceAtOnce(next, stack);
  }
}

int main() {
  // Out of memory anywhere (a huge literal, name or table) ends the run like a too-deep parse.
  std::set_new_handler(outOfMemory);
  yyparse();
  izlaz.isprazniTiho();
  return 0;
}
