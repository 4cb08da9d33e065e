/* The statement grammar of src/parser.tab.cpp, for bison: automaton_test compares the parser's
   tables with the automaton that bison derives from this file. Only the tables are compared,
   so there are no actions and no code.

   Bison numbers the moves of a state in the order of their symbols' numbers, and a symbol's
   number in the order of its first mention. The tokens are declared here in the order that
   gives the parser's state numbers, and so the token codes of parser.tab.h: the named tokens
   get 258 upwards in this order. */

%token DODELA un BROJ IME '<' '\n'
%left '+' '-'
%token JEDNAKO RAZL '>' ','
%precedence un

%%

program: niznaredbi ;

niznaredbi: niznaredbi naredba
          | %empty ;

naredba: IzrazSaPolinomima '\n'
       | IME DODELA IzrazSaPolinomima '\n'
       | LogickiIzrazSaPolinomima '\n' ;

IzrazSaPolinomima: '<' nizbrojeva '>'
                 | IME
                 | IzrazSaPolinomima '+' IzrazSaPolinomima
                 | IzrazSaPolinomima '-' IzrazSaPolinomima
                 | '-' IzrazSaPolinomima %prec un ;

LogickiIzrazSaPolinomima: IzrazSaPolinomima JEDNAKO IzrazSaPolinomima
                        | IzrazSaPolinomima RAZL IzrazSaPolinomima ;

nizbrojeva: BROJ
          | nizbrojeva ',' BROJ ;
