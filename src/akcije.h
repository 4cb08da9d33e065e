// The grammar's actions (src/parser.y names the rule of each), called alike by both forms of
// the parser: the hand-made table of parser.tab.cpp and the parser that bison makes of
// parser.y.
//
// Who owns what. The variable table owns each variable's value. An expression's value
// (`Izraz`) is a temporary of its own, or borrows a variable's value until the statement ends
// (nothing changes a variable before then); an action that changes a borrowed value copies it
// into a temporary first. An action that takes an expression or a name's text as an operand
// owns it from then on, and releases what it does not hand back.
#pragma once

#include <string>

#include "koeficijent.h"
#include "parser.tab.h"

// naredba: IzrazSaPolinomima '\n'
void stampajIzraz(Izraz izraz);
// naredba: IME DODELA IzrazSaPolinomima '\n'
void dodeli(std::string* ime, Izraz izraz);
// naredba: LogickiIzrazSaPolinomima '\n'
void stampajIstinu(bool vazi);

// IzrazSaPolinomima: IME
Izraz potrazi(std::string* ime);
// IzrazSaPolinomima: IzrazSaPolinomima '+' IzrazSaPolinomima
Izraz saberi(Izraz levi, Izraz desni);
// IzrazSaPolinomima: IzrazSaPolinomima '-' IzrazSaPolinomima
Izraz oduzmi(Izraz levi, Izraz desni);
// IzrazSaPolinomima: '-' IzrazSaPolinomima
Izraz negiraj(Izraz izraz);

// LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO IzrazSaPolinomima (and, negated, RAZL)
bool jednaki(Izraz levi, Izraz desni);

// nizbrojeva: BROJ
Izraz novaLista(Koeficijent prvi);
// nizbrojeva: nizbrojeva ',' BROJ
void nastaviListu(Izraz lista, Koeficijent sledeci);

// A parse too deep for the stack, or out of memory anywhere: ends the run.
[[noreturn]] void nemaMemorije();
