// A streaming reply cut into units that are parsed once and then kept: each cut depends only on
// the text before it (and the first character after it), so while the reply grows only the tail
// after the last cut is parsed again. Cuts are taken where a separate parse reads the same:
// - after a blank line outside a fence, before a line that starts in the first column (so it
//   cannot continue a list item or an indented block);
// - inside a very long line of prose, at a blank followed by a letter, where the code spans and
//   strong marks so far are closed; the rest is drawn as a continuation of the same paragraph.
// Unsure cases are left uncut: a longer tail costs time, never a wrong reading.
//
// Only the text from shortly before the first line not yet read is kept: given the pieces a
// streaming text grows from, only the new pieces are read, and the whole text is never touched.

import type { TextPieces } from "../../engine/stream/part-texts";

/** A line of prose at least this long is cut, as plain text cuts its own long pieces. */
export const LONG_LINE = 8192;
/** Characters compared at each end of what was read, to tell a grown text from a replaced one. */
const CHECKED = 256;
/** Read text kept before the first unread line beyond what the check needs, dropped in one go. */
const SPARE = 1 << 16;

export interface Unit<T> {
  text: string;
  /** Starts inside a line cut for length: continues the previous unit's paragraph. */
  continued: boolean;
  value: T;
}

interface Fence {
  char: string;
  length: number;
}

const FENCE = /^ *(`{3,}|~{3,})(.*)$/;
const LETTER = /\p{L}|\p{N}/u;

export class ReplyUnits<T> {
  private units: Unit<T>[] = [];
  /** The text from `origin` on: indices below are into the whole text. */
  private text = "";
  private origin = 0;
  /** The whole text's first characters, for the check. */
  private head = "";
  /** The pieces read so far, while the text grows from pieces. */
  private list: readonly string[] | null = null;
  private count = 0;
  /** Where the tail starts. */
  private offset = 0;
  /** Whether the tail starts inside a line. */
  private tailContinued = false;
  /** Start of the first line not yet read whole, and what is known up to it. */
  private pos = 0;
  private fence: Fence | null = null;
  private blankBefore = false;
  /** How far the current line was searched for a length cut, with the marks counted on the way. */
  private probe = 0;
  private ticks = 0;
  private stars = 0;
  /** Whether the line being read was cut for length: prose, so neither blank nor a fence. */
  private lineCut = false;

  constructor(private readonly make: (text: string) => T) {}

  /**
   * The kept units for `text` (the same objects as before for a text that only grew) and its
   * tail. With `pieces`, the pieces of `text`, only those not seen before are read.
   */
  update(
    text: string,
    pieces?: TextPieces,
  ): { units: readonly Unit<T>[]; tail: string; tailContinued: boolean } {
    if (pieces && pieces.list === this.list && pieces.count >= this.count) {
      this.text += pieces.list.slice(this.count, pieces.count).join("");
    } else {
      if (!this.grewFrom(text)) this.reset();
      this.text = text;
      this.origin = 0;
    }
    this.list = pieces?.list ?? null;
    this.count = pieces?.count ?? 0;
    if (this.origin === 0) this.head = this.text.slice(0, CHECKED);
    this.scan();
    this.forgetRead();
    return {
      units: this.units,
      tail: this.text.slice(this.offset - this.origin),
      tailContinued: this.tailContinued,
    };
  }

  /**
   * Whether `text` is the text read so far with more after it. A streaming reply only grows, and
   * a reply replaced at its end differs at its start or where the reading stopped, which is what
   * is compared: comparing it all on every change would cost as much as reading it again.
   */
  private grewFrom(text: string): boolean {
    const read = Math.max(this.pos, this.probe);
    const edge = Math.max(0, read - CHECKED);
    return (
      text.length >= read &&
      text.startsWith(this.head.slice(0, Math.min(CHECKED, read))) &&
      text.startsWith(this.text.slice(edge - this.origin, read - this.origin), edge)
    );
  }

  /**
   * Drops what lies well before the tail and the first unread line: it is never read again. Of a
   * line cut for length, only what follows the last cut is still needed.
   */
  private forgetRead(): void {
    const keep = (this.lineCut ? this.offset : Math.min(this.pos, this.offset)) - CHECKED;
    if (keep - this.origin < SPARE) return;
    this.text = this.text.slice(keep - this.origin);
    this.origin = keep;
  }

  private reset(): void {
    this.units = [];
    this.head = "";
    this.offset = this.pos = this.probe = this.ticks = this.stars = 0;
    this.tailContinued = this.blankBefore = this.lineCut = false;
    this.fence = null;
  }

  private cut(at: number, continued: boolean): void {
    const text = this.text.slice(this.offset - this.origin, at - this.origin);
    this.units.push({ text, continued: this.tailContinued, value: this.make(text) });
    this.offset = at;
    this.tailContinued = continued;
  }

  private scan(): void {
    const text = this.text;
    const origin = this.origin;
    const length = origin + text.length;
    for (;;) {
      const start = this.pos;
      if (start >= length) return;
      if (
        this.blankBefore &&
        this.fence === null &&
        start > this.offset &&
        !/\s/.test(text[start - origin])
      ) {
        this.cut(start, false);
      }
      this.blankBefore = false;
      // The part of the line already searched holds no line break.
      const found = text.indexOf("\n", Math.max(start, this.probe) - origin);
      const newline = found < 0 ? -1 : found + origin;
      const end = newline < 0 ? length : newline;
      if (this.fence === null) this.probeLine(start, end, newline >= 0);
      if (newline < 0) return;
      if (this.lineCut) this.blankBefore = false;
      else this.readLine(text.slice(start - origin, end - origin));
      this.lineCut = false;
      this.pos = this.probe = newline + 1;
      this.ticks = this.stars = 0;
    }
  }

  private readLine(line: string): void {
    const match = FENCE.exec(line);
    if (this.fence) {
      const f = this.fence;
      if (match && match[1][0] === f.char && match[1].length >= f.length && match[2].trim() === "") {
        this.fence = null;
      }
    } else if (match && !(match[1][0] === "`" && match[2].includes("`"))) {
      this.fence = { char: match[1][0], length: match[1].length };
    } else {
      this.blankBefore = line.trim() === "";
    }
  }

  /** Looks for length cuts in the line [start, end); an unfinished line keeps its last character. */
  private probeLine(start: number, end: number, whole: boolean): void {
    const text = this.text;
    const origin = this.origin;
    // A line searched before passed these checks; its start may be gone since.
    if (this.probe <= start) {
      const first = text[start - origin];
      if (first === " " || first === "\t" || first === "|" || first === ">") return;
    }
    const stop = whole ? end : end - 1;
    let i = Math.max(this.probe, start);
    for (; i < stop; i++) {
      const c = text[i - origin];
      if (c === "`") this.ticks++;
      else if (c === "*" && text[i + 1 - origin] === "*") {
        this.stars++;
        i++;
      } else if (
        c === " " &&
        i + 1 - this.offset >= LONG_LINE &&
        this.ticks % 2 === 0 &&
        this.stars % 2 === 0 &&
        LETTER.test(text[i + 1 - origin] ?? "") &&
        // A fence's opening line is read whole, however long.
        (this.lineCut || !FENCE.test(text.slice(start - origin, start - origin + 8)))
      ) {
        this.cut(i + 1, true);
        this.lineCut = true;
        this.ticks = this.stars = 0;
      }
    }
    this.probe = i;
  }
}
