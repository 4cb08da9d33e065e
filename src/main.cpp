// The program's entry.

#include <new>

#include "output.h"
#include "parser.tab.h"

int main() {
  // Out of memory anywhere (a huge literal, name or table) ends the run as a parse too deep
  // for its stack does.
  std::set_new_handler([] { yyerror("memory exhausted"); });
  yyparse();
  izlaz.posaljiTiho();
  return 0;
}
