// The interface between the scanner and the parser: token codes and semantic values.
#pragma once

#include <cstddef>
#include <string>

#include "koeficijent.h"

class Polinom;

// The same codes as src/parser.y gives them; bison's form of the parser declares them itself,
// from there, ahead of this file.
#ifndef YYTOKENTYPE
#define YYTOKENTYPE
enum yytokentype {
  YYEOF = 0,
  DODELA = 258,   // :=
  un = 259,       // never scanned; names the precedence of unary minus
  BROJ = 260,     // a number
  IME = 261,      // a name
  JEDNAKO = 262,  // ==
  RAZL = 263,     // !=
};
#endif

// An expression's value: a temporary, or a variable's value borrowed until the statement ends.
struct Izraz {
  Polinom* polinom;
  bool pozajmljena;  // the polynomial is a variable's value, borrowed
};

// Exactly one member is meaningful, chosen by the grammar symbol that carries the value.
union YYSTYPE {
  std::string* ime;  // a name's text, made by the scanner, released by the action that uses it
  Koeficijent broj;
  Izraz polinom;  // an expression's or a list's polynomial
  bool logicki;
};

// Set by yylex for BROJ and IME.
extern YYSTYPE yylval;

// The next token's code; 0 at end of input.
int yylex();

// Reads on over the '-' tokens that follow (a '-' before a digit is a number's sign, no such
// token) and the blanks between them, `najvise` tokens at most; returns how many it read. It
// stops before any other byte, which the next yylex scans.
std::size_t yylexMinuse(std::size_t najvise);

// Releases the text of an IME token, which the action that uses the token owns.
void oslobodiIme(std::string* ime);

// The text and length of the token just matched, valid until the next yylex.
extern const char* yytext;
extern std::size_t yyleng;

// Starts scanning the given descriptor afresh (the program itself always reads standard input).
void yyrestart(int fd);

// Parses and runs all of standard input; returns 0 at its end. Every error ends the process.
int yyparse();

// Writes the message as a line on standard output and ends the process with status 1.
[[noreturn]] void yyerror(const char* poruka);
