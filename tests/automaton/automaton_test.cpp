// Checks the parser's tables against the automaton that bison derives from src/parser.y, read
// from bison's XML report. The table's states are paired with bison's by walking both automata
// from the start state along equal symbols, so the table numbers its states as it likes. For
// each pair it compares:
//   - the shifts and the gotos (each leading to a pair of its own, the same for every way in);
//   - the reduction: made at once (no shift in the state), by default (beside shifts) or none
//     (a token that is not shifted is rejected); the table's acceptance of end of input in
//     kProgram stands for bison's shift of $end into its accepting state;
//   - the kernel items written beside the state in parser.tab.cpp, with bison's.
// Besides: each rule's left-hand side and length, and the column of every token code (a code
// that is no token of the grammar is shifted nowhere).
//
//   automaton_test REPORT.XML PARSER.TAB.CPP      (REPORT.XML from bison --xml=REPORT.XML)
//
// Prints every difference, with bison's kernel items of the states concerned, and exits 1 if
// there is any.
//
// The tables have internal linkage, so the parser is included whole.
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "parser.tab.cpp"  // NOLINT(bugprone-suspicious-include): see above

namespace {

struct Move {
  std::string symbol;
  int state;
};

struct Item {
  int rule;
  int dot;
};

struct BisonState {
  std::vector<Move> shifts;
  std::vector<Move> gotos;
  std::vector<Item> items;          // the whole item set, closure included
  std::string defaultRule;          // a rule number, "accept", or empty: no default reduction
  std::vector<std::string> others;  // actions that the parser's tables cannot hold
};

struct BisonRule {
  std::string lhs;
  std::vector<std::string> rhs;
};

struct Bison {
  std::map<std::string, int> tokenCode;  // by terminal name
  std::vector<BisonRule> rules;
  std::vector<BisonState> states;
};

// The text with the entities that bison writes decoded.
std::string decoded(const std::string& raw) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string value;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    bool found = false;
    for (auto [entity, c] : kEntities) {
      if (raw.compare(i, std::strlen(entity), entity) == 0) {
        value += c;
        i += std::strlen(entity) - 1;
        found = true;
        break;
      }
    }
    if (!found) value += raw[i];
  }
  return value;
}

// The value of attribute `name` in an XML line.
std::optional<std::string> attribute(const std::string& line, const std::string& name) {
  std::size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nullopt;
  at += name.size() + 3;
  return decoded(line.substr(at, line.find('"', at) - at));
}

// The text between <tag> and </tag> on the line.
std::string element(const std::string& line, const std::string& tag) {
  std::size_t from = line.find("<" + tag + ">") + tag.size() + 2;
  return decoded(line.substr(from, line.find("</" + tag + ">") - from));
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
      bison.rules.back().lhs = element(line, "lhs");
    } else if (has(line, "<rhs>")) {
      inRhs = true;
    } else if (has(line, "</rhs>")) {
      inRhs = false;
    } else if (inRhs && has(line, "<symbol>")) {
      bison.rules.back().rhs.push_back(element(line, "symbol"));
    } else if (has(line, "<state ")) {
      bison.states.emplace_back();
    } else if (has(line, "<item ")) {
      bison.states.back().items.push_back(
          {std::stoi(*attribute(line, "rule-number")), std::stoi(*attribute(line, "dot"))});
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

// An item as bison writes it in its report, with '.' for the dot.
std::string itemText(const Bison& bison, Item item) {
  const BisonRule& rule = bison.rules[static_cast<std::size_t>(item.rule)];
  std::string text = rule.lhs + ":";
  for (std::size_t i = 0; i <= rule.rhs.size(); ++i) {
    if (i == static_cast<std::size_t>(item.dot)) text += " .";
    if (i < rule.rhs.size()) text += " " + rule.rhs[i];
  }
  return text;
}

// The kernel of a state: the items whose dot has moved, and the start item.
std::vector<std::string> kernel(const Bison& bison, int state) {
  std::vector<std::string> items;
  for (Item item : bison.states[static_cast<std::size_t>(state)].items)
    if (item.dot > 0 || item.rule == 0) items.push_back(itemText(bison, item));
  return items;
}

struct TableState {
  std::string name;
  std::vector<std::string> items;  // the kernel items written above its enumerator
};

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The states of `enum Stanje` in the parser's source, in the order of their values, each with
// the items in the comment lines above it (a note after four blanks and a bracket left out).
std::vector<TableState> readTableStates(std::istream& source) {
  std::vector<TableState> states;
  std::vector<std::string> items;
  bool inEnum = false;
  for (std::string line; std::getline(source, line);) {
    std::string text = trimmed(line);
    if (!inEnum) {
      inEnum = text.starts_with("enum Stanje ");
      continue;
    }
    if (text.starts_with("kBrojStanja")) break;
    if (text.starts_with("//")) {
      std::string item = text.substr(2);
      item = trimmed(item.substr(0, item.find("    (")));
      items.push_back(item);
    } else if (text.starts_with("k")) {
      states.push_back({text.substr(0, text.find_first_of(" ,")), items});
      items.clear();
    }
  }
  return states;
}

const std::map<std::string, Simbol> kNonterminals = {
    {"program", program},
    {"niznaredbi", niznaredbi},
    {"naredba", naredba},
    {"IzrazSaPolinomima", IzrazSaPolinomima},
    {"LogickiIzrazSaPolinomima", LogickiIzrazSaPolinomima},
    {"nizbrojeva", nizbrojeva},
};

constexpr int kNoPartner = -1;

class Comparison {
 public:
  Comparison(const Bison& bison, const std::vector<TableState>& tableStates)
      : bison_(bison), tableStates_(tableStates) {
    for (const BisonState& state : bison.states)
      for (const Move& shift : state.shifts) shifted_.insert(shift.symbol);
    for (const auto& [symbol, code] : bison.tokenCode)
      if (shifted_.contains(symbol)) columnName_[terminalKoda(code)] = symbol;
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
             "tokens, the first being " + std::to_string(first));
  }

  void rules() {
    if (bison_.rules.size() != std::size_t{kBrojPravila})
      differ("bison has " + std::to_string(bison_.rules.size()) + " rules, the table " +
             std::to_string(kBrojPravila));
    // Rule 0 is bison's $accept: program $end, which the parse loop does not reduce by.
    for (std::size_t r = 1; r < kBrojPravila && r < bison_.rules.size(); ++r) {
      const BisonRule& rule = bison_.rules[r];
      auto lhs = kNonterminals.find(rule.lhs);
      if (lhs == kNonterminals.end() || lhs->second != kPravila[r].leva ||
          rule.rhs.size() != kPravila[r].duzina)
        differ("rule " + std::to_string(r) + " is " + rule.lhs + " of length " +
               std::to_string(rule.rhs.size()) + " in bison");
    }
  }

  // Pairs the states from the start along equal symbols, and compares each pair.
  void states() {
    partnerOf_.assign(kBrojStanja, kNoPartner);
    bisonPartnerOf_.assign(bison_.states.size(), kNoPartner);
    pair(kPocetak, 0, "the start");
    while (!toCompare_.empty()) {
      auto [ours, theirs] = toCompare_.front();
      toCompare_.pop_front();
      compare(ours, theirs);
    }
    for (int s = 0; s < kBrojStanja; ++s)
      if (partnerOf_[static_cast<std::size_t>(s)] == kNoPartner)
        differ(name(s) + " is reached by no move of the table from the start");
    for (int b = 0; b < static_cast<int>(bison_.states.size()); ++b)
      if (bisonPartnerOf_[static_cast<std::size_t>(b)] == kNoPartner && b != accepting_)
        differ("bison's state " + std::to_string(b) + " has no partner in the table", {b});
    if (bison_.states.size() != std::size_t{kBrojStanja} + 1)
      differ("bison has " + std::to_string(bison_.states.size()) + " states, the table " +
             std::to_string(kBrojStanja) + " and the accepted input");
  }

 private:
  void differ(const std::string& what, const std::vector<int>& bisonStates = {}) {
    std::printf("%s\n", what.c_str());
    for (int b : bisonStates) {
      std::printf("  bison's state %d:\n", b);
      for (const std::string& item : kernel(bison_, b)) std::printf("    %s\n", item.c_str());
    }
    ++differences_;
  }

  std::string name(int ours) const {
    return ours == kNema ? "nowhere" : tableStates_[static_cast<std::size_t>(ours)].name;
  }

  // Pairs the table's state with bison's, reached by `how`; a state already paired must be
  // reached in both automata alike.
  void pair(int ours, int theirs, const std::string& how) {
    int& partner = partnerOf_[static_cast<std::size_t>(ours)];
    int& bisonPartner = bisonPartnerOf_[static_cast<std::size_t>(theirs)];
    if (partner == theirs) return;
    if (partner != kNoPartner || bisonPartner != kNoPartner) {
      std::string what = how + " leads to " + name(ours) + " in the table and to bison's state " +
                         std::to_string(theirs) + ", which are not partners";
      std::vector<int> concerned = {theirs};
      if (partner != kNoPartner) {
        what += "; " + name(ours) + " is paired with bison's state " + std::to_string(partner);
        concerned.push_back(partner);
      }
      if (bisonPartner != kNoPartner)
        what +=
            "; bison's state " + std::to_string(theirs) + " is paired with " + name(bisonPartner);
      differ(what, concerned);
      return;
    }
    partner = theirs;
    bisonPartner = ours;
    toCompare_.emplace_back(ours, theirs);
  }

  void compare(int oursNumber, int theirsNumber) {
    const auto ours = static_cast<Stanje>(oursNumber);
    const BisonState& theirs = bison_.states[static_cast<std::size_t>(theirsNumber)];
    const RedStanja& row = kAutomat[ours];
    std::string where = name(ours) + " (bison's state " + std::to_string(theirsNumber) + "): ";
    for (const std::string& other : theirs.others)
      differ(std::string(where).append("bison has ").append(other), {theirsNumber});

    std::vector<std::string> written = tableStates_[ours].items;
    std::vector<std::string> bisons = kernel(bison_, theirsNumber);
    if (std::multiset<std::string>(written.begin(), written.end()) !=
        std::multiset<std::string>(bisons.begin(), bisons.end())) {
      std::string text = where + "the items written beside it are not bison's:";
      for (const std::string& item : written) text += "\n    written: " + item;
      differ(text, {theirsNumber});
    }

    std::set<Terminal> bisonShifts;
    bool realShift = false;
    for (const Move& shift : theirs.shifts) {
      if (shift.symbol == "$end") {
        accepting_ = shift.state;
        if (ours != kProgram)
          differ(where + "bison accepts on $end, the table only in kProgram", {theirsNumber});
        else if (bison_.states[static_cast<std::size_t>(shift.state)].defaultRule != "accept")
          differ(where + "bison's move on $end does not accept", {theirsNumber, shift.state});
        continue;
      }
      realShift = true;
      Terminal column = terminalKoda(bison_.tokenCode.at(shift.symbol));
      bisonShifts.insert(column);
      Stanje to = row.pomak[column];
      if (to == kNema)
        differ(where + "bison shifts " + shift.symbol + " into its state " +
                   std::to_string(shift.state) + ", the table does not shift it",
               {theirsNumber, shift.state});
      else
        pair(to, shift.state, where + "the shift of " + shift.symbol);
    }
    if (ours == kProgram && accepting_ == kNoPartner)
      differ(where + "bison does not accept on $end here", {theirsNumber});
    for (std::size_t t = 0; t < kBrojTerminala; ++t)
      if (row.pomak[t] != kNema && !bisonShifts.contains(static_cast<Terminal>(t)))
        differ(where + "the table shifts " + columnName_[static_cast<Terminal>(t)] + " into " +
                   name(row.pomak[t]) + ", bison does not shift it",
               {theirsNumber});

    std::set<Simbol> bisonGotos;
    for (const Move& move : theirs.gotos) {
      Simbol symbol = kNonterminals.at(move.symbol);
      bisonGotos.insert(symbol);
      Stanje to = row.prelaz[symbol];
      if (to == kNema)
        differ(where + "bison goes on " + move.symbol + " to its state " +
                   std::to_string(move.state) + ", the table goes nowhere",
               {theirsNumber, move.state});
      else
        pair(to, move.state, where + "the goto on " + move.symbol);
    }
    for (const auto& [symbolName, symbol] : kNonterminals)
      if (row.prelaz[symbol] != kNema && !bisonGotos.contains(symbol))
        differ(std::string(where)
                   .append("the table goes on ")
                   .append(symbolName)
                   .append(" to ")
                   .append(name(row.prelaz[symbol]))
                   .append(", bison goes nowhere"),
               {theirsNumber});

    Inace otherwise = kOdbij;
    int rule = kBezPravila;
    if (!theirs.defaultRule.empty()) {
      otherwise = realShift ? kPodrazumevano : kOdmah;
      rule = std::stoi(theirs.defaultRule);
    }
    if (row.inace != otherwise || row.pravilo != rule)
      differ(where + "otherwise " + describe(row.inace, row.pravilo) + ", in bison " +
                 describe(otherwise, rule),
             {theirsNumber});
  }

  static std::string describe(Inace otherwise, int rule) {
    static const char* const kHow[] = {"reduce at once by ", "reduce by default by ", "reject"};
    return kHow[otherwise] + (otherwise == kOdbij ? "" : std::to_string(rule));
  }

  const Bison& bison_;
  const std::vector<TableState>& tableStates_;
  std::set<std::string> shifted_;               // the terminals that some state shifts
  std::map<Terminal, std::string> columnName_;  // bison's name of each column's token
  std::vector<int> partnerOf_;                  // bison's state paired with each of the table's
  std::vector<int> bisonPartnerOf_;
  std::deque<std::pair<int, int>> toCompare_;
  int accepting_ = kNoPartner;  // bison's accepting state, once found
  int differences_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: automaton_test REPORT.XML PARSER.TAB.CPP\n");
    return 2;
  }
  std::ifstream report(argv[1]);
  std::ifstream source(argv[2]);
  if (!report || !source) {
    std::fprintf(stderr, "automaton_test: cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  Bison bison = readReport(report);
  std::vector<TableState> tableStates = readTableStates(source);
  if (tableStates.size() != std::size_t{kBrojStanja}) {
    std::fprintf(stderr, "automaton_test: %zu states read from %s, the table has %d\n",
                 tableStates.size(), argv[2], kBrojStanja);
    return 2;
  }
  Comparison comparison(bison, tableStates);
  comparison.tokenCodes();
  comparison.rules();
  comparison.states();
  if (comparison.differences() > 0) {
    std::printf(
        "%d differences between the parser's tables and bison's automaton; every state of "
        "bison's, with its items: bison --report=itemset --report-file=parser.output "
        "--output=/dev/null src/parser.y\n",
        comparison.differences());
    return 1;
  }
  std::printf("the parser's tables are bison's automaton: %zu states, %zu rules\n",
              bison.states.size(), bison.rules.size());
  return 0;
}
