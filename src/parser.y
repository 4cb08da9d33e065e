/* The statement grammar. The parser that bison makes of this file is one form of the
   program's parser; the hand-made table of parser.tab.cpp is the other, checked against the
   automaton that bison derives from this file. Both call the actions of akcije.h. What a
   change of the language touches is listed in README.md, "Changing the language".

   The token codes are those of parser.tab.h, which declares them and the semantic value for
   the scanner and both parsers. */

%code requires {
// YYSTYPE is parser.tab.h's, and trivial, so that the parse stack may grow (from YYINITDEPTH,
// 200, up to YYMAXDEPTH, 10000, as the table's does).
#define YYSTYPE_IS_DECLARED 1
#define YYSTYPE_IS_TRIVIAL 1
}

%code provides {
// After bison's token enum, which parser.tab.h then leaves out.
#include "parser.tab.h"
}

%code {
#include "akcije.h"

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

%type <izraz> IzrazSaPolinomima nizbrojeva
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
