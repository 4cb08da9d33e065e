// The program's entry, whichever form of the parser it is built with.

#include <new>

#include "akcije.h"
#include "output.h"
#include "parser.tab.h"

int main() {
  // Out of memory anywhere (a huge literal, name or table) ends the run like a too-deep parse.
  std::set_new_handler([] { nemaMemorije(); });
  yyparse();
  izlaz.posaljiTiho();
  return 0;
}
