/* Links pool entries 0..n-1 into a list in order. Each append walks from the head to the end, so n
   appends take quadratic steps. */
struct node {
    struct node *next;
    int v;
};
struct node *build(struct node *pool, int n) {
    struct node *head = 0;
    for (int i = 0; i < n; i++) {
        struct node *e = &pool[i];
        e->next = 0;
        if (!head) {
            head = e;
            continue;
        }
        struct node *t = head;
        while (t->next) t = t->next;
        t->next = e;
    }
    return head;
}
