// Checks the parser's tables against the automaton that bison derives from grammar.y, read
// from bison's XML report:
//   - state by state, the shifts, the gotos, and the reduction: made at once (no shift in the
//     state), by default (beside shifts) or none (a token that is not shifted is rejected);
//   - each rule's left-hand side and length;
//   - the column of every token code: a code that is no token of the grammar is shifted nowhere.
//
//   automaton_test REPORT.xml      (REPORT.xml from bison --xml=REPORT.xml grammar.y)
//
// Prints every difference and exits 1 if there is any.
//
// The tables have internal linkage, so the parser is included whole; its entry is renamed, as
// this program has its own.

#include "parser.tab.cpp"  // NOLINT(bugprone-suspicious-include): see above


#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Move {
  std::string symbol;
  int state;
};

struct BisonState {
  std::vector<Move> shifts;
  std::vector<Move> gotos;
  std::string defaultRule;          // a rule number, "accept", or empty: no default reduction
  std::vector<std::string> others;  // actions that the parser's tables cannot hold
};

struct BisonRule {
  std::string lhs;
  int length = 0;
};

struct Bison {
  std::map<std::string, int> tokenCode;  // by terminal name
  std::vector<BisonRule> rules;
  std::vector<BisonState> states;
};

// The value of attribute `name` in an XML line, with the entities that bison writes decoded.
std::optional<std::string> attribute(const std::string& line, const std::string& name) {
  std::size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nullopt;
  at += name.size() + 3;
  std::string raw = line.substr(at, line.find('"', at) - at);
  std::string value;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool decoded = false;
    for (auto [entity, c] : kEntities) {
      if (raw.compare(i, std::strlen(entity), entity) == 0) {
        value += c;
        i += std::strlen(entity) - 1;
        decoded = true;
        break;
      }
    }
    if (!decoded) value += raw[i];
  }
  return value;
}

bool has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// Reads what the comparison needs from the report; each element bison writes is on a line of
// its own.
Bison readReport(std::istream& report) {
  Bison bison;
  bool inRhs = false;
  for (std::string line; std::getline(report, line);) {
    if (has(line, "<terminal ")) {
      bison.tokenCode[*attribute(line, "name")] = std::stoi(*attribute(line, "token-number"));
    } else if (has(line, "<rule ")) {
      bison.rules.emplace_back();
    } else if (has(line, "<lhs>")) {
      std::size_t from = line.find("<lhs>") + 5;
      bison.rules.back().lhs = line.substr(from, line.find("</lhs>") - from);
    } else if (has(line, "<rhs>")) {
      inRhs = true;
    } else if (has(line, "</rhs>")) {
      inRhs = false;
    } else if (inRhs && has(line, "<symbol>")) {
      ++bison.rules.back().length;
    } else if (has(line, "<state ")) {
      bison.states.emplace_back();
    } else if (has(line, "<transition ")) {
      Move move{*attribute(line, "symbol"), std::stoi(*attribute(line, "state"))};
      BisonState& state = bison.states.back();
      (*attribute(line, "type") == "shift" ? state.shifts : state.gotos).push_back(move);
    } else if (has(line, "<reduction ")) {
      std::string symbol = *attribute(line, "symbol");
      std::string rule = *attribute(line, "rule");
      if (symbol == "$default" && *attribute(line, "enabled") == "true")
        bison.states.back().defaultRule = rule;
      else
        bison.states.back().others.push_back(
            std::string("reduce by rule ").append(rule).append(" on ").append(symbol));
    } else if (has(line, "<error ")) {
      bison.states.back().others.push_back("an error action on " + *attribute(line, "symbol"));
    }
  }
  return bison;
}

// Bison's state 3 is the accepting one, which the table leaves out; bison's 4 to 9 are the
// table's 3 to 8 (the parser's comment on its states says why). -1 for the accepting state.
constexpr int kAccepting = 3;
int ourState(int bisonState) {
  if (bisonState == kAccepting) return -1;
  if (bisonState > kAccepting && bisonState <= 9) return bisonState - 1;
  return bisonState;
}

const std::map<std::string, Simbol> kNonterminals = {
    {"program", program},
    {"niznaredbi", niznaredbi},
    {"naredba", naredba},
    {"IzrazSaPolinomima", IzrazSaPolinomima},
    {"LogickiIzrazSaPolinomima", LogickiIzrazSaPolinomima},
    {"nizbrojeva", nizbrojeva},
};

class Comparison {
 public:
  explicit Comparison(const Bison& bison) : bison_(bison) {
    for (const BisonState& state : bison.states)
      for (const Move& shift : state.shifts) shifted_.insert(shift.symbol);
    for (const auto& [name, code] : bison.tokenCode)
      if (shifted_.contains(name)) columnName_[terminalKoda(code)] = name;
    columnName_[kNepoznat] = "a code that is no token";
    for (const auto& [name, symbol] : kNonterminals) nonterminalName_[symbol] = name;
  }

  int differences() const { return differences_; }

  void tokenCodes() {
    std::set<Terminal> taken;
    for (const auto& [name, code] : bison_.tokenCode) {
      Terminal column = terminalKoda(code);
      if (!shifted_.contains(name)) {
        if (column != kNepoznat) differ("token " + name + " is shifted nowhere but has a column");
      } else if (column == kNepoznat || !taken.insert(column).second) {
        differ("token " + name + " (code " + std::to_string(code) + ") has no column of its own");
      }
    }
    std::set<int> codes;
    for (const auto& entry : bison_.tokenCode) codes.insert(entry.second);
    int misread = 0;
    int first = 0;
    for (int code = -1; code <= 1000; ++code) {
      if (codes.contains(code) || terminalKoda(code) == kNepoznat) continue;
      if (misread++ == 0) first = code;
    }
    if (misread > 0)
      differ(std::to_string(misread) + " codes that are no token of the grammar are read as " +
             "tokens, the first, " + std::to_string(first) + ", as " +
             columnName_[terminalKoda(first)]);
  }

  void rules() {
    if (bison_.rules.size() != std::size_t{kBrojPravila}) {
      differ("bison has " + std::to_string(bison_.rules.size()) + " rules");
      return;
    }
    // Rule 0 is bison's $accept: program $end, which the parse loop does not reduce by.
    for (std::size_t r = 1; r < kBrojPravila; ++r) {
      const BisonRule& rule = bison_.rules[r];
      auto lhs = kNonterminals.find(rule.lhs);
      if (lhs == kNonterminals.end() || lhs->second != kPravila[r].leva ||
          rule.length != kPravila[r].duzina)
        differ("rule " + std::to_string(r) + " is " + rule.lhs + " of length " +
               std::to_string(rule.length) + " in bison");
    }
  }

  void states() {
    if (bison_.states.size() != std::size_t{kBrojStanja}) {
      differ("bison has " + std::to_string(bison_.states.size()) + " states");
      return;
    }
    if (bison_.states[kAccepting].defaultRule != "accept")
      differ("bison's state 3 is not the accepting one");
    for (int b = 0; b < static_cast<int>(bison_.states.size()); ++b)
      if (ourState(b) >= 0) state(b);
  }

 private:
  void differ(const std::string& what) {
    std::printf("%s\n", what.c_str());
    ++differences_;
  }

  void state(int b) {
    const BisonState& theirs = bison_.states[static_cast<std::size_t>(b)];
    const auto ours = static_cast<Stanje>(ourState(b));
    const RedStanja& row = kAutomat[ours];
    std::string where = "state " + std::to_string(ours) + " (bison's " + std::to_string(b) + "): ";
    for (const std::string& other : theirs.others)
      differ(std::string(where).append("bison has ").append(other));

    std::array<Stanje, kBrojTerminala> shifts{};
    shifts.fill(kNema);
    bool realShift = false;
    for (const Move& shift : theirs.shifts) {
      if (shift.state == kAccepting) {
        if (ours != kProgram || shift.symbol != "$end")
          differ(where + "bison accepts on " + shift.symbol + ", the parse loop does not");
        continue;
      }
      shifts[terminalKoda(bison_.tokenCode.at(shift.symbol))] =
          static_cast<Stanje>(ourState(shift.state));
      realShift = true;
    }
    for (std::size_t t = 0; t < kBrojTerminala; ++t)
      if (row.pomak[t] != shifts[t])
        differ(where + "shift on " + columnName_[static_cast<Terminal>(t)] + " goes to " +
               name(row.pomak[t]) + ", in bison to " + name(shifts[t]));

    std::array<Stanje, kBrojSimbola> gotos{};
    gotos.fill(kNema);
    for (const Move& move : theirs.gotos)
      gotos[kNonterminals.at(move.symbol)] = static_cast<Stanje>(ourState(move.state));
    for (std::size_t s = 0; s < kBrojSimbola; ++s)
      if (row.prelaz[s] != gotos[s])
        differ(where + "goto on " + nonterminalName_[static_cast<Simbol>(s)] + " goes to " +
               name(row.prelaz[s]) + ", in bison to " + name(gotos[s]));

    Inace otherwise = kOdbij;
    int rule = kBezPravila;
    if (!theirs.defaultRule.empty()) {
      otherwise = realShift ? kPodrazumevano : kOdmah;
      rule = std::stoi(theirs.defaultRule);
    }
    if (row.inace != otherwise || row.pravilo != rule)
      differ(where + "otherwise " + describe(row.inace, row.pravilo) + ", in bison " +
             describe(otherwise, rule));
  }

  static std::string name(Stanje state) {
    return state == kNema ? "nowhere" : std::to_string(state);
  }

  static std::string describe(Inace otherwise, int rule) {
    static const char* const kHow[] = {"reduce at once by ", "reduce by default by ", "reject"};
    return kHow[otherwise] + (otherwise == kOdbij ? "" : std::to_string(rule));
  }

  const Bison& bison_;
  std::set<std::string> shifted_;               // the terminals that some state shifts
  std::map<Terminal, std::string> columnName_;  // bison's name of each column's token
  std::map<Simbol, std::string> nonterminalName_;
  int differences_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: automaton_test REPORT.xml\n");
    return 2;
  }
  std::ifstream report(argv[1]);
  if (!report) {
    std::fprintf(stderr, "automaton_test: cannot read %s\n", argv[1]);
    return 2;
  }
  Bison bison = readReport(report);
  Comparison comparison(bison);
  comparison.tokenCodes();
  comparison.rules();
  comparison.states();
  if (comparison.differences() > 0) {
    std::printf("%d differences between the parser's tables and bison's automaton\n",
                comparison.differences());
    return 1;
  }
  std::printf("the parser's tables are bison's automaton: %zu states, %zu rules\n",
              bison.states.size(), bison.rules.size());
  return 0;
}
