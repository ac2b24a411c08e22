/* Insertion sort from in into out: each new element shifts the larger ones right, giving ascending
   order. */
void sorted(int *out, const int *in, int n) {
    int m = 0;
    for (int i = 0; i < n; i++) {
        int j = m;
        while (j > 0 && out[j - 1] > in[i]) {
            out[j] = out[j - 1];
            j--;
        }
        out[j] = in[i];
        m++;
    }
}
