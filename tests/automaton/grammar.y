/* The statement grammar of src/parser.tab.cpp, for bison: automaton_test compares the parser's
   tables with the automaton that bison derives from this file. Only the tables are compared,
   so there are no actions and no code.

   Bison numbers the moves of a state in the order of their symbols' numbers, and gives a token
   its number at its first mention. The tokens are declared here in the order that gives the
   parser's state numbers, and gives the named ones the codes of parser.tab.h: 258 upwards, in
   this order. */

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
