// In the stand-in libblas.so.3 and liblapack.so.3 of the reference test
// programs: a run may name a kernel table to install in place of the
// selected one, TESMIRA_TEST_TABLE=<TARGET>, for a table that the machine
// running the tests does not select. Once the library's own start-up has run (it is loaded
// first), kolvane points at kolvane_<TARGET>, whose set-up slot has run. A
// name that is not a table of the library stops the program.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/target_table.h"

namespace {

__attribute__((constructor)) void install_named_table() {
  const char* name = std::getenv("TESMIRA_TEST_TABLE");
  if (name == nullptr || *name == '\0') return;
  const std::string symbol = std::string("kolvane_") + name;
  auto* table = static_cast<tesmira::target_table*>(dlsym(RTLD_DEFAULT, symbol.c_str()));
  if (table == nullptr) {
    std::fprintf(stderr, "TESMIRA_TEST_TABLE=%s: the library has no table %s\n", name,
                 symbol.c_str());
    std::exit(2);
  }
  table->init_parameter();
  kolvane = table;
  std::fprintf(stderr, "TESMIRA_TEST_TABLE: %s installed\n", symbol.c_str());
}

}  // namespace
