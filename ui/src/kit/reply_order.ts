/**
 * Numbers overlapping requests of one kind so that a reply is applied only
 * when it is newer than every reply applied so far: a slow older answer never
 * overwrites a newer one.
 *
 *   const n = order.next();
 *   const reply = await request();
 *   if (order.take(n)) apply(reply);
 */
export class ReplyOrder {
  private issued = 0;
  private applied = 0;

  next(): number {
    return ++this.issued;
  }

  /** Whether reply `n` is newer than all applied so far; if so it counts as applied. */
  take(n: number): boolean {
    if (n <= this.applied) return false;
    this.applied = n;
    return true;
  }

  /** Every reply still in flight will be dropped. */
  drop_pending(): void {
    this.applied = this.issued;
  }
}
