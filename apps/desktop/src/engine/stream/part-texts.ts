// Texts of the parts of one turn, joined in first-seen order.
//
// Deltas come far more often than anybody reads the whole text (a view reads it once per batch of
// events), so a delta to the last part is only kept as a piece. Reading joins the pending pieces
// flat and adds them to the whole text by one concatenation, which engines keep as a rope without
// copying: the long-lived text holds a few large strings instead of a string per delta, and a long
// reply costs time linear in its length. Only a change to an earlier part rebuilds the prefix of
// the parts before the last, with one concatenation per part.
//
// Reading any character of such a rope copies the whole of it into one flat string, so a reader
// that looks at the text every frame would copy the whole reply every frame. The text is also
// kept as its pieces: a reader that saw some of them reads only the ones after them.

/**
 * A text as the pieces it was joined from. While the text only grows, `list` is the same array,
 * with more pieces after the first `count`; a text rebuilt any other way comes with a new array.
 */
export interface TextPieces {
  readonly list: readonly string[];
  readonly count: number;
}

export class PartTexts {
  private readonly order: string[] = [];
  /** Each part's text; for the last part without its pending pieces. */
  private readonly texts = new Map<string, string>();
  /** All parts but the last, joined. */
  private prefix = "";
  /** The prefix and the last part's settled text. */
  private base = "";
  /** Deltas of the last part not yet joined. */
  private readonly pending: string[] = [];
  private lastId: string | undefined;
  /** `base` as the pieces it was joined from. */
  private baseList: string[] = [];

  has(id: string): boolean {
    return this.texts.has(id);
  }

  /** All parts joined in first-seen order. */
  get text(): string {
    this.settle();
    return this.base;
  }

  /** All parts joined, as pieces. */
  get pieces(): TextPieces {
    this.settle();
    return { list: this.baseList, count: this.baseList.length };
  }

  /** A snapshot: the part's text becomes `text`. */
  set(id: string, text: string): void {
    this.update(id, text);
  }

  /** A delta: `delta` is appended to the part. */
  append(id: string, delta: string): void {
    if (id === this.lastId) {
      this.pending.push(delta);
      return;
    }
    const previous = this.texts.get(id);
    this.update(id, previous === undefined ? delta : previous + delta);
  }

  /** Moves the pending pieces, joined flat, into the last part's text. */
  private settle(): void {
    if (this.pending.length === 0) return;
    const flat = this.pending.length === 1 ? this.pending[0] : this.pending.join("");
    const last = this.lastId as string;
    this.texts.set(last, (this.texts.get(last) as string) + flat);
    this.base += flat;
    this.baseList.push(flat);
    this.pending.length = 0;
  }

  private update(id: string, text: string): void {
    this.settle();
    const isNew = !this.texts.has(id);
    this.texts.set(id, text);
    if (isNew) {
      this.prefix = this.base;
      this.order.push(id);
      this.lastId = id;
    } else if (this.lastId !== id) {
      this.prefix = "";
      for (let i = 0; i < this.order.length - 1; i++) this.prefix += this.texts.get(this.order[i]) as string;
    }
    this.base = this.prefix + (this.texts.get(this.lastId as string) as string);
    this.baseList = [this.base];
  }
}
