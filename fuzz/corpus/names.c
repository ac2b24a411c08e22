dir/[2JÿşÃ©Ã.c
int Ã©Ã©(int n) { if (n) return Ã©Ã©(n - 1); return 0; }
void g(char *b) { while (1) { gets(b); } }
