// Texts of the parts of one turn, joined in first-seen order.
//
// Every delta must hand the caller the whole text so far. Joining all parts per delta would copy
// the whole text each time (quadratic over a long reply); instead the joined text is extended by
// string concatenation, which engines keep as a rope, and rebuilt from the parts (a handful of
// concatenations, no copying) only when a part other than the last one changes.

export class PartTexts {
  private readonly order: string[] = [];
  private readonly texts = new Map<string, string>();
  private joined = "";

  has(id: string): boolean {
    return this.texts.has(id);
  }

  get text(): string {
    return this.joined;
  }

  /** A snapshot: the part's text becomes `text`. */
  set(id: string, text: string): string {
    if (!this.texts.has(id)) {
      this.order.push(id);
      this.texts.set(id, text);
      this.joined += text;
    } else {
      this.texts.set(id, text);
      this.rebuild();
    }
    return this.joined;
  }

  /** A delta: `delta` is appended to the part. */
  append(id: string, delta: string): string {
    const previous = this.texts.get(id);
    if (previous === undefined) {
      this.order.push(id);
      this.texts.set(id, delta);
      this.joined += delta;
    } else {
      this.texts.set(id, previous + delta);
      if (this.order[this.order.length - 1] === id) this.joined += delta;
      else this.rebuild();
    }
    return this.joined;
  }

  private rebuild(): void {
    let joined = "";
    for (const id of this.order) joined += this.texts.get(id) as string;
    this.joined = joined;
  }
}
