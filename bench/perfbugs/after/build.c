/* Links pool entries 0..n-1 into a list in order, and a tail pointer makes each append constant
   time. */
struct node {
    struct node *next;
    int v;
};
struct node *build(struct node *pool, int n) {
    struct node *head = 0, *tail = 0;
    for (int i = 0; i < n; i++) {
        struct node *e = &pool[i];
        e->next = 0;
        if (!head)
            head = e;
        else
            tail->next = e;
        tail = e;
    }
    return head;
}
