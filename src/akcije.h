// The grammar's actions, one per rule that has one; src/parser.y names the rule of each.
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

void stampajIzraz(Izraz izraz);
void dodeli(std::string* ime, Izraz izraz);
void stampajIstinu(bool vazi);

Izraz potrazi(std::string* ime);
Izraz saberi(Izraz levi, Izraz desni);
Izraz oduzmi(Izraz levi, Izraz desni);
Izraz negiraj(Izraz izraz);

bool jednaki(Izraz levi, Izraz desni);

Izraz novaLista(Koeficijent prvi);
void nastaviListu(Izraz lista, Koeficijent sledeci);
