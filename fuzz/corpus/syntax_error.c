src/syntax_error.c
int ok(void) { return 1; }
int broken(int x { for (;; ) { if ( } return
struct { int a; } b = { .a = 1 };
int after(void) { return ok(); }
