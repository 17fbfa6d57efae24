/* Stand-in libblas.so.3 for the reference test programs: it defines nothing
   and only brings in libtesmira, then the renamed reference library. */
void tesmira_refprog_shim(void) {}
