// Texts of the parts of one turn, joined in first-seen order.
//
// Every delta must hand the caller the whole text so far. Joining all parts per delta would copy
// the whole text each time (quadratic over a long reply). Instead texts grow by concatenation,
// which engines keep as a rope without copying: a delta extends the whole text of the earlier
// parts plus the last part. Only a change to an earlier part rebuilds that prefix, with one
// concatenation per part.
//
// Deltas of the last part are also kept as pieces and joined into one flat string every
// SETTLE_PIECES deltas: the long-lived text then holds a few large strings instead of a rope node
// and a small string per delta, which the garbage collector would copy and trace one by one.

const SETTLE_PIECES = 64;

export class PartTexts {
  private readonly order: string[] = [];
  /** Each part's text; for the last part without its pending pieces. */
  private readonly texts = new Map<string, string>();
  /** All parts but the last, joined. */
  private prefix = "";
  /** The prefix and the last part's settled text. */
  private base = "";
  /** Deltas of the last part since it was last settled, and the same joined as a rope. */
  private readonly pending: string[] = [];
  private tail = "";

  has(id: string): boolean {
    return this.texts.has(id);
  }

  get text(): string {
    return this.base + this.tail;
  }

  /** A snapshot: the part's text becomes `text`. */
  set(id: string, text: string): string {
    return this.update(id, text);
  }

  /** A delta: `delta` is appended to the part. */
  append(id: string, delta: string): string {
    if (id !== this.order[this.order.length - 1]) {
      const previous = this.texts.get(id);
      return this.update(id, previous === undefined ? delta : previous + delta);
    }
    this.pending.push(delta);
    this.tail += delta;
    if (this.pending.length === SETTLE_PIECES) this.settle();
    return this.base + this.tail;
  }

  /** Moves the pending pieces, joined flat, into the last part's text. */
  private settle(): void {
    if (this.pending.length === 0) return;
    const flat = this.pending.join("");
    const last = this.order[this.order.length - 1];
    this.texts.set(last, (this.texts.get(last) as string) + flat);
    this.base += flat;
    this.pending.length = 0;
    this.tail = "";
  }

  private update(id: string, text: string): string {
    this.settle();
    const isNew = !this.texts.has(id);
    this.texts.set(id, text);
    if (isNew) {
      this.prefix = this.base;
      this.order.push(id);
    } else if (this.order[this.order.length - 1] !== id) {
      this.prefix = "";
      for (let i = 0; i < this.order.length - 1; i++) this.prefix += this.texts.get(this.order[i]) as string;
    }
    this.base = this.prefix + (this.texts.get(this.order[this.order.length - 1]) as string);
    return this.base;
  }
}
