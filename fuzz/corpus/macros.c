/* A file-name line, then a loop macro, a function inside #ifdef, and a switch. */
src/macros.c
#include <stdio.h>
#define LOOP(n) for (int i = 0; i < (n); i++)
#ifdef FEATURE
int hidden(void) { return 0; }
#endif
int m(int n) { LOOP(n) { puts("x"); } switch (n) { case 1: return 1; default: break; } return (int)sizeof(n) ? n : 0; }
