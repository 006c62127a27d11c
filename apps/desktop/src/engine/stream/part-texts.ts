// Texts of the parts of one turn, joined in first-seen order.
//
// Every delta must hand the caller the whole text so far. Joining all parts per delta would copy
// the whole text each time (quadratic over a long reply). Instead texts grow by concatenation,
// which engines keep as a rope without copying: a delta extends its part, and the whole text is
// the (unchanged) text of the earlier parts plus the last part. Only a change to an earlier part
// rebuilds that prefix, with one concatenation per part.

export class PartTexts {
  private readonly order: string[] = [];
  private readonly texts = new Map<string, string>();
  /** All parts but the last, joined. */
  private prefix = "";
  private joined = "";

  has(id: string): boolean {
    return this.texts.has(id);
  }

  get text(): string {
    return this.joined;
  }

  /** A snapshot: the part's text becomes `text`. */
  set(id: string, text: string): string {
    return this.update(id, text);
  }

  /** A delta: `delta` is appended to the part. */
  append(id: string, delta: string): string {
    const previous = this.texts.get(id);
    return this.update(id, previous === undefined ? delta : previous + delta);
  }

  private update(id: string, text: string): string {
    const isNew = !this.texts.has(id);
    this.texts.set(id, text);
    if (isNew) {
      this.prefix = this.joined;
      this.order.push(id);
    } else if (this.order[this.order.length - 1] !== id) {
      this.prefix = "";
      for (let i = 0; i < this.order.length - 1; i++) this.prefix += this.texts.get(this.order[i]) as string;
    }
    this.joined = this.prefix + (this.texts.get(this.order[this.order.length - 1]) as string);
    return this.joined;
  }
}
