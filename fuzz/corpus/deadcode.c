/* The first line names the file, and the code that follows comes after break, continue and return. */
src/deadcode.c
int d(int x) {
    while (x) { break; x++; }
    if (x) { return 1; dead(); } else { continue; more(); }
    { return; }
    return 0;
    x = 2;
    ;
    int late = 0;
}
