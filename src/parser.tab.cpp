// The statement parser: an LALR(1) automaton, written out as tables, run over an explicit
// parse stack.
//
// The grammar is src/parser.y. The parser that bison makes of it (POLYCALC_PARSER=bison) runs
// the same automaton with the same actions (akcije.h), so the moment of each reduction, the
// stack depth and "memory exhausted" are the same in both; this table stays beside it as a
// device for speed: it shifts a run of unary minus signs at once (staviNegacije) and reduces
// it at once (redukujNegacije), which bison's parser does sign by sign (bench/README.md has
// the figures). The rules below are numbered as bison numbers them in parser.y (rule 0 being
// the one that bison adds, $accept: program $end), and tests/automaton/ checks the tables
// against the automaton that bison derives from it. What a change of the language touches is
// listed in README.md, "Changing the language".

#include "parser.tab.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "akcije.h"

namespace {

// The automaton's states, each with its kernel items as bison reports them: the dot marks how
// much of the rule has been read. The numbers are the table's own; the check pairs each state
// with bison's by the symbols that lead to it from the start. The table has no state for the
// accepted input ($accept: program $end .): end of input in kProgram accepts.
enum Stanje : std::uint8_t {
  // $accept: . program $end
  kPocetak = 0,
  // $accept: program . $end
  kProgram,  // end of input accepts here
  // program: niznaredbi .
  // niznaredbi: niznaredbi . naredba
  kPocetakNaredbe,
  // naredba: IME . DODELA IzrazSaPolinomima '\n'
  // IzrazSaPolinomima: IME .
  kImeNaPocetku,
  // IzrazSaPolinomima: '<' . nizbrojeva '>'
  kOtvorenaLista,
  // IzrazSaPolinomima: '-' . IzrazSaPolinomima
  kNegacija,
  // niznaredbi: niznaredbi naredba .
  kNaredbaGotova,
  // naredba: IzrazSaPolinomima . '\n'
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima . JEDNAKO IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima . RAZL IzrazSaPolinomima
  kIzrazNaPocetku,
  // naredba: LogickiIzrazSaPolinomima . '\n'
  kPoredjenje,
  // naredba: IME DODELA . IzrazSaPolinomima '\n'
  kPosleDodele,
  // nizbrojeva: BROJ .
  kPrviBroj,
  // IzrazSaPolinomima: '<' nizbrojeva . '>'
  // nizbrojeva: nizbrojeva . ',' BROJ
  kTeloListe,
  // IzrazSaPolinomima: IME .
  kImeOperanda,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // IzrazSaPolinomima: '-' IzrazSaPolinomima .    (un binds tighter: no shift)
  kNegacijaGotova,
  // naredba: IzrazSaPolinomima '\n' .
  kNaredbaIzraza,
  // IzrazSaPolinomima: IzrazSaPolinomima '+' . IzrazSaPolinomima
  kPoslePlusa,
  // IzrazSaPolinomima: IzrazSaPolinomima '-' . IzrazSaPolinomima
  kPosleMinusa,
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO . IzrazSaPolinomima
  kPosleJednako,
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima RAZL . IzrazSaPolinomima
  kPosleRazlicito,
  // naredba: LogickiIzrazSaPolinomima '\n' .
  kNaredbaPoredjenja,
  // naredba: IME DODELA IzrazSaPolinomima . '\n'
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  kDodeljeniIzraz,
  // IzrazSaPolinomima: '<' nizbrojeva '>' .
  kZatvorenaLista,
  // nizbrojeva: nizbrojeva ',' . BROJ
  kPosleZareza,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima '+' IzrazSaPolinomima .    (left: no shift)
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  kZbirGotov,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima '-' IzrazSaPolinomima .    (left: no shift)
  kRazlikaGotova,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO IzrazSaPolinomima .
  kDesnoOdJednako,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima RAZL IzrazSaPolinomima .
  kDesnoOdRazlicito,
  // naredba: IME DODELA IzrazSaPolinomima '\n' .
  kDodelaGotova,
  // nizbrojeva: nizbrojeva ',' BROJ .
  kSledeciBroj,
  kBrojStanja,
  kNema = 0xff,
};

// The nonterminals, as columns of the goto table.
enum Simbol : std::uint8_t {
  program,
  niznaredbi,
  naredba,
  IzrazSaPolinomima,
  LogickiIzrazSaPolinomima,
  nizbrojeva,
};
constexpr int kBrojSimbola = 6;

// The rules, numbered as in the grammar above.
enum Pravilo : std::uint8_t {
  kBezPravila,          // 0  no rule: rule 0 is never reduced by, and a rejecting state has none
  kCeoProgram,          // 1  program: niznaredbi
  kNadovezivanje,       // 2  niznaredbi: niznaredbi naredba
  kPrazanNiz,           // 3  niznaredbi: %empty
  kStampanjeIzraza,     // 4  naredba: IzrazSaPolinomima '\n'
  kDodeljivanje,        // 5  naredba: IME DODELA IzrazSaPolinomima '\n'
  kStampanjeIstine,     // 6  naredba: LogickiIzrazSaPolinomima '\n'
  kLiteral,             // 7  IzrazSaPolinomima: '<' nizbrojeva '>'
  kTrazenjeImena,       // 8  IzrazSaPolinomima: IME
  kSabiranje,           // 9  IzrazSaPolinomima: IzrazSaPolinomima '+' IzrazSaPolinomima
  kOduzimanje,          // 10 IzrazSaPolinomima: IzrazSaPolinomima '-' IzrazSaPolinomima
  kNegiranje,           // 11 IzrazSaPolinomima: '-' IzrazSaPolinomima
  kJednakost,           // 12 LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO ...
  kNejednakost,         // 13 LogickiIzrazSaPolinomima: IzrazSaPolinomima RAZL ...
  kPrviKoeficijent,     // 14 nizbrojeva: BROJ
  kSledeciKoeficijent,  // 15 nizbrojeva: nizbrojeva ',' BROJ
  kBrojPravila,
};

struct OblikPravila {
  Simbol leva;
  std::uint8_t duzina;
};

constexpr std::array<OblikPravila, kBrojPravila> kPravila = {{
    {program, 0},
    {program, 1},
    {niznaredbi, 2},
    {niznaredbi, 0},
    {naredba, 2},
    {naredba, 4},
    {naredba, 2},
    {IzrazSaPolinomima, 3},
    {IzrazSaPolinomima, 1},
    {IzrazSaPolinomima, 3},
    {IzrazSaPolinomima, 3},
    {IzrazSaPolinomima, 2},
    {LogickiIzrazSaPolinomima, 3},
    {LogickiIzrazSaPolinomima, 3},
    {nizbrojeva, 1},
    {nizbrojeva, 3},
}};

// What a state does with a look-ahead token that it cannot shift.
enum Inace : std::uint8_t {
  kOdmah,          // reduce by `pravilo` without reading a token
  kPodrazumevano,  // read a token; reduce by `pravilo` unless it can be shifted
  kOdbij,          // read a token; "syntax error" unless it can be shifted
};

// The terminals, as columns of the shift table.
enum Terminal : std::uint8_t {
  kKraj,
  kDodela,
  kBroj,
  kIme,
  kJednako,
  kRazlicito,
  kNoviRed,
  kPlus,
  kMinus,
  kZarez,
  kManje,
  kVece,
  kNepoznat,  // a code that is no token of the grammar: no state shifts it
  kBrojTerminala,
};

constexpr std::array<Terminal, RAZL + 1> napraviTerminale() {
  std::array<Terminal, RAZL + 1> tabela{};
  tabela.fill(kNepoznat);
  tabela[YYEOF] = kKraj;
  tabela[DODELA] = kDodela;
  tabela[BROJ] = kBroj;
  tabela[IME] = kIme;
  tabela[JEDNAKO] = kJednako;
  tabela[RAZL] = kRazlicito;
  tabela['\n'] = kNoviRed;
  tabela['+'] = kPlus;
  tabela['-'] = kMinus;
  tabela[','] = kZarez;
  tabela['<'] = kManje;
  tabela['>'] = kVece;
  return tabela;
}

constexpr std::array<Terminal, RAZL + 1> kTerminalKoda = napraviTerminale();

// The column of a code that yylex returns.
Terminal terminalKoda(int kod) {
  if (kod < 0 || kod > RAZL) return kNepoznat;
  return kTerminalKoda[static_cast<std::size_t>(kod)];
}

struct RedStanja {
  Inace inace = kOdmah;
  Pravilo pravilo = kBezPravila;
  std::array<Stanje, kBrojTerminala> pomak{};  // kNema where the terminal cannot be shifted
  std::array<Stanje, kBrojSimbola> prelaz{};   // the goto on each nonterminal
};

struct PomakNa {
  Terminal terminal;
  Stanje u;
};
struct PrelazNa {
  Simbol simbol;
  Stanje u;
};

constexpr RedStanja napraviRed(Inace inace, Pravilo pravilo, std::initializer_list<PomakNa> pomaci,
                               std::initializer_list<PrelazNa> prelazi = {}) {
  RedStanja red{inace, pravilo, {}, {}};
  red.pomak.fill(kNema);
  red.prelaz.fill(kNema);
  for (PomakNa p : pomaci) red.pomak[p.terminal] = p.u;
  for (PrelazNa pr : prelazi) red.prelaz[pr.simbol] = pr.u;
  return red;
}

constexpr RedStanja odmah(Pravilo pravilo) { return napraviRed(kOdmah, pravilo, {}); }

// Where an operand stands: a name, a literal or a unary minus may come, and
// IzrazSaPolinomima goes to `prelazIzraza`.
constexpr RedStanja mestoOperanda(Stanje prelazIzraza) {
  return napraviRed(kOdbij, kBezPravila,
                    {{kIme, kImeOperanda}, {kManje, kOtvorenaLista}, {kMinus, kNegacija}},
                    {{IzrazSaPolinomima, prelazIzraza}});
}

// An expression that a '+' or '-' may still extend.
constexpr std::initializer_list<PomakNa> kProduzenje = {{kPlus, kPoslePlusa},
                                                        {kMinus, kPosleMinusa}};

constexpr std::array<RedStanja, kBrojStanja> napraviAutomat() {
  std::array<RedStanja, kBrojStanja> automat{};
  for (RedStanja& red : automat) red = odmah(kBezPravila);
  automat[kPocetak] =
      napraviRed(kOdmah, kPrazanNiz, {}, {{program, kProgram}, {niznaredbi, kPocetakNaredbe}});
  // The end of input accepts here; the parse loop checks for it.
  automat[kProgram] = napraviRed(kOdbij, kBezPravila, {});
  automat[kPocetakNaredbe] =
      napraviRed(kPodrazumevano, kCeoProgram,
                 {{kIme, kImeNaPocetku}, {kManje, kOtvorenaLista}, {kMinus, kNegacija}},
                 {{naredba, kNaredbaGotova},
                  {IzrazSaPolinomima, kIzrazNaPocetku},
                  {LogickiIzrazSaPolinomima, kPoredjenje}});
  automat[kImeNaPocetku] = napraviRed(kPodrazumevano, kTrazenjeImena, {{kDodela, kPosleDodele}});
  automat[kOtvorenaLista] =
      napraviRed(kOdbij, kBezPravila, {{kBroj, kPrviBroj}}, {{nizbrojeva, kTeloListe}});
  automat[kNegacija] = mestoOperanda(kNegacijaGotova);
  automat[kNaredbaGotova] = odmah(kNadovezivanje);
  automat[kIzrazNaPocetku] = napraviRed(kOdbij, kBezPravila,
                                        {{kNoviRed, kNaredbaIzraza},
                                         {kPlus, kPoslePlusa},
                                         {kMinus, kPosleMinusa},
                                         {kJednako, kPosleJednako},
                                         {kRazlicito, kPosleRazlicito}});
  automat[kPoredjenje] = napraviRed(kOdbij, kBezPravila, {{kNoviRed, kNaredbaPoredjenja}});
  automat[kPosleDodele] = mestoOperanda(kDodeljeniIzraz);
  automat[kPrviBroj] = odmah(kPrviKoeficijent);
  automat[kTeloListe] =
      napraviRed(kOdbij, kBezPravila, {{kVece, kZatvorenaLista}, {kZarez, kPosleZareza}});
  automat[kImeOperanda] = odmah(kTrazenjeImena);
  automat[kNegacijaGotova] = odmah(kNegiranje);
  automat[kNaredbaIzraza] = odmah(kStampanjeIzraza);
  automat[kPoslePlusa] = mestoOperanda(kZbirGotov);
  automat[kPosleMinusa] = mestoOperanda(kRazlikaGotova);
  automat[kPosleJednako] = mestoOperanda(kDesnoOdJednako);
  automat[kPosleRazlicito] = mestoOperanda(kDesnoOdRazlicito);
  automat[kNaredbaPoredjenja] = odmah(kStampanjeIstine);
  automat[kDodeljeniIzraz] =
      napraviRed(kOdbij, kBezPravila,
                 {{kNoviRed, kDodelaGotova}, {kPlus, kPoslePlusa}, {kMinus, kPosleMinusa}});
  automat[kZatvorenaLista] = odmah(kLiteral);
  automat[kPosleZareza] = napraviRed(kOdbij, kBezPravila, {{kBroj, kSledeciBroj}});
  automat[kZbirGotov] = odmah(kSabiranje);
  automat[kRazlikaGotova] = odmah(kOduzimanje);
  automat[kDesnoOdJednako] = napraviRed(kPodrazumevano, kJednakost, kProduzenje);
  automat[kDesnoOdRazlicito] = napraviRed(kPodrazumevano, kNejednakost, kProduzenje);
  automat[kDodelaGotova] = odmah(kDodeljivanje);
  automat[kSledeciBroj] = odmah(kSledeciKoeficijent);
  return automat;
}

constexpr std::array<RedStanja, kBrojStanja> kAutomat = napraviAutomat();
static_assert(kAutomat[kNegacija].pomak[kMinus] == kNegacija,
              "StekParsiranja::staviNegacije pushes each further sign in kNegacija");

// Room for 200 entries at first, doubled as needed up to 10000; the parse may not take the
// last place of the full stack, so at most 9999 entries are ever in use. The states and the
// values are two arrays, as in bison's parser: a run of signs is then one fill of state bytes,
// and counting the signs under the top reads those bytes alone.
class StekParsiranja {
 public:
  static constexpr std::size_t kPocetniKapacitet = 200;
  static constexpr std::size_t kNajveciKapacitet = 10000;

  StekParsiranja() { povecaj(); }
  StekParsiranja(const StekParsiranja&) = delete;
  StekParsiranja& operator=(const StekParsiranja&) = delete;
  ~StekParsiranja() {
    std::free(stanja_);
    std::free(vrednosti_);
  }

  void stavi(Stanje stanje, YYSTYPE vrednost) {
    stanja_[velicina_] = stanje;
    vrednosti_[velicina_] = vrednost;
    if (++velicina_ == kapacitet_) {
      if (kapacitet_ == kNajveciKapacitet) nemaMemorije();
      povecaj();
    }
  }
  // In kNegacija each further sign is shifted with nothing reduced in between (the
  // static_assert beside kAutomat), so the signs that follow are read as one run and pushed at
  // once. The run is read no further than the entry that fills the stack, so "memory
  // exhausted" comes after the same sign as sign by sign, and the room grows as the single
  // pushes would grow it. A sign's value is never read. Out of line: the parse loop keeps its
  // registers.
  [[gnu::noinline]] void staviNegacije() {
    std::size_t znakova = yylexMinuse(kNajveciKapacitet - velicina_);
    std::size_t posle = velicina_ + znakova;
    if (posle == kNajveciKapacitet) nemaMemorije();
    while (posle >= kapacitet_) povecaj();
    std::memset(stanja_ + velicina_, kNegacija, znakova);
    velicina_ = posle;
  }
  void skini(std::size_t n) { velicina_ -= n; }
  // How many entries in `stanje` lie directly under the top one.
  std::size_t ispodVrha(Stanje stanje) const {
    std::size_t i = velicina_ - 1;
    while (i > 0 && stanja_[i - 1] == stanje) --i;
    return velicina_ - 1 - i;
  }
  // The state and the value of the entry `ispod` places below the top: 0 is the top.
  Stanje& stanje(std::size_t ispod) { return stanja_[velicina_ - 1 - ispod]; }
  YYSTYPE& vrednost(std::size_t ispod) { return vrednosti_[velicina_ - 1 - ispod]; }

 private:
  // Twice the room, at most the largest; the first call makes the first room.
  void povecaj() {
    std::size_t kapacitet = kapacitet_ == 0 ? kPocetniKapacitet : kapacitet_ * 2;
    if (kapacitet > kNajveciKapacitet) kapacitet = kNajveciKapacitet;
    auto* stanja = static_cast<Stanje*>(std::realloc(stanja_, kapacitet * sizeof(Stanje)));
    if (stanja == nullptr) nemaMemorije();
    stanja_ = stanja;
    auto* vrednosti = static_cast<YYSTYPE*>(std::realloc(vrednosti_, kapacitet * sizeof(YYSTYPE)));
    if (vrednosti == nullptr) nemaMemorije();
    vrednosti_ = vrednosti;
    kapacitet_ = kapacitet;
  }

  Stanje* stanja_ = nullptr;
  YYSTYPE* vrednosti_ = nullptr;
  std::size_t velicina_ = 0;
  std::size_t kapacitet_ = 0;
};

// Runs the action of `pravilo` on the values of its right-hand side, `na(i)` being symbol i
// counted from 1, and leaves the value of its left-hand side in `na(1)`, the entry that the
// reduction keeps.
void izvrsiAkciju(Pravilo pravilo, StekParsiranja& stek) {
  std::size_t duzina = kPravila[pravilo].duzina;
  auto na = [&](std::size_t i) -> YYSTYPE& { return stek.vrednost(duzina - i); };
  switch (pravilo) {
    case kStampanjeIzraza:
      stampajIzraz(na(1).polinom);
      break;
    case kDodeljivanje:
      dodeli(na(1).ime, na(3).polinom);
      break;
    case kStampanjeIstine:
      stampajIstinu(na(1).logicki);
      break;
    case kLiteral:
      na(1).polinom = na(2).polinom;
      break;
    case kTrazenjeImena:
      na(1).polinom = potrazi(na(1).ime);
      break;
    case kSabiranje:
      na(1).polinom = saberi(na(1).polinom, na(3).polinom);
      break;
    case kOduzimanje:
      na(1).polinom = oduzmi(na(1).polinom, na(3).polinom);
      break;
    case kJednakost:
      na(1).logicki = jednaki(na(1).polinom, na(3).polinom);
      break;
    case kNejednakost:
      na(1).logicki = !jednaki(na(1).polinom, na(3).polinom);
      break;
    case kPrviKoeficijent:
      na(1).polinom = novaLista(na(1).broj);
      break;
    case kSledeciKoeficijent:
      nastaviListu(na(1).polinom, na(3).broj);
      break;
    default:  // rules 1 to 3 have no action; negations are made by redukujNegacije
      break;
  }
}

// Returns the state entered after the reduction: the entry of the left-hand side replaces
// those of the right-hand side (an empty right-hand side has none, and the entry is pushed),
// and takes the goto of the state beneath it.
Stanje redukuj(Pravilo pravilo, StekParsiranja& stek) {
  izvrsiAkciju(pravilo, stek);
  std::size_t duzina = kPravila[pravilo].duzina;
  if (duzina == 0)
    stek.stavi(kNema, YYSTYPE{});
  else
    stek.skini(duzina - 1);
  Stanje sledece = kAutomat[stek.stanje(1)].prelaz[kPravila[pravilo].leva];
  stek.stanje(0) = sledece;
  return sledece;
}

// A run of unary minus signs reduces one sign after another, each step popping a sign and its
// operand and pushing the operand back, with no token read in between. Doing the whole run at
// once gives the same values, output and stack as the single steps, at a fraction of the cost
// for the thousands of signs that a line may hold.
Stanje redukujNegacije(StekParsiranja& stek) {
  std::size_t znakova = stek.ispodVrha(kNegacija);
  Izraz operand = stek.vrednost(0).polinom;
  if (znakova % 2 == 1) operand = negiraj(operand);
  stek.skini(znakova);
  stek.vrednost(0).polinom = operand;  // where the first sign was
  return stek.stanje(0) = kAutomat[stek.stanje(1)].prelaz[IzrazSaPolinomima];
}

}  // namespace

int yyparse() {
  StekParsiranja stek;
  stek.stavi(kPocetak, YYSTYPE{});
  Stanje stanje = kPocetak;
  // The look-ahead, read only in a state that needs it and kept through default reductions.
  Terminal naredni = kKraj;
  bool imaNaredni = false;
  for (;;) {
    const RedStanja& red = kAutomat[stanje];
    if (red.inace != kOdmah) {
      if (!imaNaredni) {
        // The signs that follow a sign go onto the stack as one run.
        if (stanje == kNegacija) stek.staviNegacije();
        naredni = terminalKoda(yylex());
        imaNaredni = true;
      }
      if (Stanje sledece = red.pomak[naredni]; sledece != kNema) {
        stek.stavi(sledece, yylval);
        stanje = sledece;
        imaNaredni = false;
        continue;
      }
      if (stanje == kProgram && naredni == kKraj) return 0;
      if (red.inace == kOdbij) yyerror("syntax error");
    }
    // At once, or by default with the look-ahead kept.
    stanje = red.pravilo == kNegiranje ? redukujNegacije(stek) : redukuj(red.pravilo, stek);
  }
}
