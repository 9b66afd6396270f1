// A 64-bit DLL that loads but is no Firebird client: it exports nothing the programs look for.
extern "C" __declspec(dllexport) int corvane_not_a_client() {
    return 42;
}
