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
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "Polinom.h"
#include "output.h"
#include "rezerve.h"

// Every variable by name. Each owns its polynomial; an expression may borrow it only until the
// end of its statement.
std::unordered_map<std::string, Polinom> promenljive;

namespace {

// The automaton's states; "E" is an expression, "list" the numbers of a literal. The numbers are
// those of the grammar's LALR(1) automaton. It has no state 9: that would be the accepted
// input, and the parse loop ends instead when end of input follows the program in state 1.
enum Stanje : std::uint8_t {
  kPocetak = 0,
  kProgram = 1,             // the whole input: only its end may follow
  kPocetakNaredbe = 2,      // complete statements so far
  kImeNaPocetku = 3,        // a name at the start of a statement: := or an expression?
  kOtvorenaLista = 4,       // '<'
  kNegacija = 5,            // unary '-'
  kNaredbaGotova = 6,       // niznaredbi naredba
  kIzrazNaPocetku = 7,      // E at the start of a statement
  kPoredjenje = 8,          // a complete comparison
  kPosleDodele = 10,        // IME :=
  kPrviBroj = 11,           // '<' BROJ
  kTeloListe = 12,          // '<' list
  kImeOperanda = 13,        // a name where an operand stands
  kNegacijaGotova = 14,     // '-' E
  kNaredbaIzraza = 15,      // E '\n'
  kPoslePlusa = 16,         // E '+'
  kPosleMinusa = 17,        // E '-'
  kPosleJednako = 18,       // E ==
  kPosleRazlicito = 19,     // E !=
  kNaredbaPoredjenja = 20,  // L '\n'
  kDodeljeniIzraz = 21,     // IME := E
  kZatvorenaLista = 22,     // '<' list '>'
  kPosleZareza = 23,        // list ','
  kZbirGotov = 24,          // E '+' E
  kRazlikaGotova = 25,      // E '-' E
  kDesnoOdJednako = 26,     // E == E, a '+' or '-' may still extend the right side
  kDesnoOdRazlicito = 27,   // E != E, likewise
  kDodelaGotova = 28,       // IME := E '\n'
  kSledeciBroj = 29,        // list ',' BROJ
  kBrojStanja = 30,
  kNema = 0xff,
};

enum Simbol : std::uint8_t {
  kSimbolProgram,
  kSimbolNizNaredbi,
  kSimbolNaredba,
  kSimbolIzraz,
  kSimbolLogicki,
  kSimbolNizBrojeva
};
constexpr int kBrojSimbola = 6;

enum Pravilo : std::uint8_t {
  kBezPravila,
  kPrihvatanje,         // 1  program -> niznaredbi
  kNadovezivanje,       // 2  niznaredbi -> niznaredbi naredba
  kPrazanNiz,           // 3  niznaredbi ->
  kStampanjeIzraza,     // 4  naredba -> E '\n'
  kDodeljivanje,        // 5  naredba -> IME := E '\n'
  kStampanjeIstine,     // 6  naredba -> L '\n'
  kLiteral,             // 7  E -> '<' list '>'
  kTrazenjeImena,       // 8  E -> IME
  kSabiranje,           // 9  E -> E '+' E
  kOduzimanje,          // 10 E -> E '-' E
  kNegiranje,           // 11 E -> '-' E
  kJednakost,           // 12 L -> E == E
  kNejednakost,         // 13 L -> E != E
  kPrviKoeficijent,     // 14 list -> BROJ
  kSledeciKoeficijent,  // 15 list -> list ',' BROJ
  kBrojPravila,
};

struct OblikPravila {
  Simbol leva;
  std::uint8_t duzina;
};

constexpr std::array<OblikPravila, kBrojPravila> kPravila = {{
    {kSimbolProgram, 0},
    {kSimbolProgram, 1},
    {kSimbolNizNaredbi, 2},
    {kSimbolNizNaredbi, 0},
    {kSimbolNaredba, 2},
    {kSimbolNaredba, 4},
    {kSimbolNaredba, 2},
    {kSimbolIzraz, 3},
    {kSimbolIzraz, 1},
    {kSimbolIzraz, 3},
    {kSimbolIzraz, 3},
    {kSimbolIzraz, 2},
    {kSimbolLogicki, 3},
    {kSimbolLogicki, 3},
    {kSimbolNizBrojeva, 1},
    {kSimbolNizBrojeva, 3},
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
  kBrojTerminala,
};

constexpr std::array<Terminal, RAZL + 1> napraviTerminale() {
  std::array<Terminal, RAZL + 1> tabela{};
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

// Indexed by the codes yylex returns.
constexpr std::array<Terminal, RAZL + 1> kTerminalKoda = napraviTerminale();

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

// Where an operand stands: a name, a literal or a unary minus may come, and E goes to
// `prelazIzraza`.
constexpr RedStanja mestoOperanda(Stanje prelazIzraza) {
  return napraviRed(kOdbij, kBezPravila,
                    {{kIme, kImeOperanda}, {kManje, kOtvorenaLista}, {kMinus, kNegacija}},
                    {{kSimbolIzraz, prelazIzraza}});
}

// An expression that a '+' or '-' may still extend.
constexpr std::initializer_list<PomakNa> kProduzenje = {{kPlus, kPoslePlusa},
                                                        {kMinus, kPosleMinusa}};

constexpr std::array<RedStanja, kBrojStanja> napraviAutomat() {
  std::array<RedStanja, kBrojStanja> automat{};
  for (RedStanja& red : automat) red = odmah(kBezPravila);
  automat[kPocetak] = napraviRed(
      kOdmah, kPrazanNiz, {}, {{kSimbolProgram, kProgram}, {kSimbolNizNaredbi, kPocetakNaredbe}});
  // The end of input accepts here; the parse loop checks for it.
  automat[kProgram] = napraviRed(kOdbij, kBezPravila, {});
  automat[kPocetakNaredbe] =
      napraviRed(kPodrazumevano, kPrihvatanje,
                 {{kIme, kImeNaPocetku}, {kManje, kOtvorenaLista}, {kMinus, kNegacija}},
                 {{kSimbolNaredba, kNaredbaGotova},
                  {kSimbolIzraz, kIzrazNaPocetku},
                  {kSimbolLogicki, kPoredjenje}});
  automat[kImeNaPocetku] = napraviRed(kPodrazumevano, kTrazenjeImena, {{kDodela, kPosleDodele}});
  automat[kOtvorenaLista] =
      napraviRed(kOdbij, kBezPravila, {{kBroj, kPrviBroj}}, {{kSimbolNizBrojeva, kTeloListe}});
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
  // An expression's polynomial is either a temporary that this entry owns or, for a name, the
  // variable's own value, borrowed: nothing changes a variable before the end of the
  // statement, so a name's value is copied only when it is about to be changed.
  bool pozajmljena;
  YYSTYPE vrednost;
};

// A parse too deep for the stack, or out of memory anywhere.
constexpr const char* kNemaMemorije = "memory exhausted";

// Room for 200 entries at first, doubled as needed up to 10000; the parse may not take the
// last place of the full stack, so at most 9999 entries are ever in use.
class StekParsiranja {
 public:
  static constexpr std::size_t kPocetnoMesto = 200;
  static constexpr std::size_t kNajviseMesta = 10000;

  StekParsiranja() { povecaj(kPocetnoMesto); }
  StekParsiranja(const StekParsiranja&) = delete;
  StekParsiranja& operator=(const StekParsiranja&) = delete;
  ~StekParsiranja() { std::free(stavke_); }

  void stavi(Stanje stanje, YYSTYPE vrednost) {
    stavke_[velicina_++] = Stavka{stanje, false, vrednost};
    if (velicina_ == mesto_) {
      if (mesto_ == kNajviseMesta) yyerror(kNemaMemorije);
      povecaj(mesto_ * 2 < kNajviseMesta ? mesto_ * 2 : kNajviseMesta);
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
  void povecaj(std::size_t mesto) {
    auto* vise = static_cast<Stavka*>(std::realloc(stavke_, mesto * sizeof(Stavka)));
    if (vise == nullptr) yyerror(kNemaMemorije);
    stavke_ = vise;
    mesto_ = mesto;
  }

  Stavka* stavke_ = nullptr;
  std::size_t velicina_ = 0;
  std::size_t mesto_ = 0;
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

Polinom* noviPrivremeni() { return rezervniPolinomi.uzmi(); }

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

// The variable takes a temporary's value by a swap: its old storage goes with the temporary,
// to be reused by a later one, and no value is ever copied or held twice.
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
  auto nadjena = promenljive.find(*ime);
  if (nadjena == promenljive.end()) yyerror("Nema promenljive sa tim imenom");
  oslobodiIme(ime);
  return &nadjena->second;
}

bool uporedi(const Stavka& levi, const Stavka& desni) {
  bool jednaki = levi.vrednost.polinom->jednakoSa(*desni.vrednost.polinom);
  pusti(levi);
  pusti(desni);
  return jednaki;
}

// Runs the action of `pravilo` on the entries of its right-hand side, `na(i)` being symbol i
// counted from 1, and leaves the value of its left-hand side in `na(1)`, the entry that the
// reduction keeps (rules of length 0 push theirs instead).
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
    case kPrazanNiz:
      stek.stavi(kNema, YYSTYPE{});
      break;
    default:  // rules 1 and 2 have no action; negations are made by redukujNegacije
      break;
  }
}

// Returns the state entered after the reduction: the entry of the left-hand side replaces
// those of the right-hand side, and takes the goto of the state beneath it.
Stanje redukuj(Pravilo pravilo, StekParsiranja& stek) {
  izvrsiAkciju(pravilo, stek);
  std::size_t duzina = kPravila[pravilo].duzina;
  if (duzina > 1) stek.skini(duzina - 1);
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
  izraz.stanje = kAutomat[stek.stavka(1).stanje].prelaz[kSimbolIzraz];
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
        naredni = kTerminalKoda[static_cast<std::size_t>(yylex())];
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
  izlaz.isprazniTiho();
  return 0;
}
