// Links one layer's library whole with only the layers below it: a call that runs upward fails to link.
int main() { return 0; }
