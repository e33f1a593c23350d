// fwdsched: the projection report program.
int main() { return 0; }
