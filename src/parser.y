/* The statement grammar, its tokens and its semantic value. bison makes the parser of it,
   parser.tab.cpp and parser.tab.h in the build folder: an LALR(1) parser with default
   reductions, so the moment of every reduction, and with it of every statement's output and
   error, is the grammar's. The actions are those of akcije.h. What a change of the language
   touches is listed in README.md, "Changing the language". */

%code requires {
#include <cstddef>
#include <string>

#include "koeficijent.h"

class Polinom;

// An expression's value: a temporary, or a variable's value borrowed until the statement ends.
struct Izraz {
  Polinom* polinom;
  bool pozajmljena;  // the polynomial is a variable's value, borrowed
};
}

/* Exactly one member is meaningful, chosen by the grammar symbol that carries the value. */
%union {
  std::string* ime;  /* a name's text, made by the scanner, released by the action that uses it */
  Koeficijent broj;
  Izraz polinom;     /* an expression's or a list's polynomial */
  bool logicki;
}

%code provides {
// The scanner (lex.yy.cpp): the next token's code, 0 at end of input; it sets yylval for BROJ
// and IME.
int yylex();
extern YYSTYPE yylval;

// Releases the text of an IME token, which the action that uses the token owns.
void oslobodiIme(std::string* ime);

// The text and length of the token just matched, valid until the next yylex: the scanner's
// interface, which the parser itself does not need.
extern const char* yytext;
extern std::size_t yyleng;

// Starts scanning the given descriptor afresh: the tests and the benchmark scan files of
// their own, the program itself always reads standard input.
void yyrestart(int fd);

// Writes the message as a line on standard output and ends the process with status 1.
[[noreturn]] void yyerror(const char* poruka);
}

%code {
#include "akcije.h"

// Room for 200 entries at first, doubled as needed up to 10000: a parse that would take the
// last place of the full stack ends with "memory exhausted", so at most 9999 are in use.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {
// The scanner leaves a token's value in the global yylval, the parser reads it from its own.
int yylex(YYSTYPE* vrednost) {
  int kod = ::yylex();
  *vrednost = ::yylval;
  return kod;
}
}  // namespace
}

%define api.pure full

%token DODELA 258       /* := */
%token un 259           /* never scanned; names the precedence of unary minus */
%token <broj> BROJ 260  /* a number */
%token <ime> IME 261    /* a name */
%token JEDNAKO 262      /* == */
%token RAZL 263         /* != */
%left '+' '-'
%precedence un

%type <polinom> IzrazSaPolinomima nizbrojeva
%type <logicki> LogickiIzrazSaPolinomima

%%

program: niznaredbi ;

niznaredbi: niznaredbi naredba
          | %empty ;

naredba: IzrazSaPolinomima '\n'             { stampajIzraz($1); }
       | IME DODELA IzrazSaPolinomima '\n'  { dodeli($1, $3); }
       | LogickiIzrazSaPolinomima '\n'      { stampajIstinu($1); } ;

IzrazSaPolinomima: '<' nizbrojeva '>'                        { $$ = $2; }
                 | IME                                       { $$ = potrazi($1); }
                 | IzrazSaPolinomima '+' IzrazSaPolinomima  { $$ = saberi($1, $3); }
                 | IzrazSaPolinomima '-' IzrazSaPolinomima  { $$ = oduzmi($1, $3); }
                 | '-' IzrazSaPolinomima %prec un            { $$ = negiraj($2); } ;

LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO IzrazSaPolinomima  { $$ = jednaki($1, $3); }
                        | IzrazSaPolinomima RAZL IzrazSaPolinomima     { $$ = !jednaki($1, $3); } ;

nizbrojeva: BROJ                 { $$ = novaLista($1); }
          | nizbrojeva ',' BROJ  { nastaviListu($1, $3); $$ = $1; } ;
