// The empty program a layer's library is linked into whole, with only the layers below it, so
// that a call upward is left unresolved and fails the build.
int main() { return 0; }
