// The grammar's actions and the variable table they act on.

#include "akcije.h"

#include <string>
#include <utility>

#include "Polinom.h"
#include "output.h"
#include "rezerve.h"
#include "tabela_promenljivih.h"

namespace {

// Every variable's value, by name.
TabelaPromenljivih promenljive;

// Temporaries are made and released through here; released ones are reused.
Rezerve<Polinom> rezervniPolinomi;

Polinom* noviPrivremeni() { return rezervniPolinomi.izdaj(); }

void oslobodi(Polinom* privremeni) {
  privremeni->isprazni();
  rezervniPolinomi.vrati(privremeni, privremeni->zauzetoBajtova());
}

// Lets go of an expression's value: a temporary is released, a variable's value left alone.
void pusti(Izraz izraz) {
  if (!izraz.pozajmljena) oslobodi(izraz.polinom);
}

// The expression's value as a temporary of its own, about to be changed.
Polinom& sopstvena(Izraz& izraz) {
  if (izraz.pozajmljena) {
    Polinom* kopija = noviPrivremeni();
    *kopija = *izraz.polinom;
    izraz = Izraz{kopija, false};
  }
  return *izraz.polinom;
}

}  // namespace

void yyerror(const char* poruka) { zavrsi(Greska::kKorisnika, poruka); }

void stampajIzraz(Izraz izraz) {
  izraz.polinom->stampajPolinom();
  pusti(izraz);
}

// The variable takes a temporary's value by a swap, its old storage going with the temporary to
// be reused by a later one; a borrowed value (`ab := cd`) is copied, as its variable keeps it.
void dodeli(std::string* ime, Izraz izraz) {
  Polinom& promenljiva = promenljive[std::move(*ime)];
  if (izraz.pozajmljena)
    promenljiva = *izraz.polinom;
  else
    std::swap(promenljiva, *izraz.polinom);
  promenljiva.stampajPolinom();
  oslobodiIme(ime);
  pusti(izraz);
}

void stampajIstinu(bool vazi) {
  if (vazi)
    izlaz.upisi("True", 4);
  else
    izlaz.upisi("False", 5);
  izlaz.zavrsiRed();
}

// The variable's own value, which the statement borrows.
Izraz potrazi(std::string* ime) {
  Polinom* nadjena = promenljive.nadji(*ime);
  if (nadjena == nullptr) yyerror("Nema promenljive sa tim imenom");
  oslobodiIme(ime);
  return Izraz{nadjena, true};
}

Izraz saberi(Izraz levi, Izraz desni) {
  sopstvena(levi) += *desni.polinom;
  pusti(desni);
  return levi;
}

Izraz oduzmi(Izraz levi, Izraz desni) {
  sopstvena(levi) -= *desni.polinom;
  pusti(desni);
  return levi;
}

Izraz negiraj(Izraz izraz) {
  sopstvena(izraz).promeniZnak();
  return izraz;
}

bool jednaki(Izraz levi, Izraz desni) {
  bool jesu = levi.polinom->jednakoSa(*desni.polinom);
  pusti(levi);
  pusti(desni);
  return jesu;
}

Izraz novaLista(Koeficijent prvi) {
  Polinom* lista = noviPrivremeni();
  lista->dodajkoef(prvi);
  return Izraz{lista, false};
}

void nastaviListu(Izraz lista, Koeficijent sledeci) { lista.polinom->dodajkoef(sledeci); }
