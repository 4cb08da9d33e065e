// The statement interpreter: an LALR(1) automaton run over an explicit parse stack, the
// grammar's actions, the variable table and the program's entry.
//
// The automaton is written out as tables rather than as recursive descent because the moment
// of each reduction is visible: a statement runs as soon as its newline is read, a name that
// begins a statement is looked up only after the token behind it, and the stack depth (each
// unary minus takes an entry) decides where "memory exhausted" starts.
//
// The grammar, numbered as the tables below number its rules (rule 0 is the one that bison
// adds; the parse loop accepts instead of reducing by it). DODELA is :=, JEDNAKO ==, RAZL !=,
// BROJ a number and IME a name; un only gives the unary minus its precedence, above '+' and
// '-'. tests/automaton/grammar.y is the same grammar for bison, and the tables are checked
// against the automaton that bison derives from it.
//
//   %token DODELA un BROJ IME JEDNAKO RAZL
//   %left '+' '-'
//   %precedence un
//   %%
//    0  $accept: program $end
//    1  program: niznaredbi ;
//    2  niznaredbi: niznaredbi naredba
//    3            | %empty ;
//    4  naredba: IzrazSaPolinomima '\n'
//    5         | IME DODELA IzrazSaPolinomima '\n'
//    6         | LogickiIzrazSaPolinomima '\n' ;
//    7  IzrazSaPolinomima: '<' nizbrojeva '>'
//    8                   | IME
//    9                   | IzrazSaPolinomima '+' IzrazSaPolinomima
//   10                   | IzrazSaPolinomima '-' IzrazSaPolinomima
//   11                   | '-' IzrazSaPolinomima %prec un ;
//   12  LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO IzrazSaPolinomima
//   13                          | IzrazSaPolinomima RAZL IzrazSaPolinomima ;
//   14  nizbrojeva: BROJ
//   15            | nizbrojeva ',' BROJ ;
//
// Who owns what. The table `promenljive` owns each variable's value. A parse stack entry that
// holds an expression owns its temporary, or borrows a variable's value until the statement
// ends (nothing changes a variable before then); `sopstvena` copies a borrowed value into a
// temporary of the entry's own before the value is changed. A name's text, made by the
// scanner, is owned by the action that consumes the name, which releases it.

#include "parser.tab.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "Polinom.h"
#include "output.h"
#include "rezerve.h"
#include "tabela_promenljivih.h"

// Every variable's value, by name.
TabelaPromenljivih promenljive;

namespace {

// The automaton's states, each with its kernel items: the dot marks how much of the rule has
// been read. The numbers are bison's for the grammar but one. Bison makes the states breadth
// first from state 0, the moves of each in the order of their symbols' numbers, and so makes
// the accepting state ($accept: program $end .) third, as 3, the only move of state 1; its
// states 4 to 9 are 3 to 8 here. The table leaves the accepting state out, as the parse loop
// accepts when end of input comes in state 1, and numbers as if it were made after the moves
// of state 2: that is the missing state 9. Every later number is bison's.
enum Stanje : std::uint8_t {
  // $accept: . program $end
  kPocetak = 0,
  // $accept: program . $end
  kProgram = 1,
  // program: niznaredbi .
  // niznaredbi: niznaredbi . naredba
  kPocetakNaredbe = 2,
  // naredba: IME . DODELA IzrazSaPolinomima '\n'
  // IzrazSaPolinomima: IME .
  kImeNaPocetku = 3,
  // IzrazSaPolinomima: '<' . nizbrojeva '>'
  kOtvorenaLista = 4,
  // IzrazSaPolinomima: '-' . IzrazSaPolinomima
  kNegacija = 5,
  // niznaredbi: niznaredbi naredba .
  kNaredbaGotova = 6,
  // naredba: IzrazSaPolinomima . '\n'
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima . JEDNAKO IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima . RAZL IzrazSaPolinomima
  kIzrazNaPocetku = 7,
  // naredba: LogickiIzrazSaPolinomima . '\n'
  kPoredjenje = 8,
  // naredba: IME DODELA . IzrazSaPolinomima '\n'
  kPosleDodele = 10,
  // nizbrojeva: BROJ .
  kPrviBroj = 11,
  // IzrazSaPolinomima: '<' nizbrojeva . '>'
  // nizbrojeva: nizbrojeva . ',' BROJ
  kTeloListe = 12,
  // IzrazSaPolinomima: IME .
  kImeOperanda = 13,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // IzrazSaPolinomima: '-' IzrazSaPolinomima .    (un binds tighter: no shift)
  kNegacijaGotova = 14,
  // naredba: IzrazSaPolinomima '\n' .
  kNaredbaIzraza = 15,
  // IzrazSaPolinomima: IzrazSaPolinomima '+' . IzrazSaPolinomima
  kPoslePlusa = 16,
  // IzrazSaPolinomima: IzrazSaPolinomima '-' . IzrazSaPolinomima
  kPosleMinusa = 17,
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO . IzrazSaPolinomima
  kPosleJednako = 18,
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima RAZL . IzrazSaPolinomima
  kPosleRazlicito = 19,
  // naredba: LogickiIzrazSaPolinomima '\n' .
  kNaredbaPoredjenja = 20,
  // naredba: IME DODELA IzrazSaPolinomima . '\n'
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  kDodeljeniIzraz = 21,
  // IzrazSaPolinomima: '<' nizbrojeva '>' .
  kZatvorenaLista = 22,
  // nizbrojeva: nizbrojeva ',' . BROJ
  kPosleZareza = 23,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima '+' IzrazSaPolinomima .    (left: no shift)
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  kZbirGotov = 24,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima '-' IzrazSaPolinomima .    (left: no shift)
  kRazlikaGotova = 25,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO IzrazSaPolinomima .
  kDesnoOdJednako = 26,
  // IzrazSaPolinomima: IzrazSaPolinomima . '+' IzrazSaPolinomima
  // IzrazSaPolinomima: IzrazSaPolinomima . '-' IzrazSaPolinomima
  // LogickiIzrazSaPolinomima: IzrazSaPolinomima RAZL IzrazSaPolinomima .
  kDesnoOdRazlicito = 27,
  // naredba: IME DODELA IzrazSaPolinomima '\n' .
  kDodelaGotova = 28,
  // nizbrojeva: nizbrojeva ',' BROJ .
  kSledeciBroj = 29,
  kBrojStanja = 30,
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
  kPrihvatanje,         // 1  program: niznaredbi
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
      napraviRed(kPodrazumevano, kPrihvatanje,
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

struct Stavka {
  Stanje stanje;
  bool pozajmljena;  // an expression's polynomial is a variable's value, borrowed
  YYSTYPE vrednost;
};

// A parse too deep for the stack, or out of memory anywhere.
constexpr const char* kNemaMemorije = "memory exhausted";

// Room for 200 entries at first, doubled as needed up to 10000; the parse may not take the
// last place of the full stack, so at most 9999 entries are ever in use.
class StekParsiranja {
 public:
  static constexpr std::size_t kPocetniKapacitet = 200;
  static constexpr std::size_t kNajveciKapacitet = 10000;

  StekParsiranja() { povecaj(kPocetniKapacitet); }
  StekParsiranja(const StekParsiranja&) = delete;
  StekParsiranja& operator=(const StekParsiranja&) = delete;
  ~StekParsiranja() { std::free(stavke_); }

  void stavi(Stanje stanje, YYSTYPE vrednost) {
    stavke_[velicina_++] = Stavka{stanje, false, vrednost};
    if (velicina_ == kapacitet_) {
      if (kapacitet_ == kNajveciKapacitet) yyerror(kNemaMemorije);
      povecaj(kapacitet_ * 2 < kNajveciKapacitet ? kapacitet_ * 2 : kNajveciKapacitet);
    }
  }
  void skini(std::size_t n) { velicina_ -= n; }
  // How many entries in `stanje` lie directly under the top one.
  std::size_t ispodVrha(Stanje stanje) const {
    std::size_t n = 0;
    while (n + 1 < velicina_ && stavke_[velicina_ - 2 - n].stanje == stanje) ++n;
    return n;
  }
  // The entry `ispod` places below the top: 0 is the top.
  Stavka& stavka(std::size_t ispod) { return stavke_[velicina_ - 1 - ispod]; }

 private:
  void povecaj(std::size_t kapacitet) {
    auto* vise = static_cast<Stavka*>(std::realloc(stavke_, kapacitet * sizeof(Stavka)));
    if (vise == nullptr) yyerror(kNemaMemorije);
    stavke_ = vise;
    kapacitet_ = kapacitet;
  }

  Stavka* stavke_ = nullptr;
  std::size_t velicina_ = 0;
  std::size_t kapacitet_ = 0;
};

void stampajIstinu(bool vazi) {
  if (vazi)
    izlaz.upisi("True", 4);
  else
    izlaz.upisi("False", 5);
  izlaz.zavrsiRed();
}

// Temporaries are made and released through here; released ones are reused.
Rezerve<Polinom> rezervniPolinomi;

Polinom* noviPrivremeni() { return rezervniPolinomi.izdaj(); }

void oslobodi(Polinom* privremeni) {
  privremeni->isprazni();
  rezervniPolinomi.vrati(privremeni, privremeni->zauzetoBajtova());
}

// Lets go of an expression's value: a temporary is released, a variable's value left alone.
void pusti(const Stavka& izraz) {
  if (!izraz.pozajmljena) oslobodi(izraz.vrednost.polinom);
}

// The expression's value as a temporary of its own, about to be changed.
Polinom& sopstvena(Stavka& izraz) {
  if (izraz.pozajmljena) {
    Polinom* kopija = noviPrivremeni();
    *kopija = *izraz.vrednost.polinom;
    izraz.vrednost.polinom = kopija;
    izraz.pozajmljena = false;
  }
  return *izraz.vrednost.polinom;
}

// The variable takes a temporary's value by a swap, its old storage going with the temporary to
// be reused by a later one; a borrowed value (`ab := cd`) is copied, as its variable keeps it.
void dodeli(std::string* ime, const Stavka& izraz) {
  Polinom& promenljiva = promenljive[std::move(*ime)];
  if (izraz.pozajmljena)
    promenljiva = *izraz.vrednost.polinom;
  else
    std::swap(promenljiva, *izraz.vrednost.polinom);
  promenljiva.stampajPolinom();
  oslobodiIme(ime);
  pusti(izraz);
}

// The variable's own value, which the statement borrows.
Polinom* potrazi(std::string* ime) {
  Polinom* nadjena = promenljive.nadji(*ime);
  if (nadjena == nullptr) yyerror("Nema promenljive sa tim imenom");
  oslobodiIme(ime);
  return nadjena;
}

bool uporedi(const Stavka& levi, const Stavka& desni) {
  bool jednaki = levi.vrednost.polinom->jednakoSa(*desni.vrednost.polinom);
  pusti(levi);
  pusti(desni);
  return jednaki;
}

// Runs the action of `pravilo` on the entries of its right-hand side, `na(i)` being symbol i
// counted from 1, and leaves the value of its left-hand side in `na(1)`, the entry that the
// reduction keeps.
void izvrsiAkciju(Pravilo pravilo, StekParsiranja& stek) {
  std::size_t duzina = kPravila[pravilo].duzina;
  auto na = [&](std::size_t i) -> Stavka& { return stek.stavka(duzina - i); };
  switch (pravilo) {
    case kStampanjeIzraza:
      na(1).vrednost.polinom->stampajPolinom();
      pusti(na(1));
      break;
    case kDodeljivanje:
      dodeli(na(1).vrednost.ime, na(3));
      break;
    case kStampanjeIstine:
      stampajIstinu(na(1).vrednost.logicki);
      break;
    case kLiteral:
      na(1).vrednost = na(2).vrednost;
      na(1).pozajmljena = false;
      break;
    case kTrazenjeImena:
      na(1).vrednost.polinom = potrazi(na(1).vrednost.ime);
      na(1).pozajmljena = true;
      break;
    case kSabiranje:
      sopstvena(na(1)) += *na(3).vrednost.polinom;
      pusti(na(3));
      break;
    case kOduzimanje:
      sopstvena(na(1)) -= *na(3).vrednost.polinom;
      pusti(na(3));
      break;
    case kJednakost:
      na(1).vrednost.logicki = uporedi(na(1), na(3));
      break;
    case kNejednakost:
      na(1).vrednost.logicki = !uporedi(na(1), na(3));
      break;
    case kPrviKoeficijent: {
      Polinom* lista = noviPrivremeni();
      lista->dodajkoef(na(1).vrednost.broj);
      na(1).vrednost.polinom = lista;
      na(1).pozajmljena = false;
      break;
    }
    case kSledeciKoeficijent:
      na(1).vrednost.polinom->dodajkoef(na(3).vrednost.broj);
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
  Stanje sledece = kAutomat[stek.stavka(1).stanje].prelaz[kPravila[pravilo].leva];
  stek.stavka(0).stanje = sledece;
  return sledece;
}

// A run of unary minus signs reduces one sign after another, each step popping a sign and its
// operand and pushing the operand back, with no token read in between. Doing the whole run at
// once gives the same values, output and stack as the single steps, at a fraction of the cost
// for the thousands of signs that a line may hold.
Stanje redukujNegacije(StekParsiranja& stek) {
  std::size_t znakova = stek.ispodVrha(kNegacija);
  Stavka operand = stek.stavka(0);
  if (znakova % 2 == 1) sopstvena(operand).promeniZnak();
  stek.skini(znakova);
  Stavka& izraz = stek.stavka(0);  // where the first sign was
  izraz.vrednost = operand.vrednost;
  izraz.pozajmljena = operand.pozajmljena;
  izraz.stanje = kAutomat[stek.stavka(1).stanje].prelaz[IzrazSaPolinomima];
  return izraz.stanje;
}

}  // namespace

void yyerror(const char* poruka) { zavrsi(Greska::kKorisnika, poruka); }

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
        naredni = terminalKoda(yylex());
        imaNaredni = true;
      }
      if (Stanje sledece = red.pomak[naredni]; sledece != kNema) {
        stek.stavi(sledece, yylval);
        stanje = sledece;
        imaNaredni = false;
        continue;
      }
      if (red.inace == kOdbij) {
        if (stanje == kProgram && naredni == kKraj) return 0;
        yyerror("syntax error");
      }
    }
    // At once, or by default with the look-ahead kept.
    stanje = red.pravilo == kNegiranje ? redukujNegacije(stek) : redukuj(red.pravilo, stek);
  }
}

int main() {
  // Out of memory anywhere (a huge literal, name or table) ends the run like a too-deep parse.
  std::set_new_handler([] { yyerror(kNemaMemorije); });
  yyparse();
  izlaz.posaljiTiho();
  return 0;
}
