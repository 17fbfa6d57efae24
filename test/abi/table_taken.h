// Whether the library runs a kernel table on this processor, as a program
// linked to it can ask: the library's own selection, forced to the table's
// name, takes that table itself where it runs it, and one down the table's
// fallback chain (with a notice) where the processor lacks the table's
// instructions. The selection and TESMIRA_CORETYPE are put back after.
#pragma once
#include <cstdlib>
#include <string>

#include "runtime/dynamic.h"

namespace tesmira_test {

// The table the library takes with TESMIRA_CORETYPE=<coretype> here.
inline const tesmira::target_table* table_taken(const char* coretype) {
  const char* old = std::getenv("TESMIRA_CORETYPE");
  const bool had = old != nullptr;
  const std::string saved = had ? old : "";
  kolvane_dynamic_quit();
  setenv("TESMIRA_CORETYPE", coretype, 1);
  kolvane_dynamic_init();
  const tesmira::target_table* taken = kolvane;
  kolvane_dynamic_quit();
  if (had) setenv("TESMIRA_CORETYPE", saved.c_str(), 1);
  else unsetenv("TESMIRA_CORETYPE");
  kolvane_dynamic_init();
  return taken;
}

inline bool library_runs(const char* coretype, const tesmira::target_table& t) {
  return table_taken(coretype) == &t;
}

// The tables by target id.
inline const tesmira::target_table* instance_of(int t) {
  static const tesmira::target_table* const instances[] = {
#define TT_INSTANCE(t) &kolvane_##t,
      TESMIRA_FILLED_TARGETS(TT_INSTANCE)
#undef TT_INSTANCE
  };
  return t >= 0 && t < tesmira::filled_target_count ? instances[t] : nullptr;
}

// Whether `taken` is a table down the fallback chain of target `t`.
inline bool down_the_chain(int t, const tesmira::target_table* taken) {
  const tesmira::fallback_chain& chain = tesmira::targets::records[t].fallback;
  for (int i = 0; i < chain.count; ++i)
    if (instance_of(chain.targets[i]) == taken) return true;
  return false;
}

}  // namespace tesmira_test
