// Server-sent event framing: frames end at two line feeds; only "data:" lines matter.
//
// Text of a frame that spans chunks is kept as an unflattened concatenation and only the new chunk
// is searched, so a long frame arriving in many chunks costs time linear in its length.

export class FrameSplitter {
  private carry = "";
  private carryEndsWithLineFeed = false;

  /**
   * Adds decoded text and hands over every frame it completes, in order. With `onData`, a frame
   * that is a single "data:" line (as the engine sends them) goes there as its data instead, cut
   * straight from `text` without first cutting out the frame.
   */
  push(text: string, onFrame: (frame: string) => void, onData?: (data: string) => void): void {
    if (!text) return;
    let position = 0;
    if (this.carryEndsWithLineFeed && text.charCodeAt(0) === 10) {
      const frame = this.carry.slice(0, -1);
      this.carry = "";
      position = 1;
      onFrame(frame);
    }
    for (;;) {
      if (onData && !this.carry) {
        const lineFeed = text.indexOf("\n", position);
        if (lineFeed < 0) break;
        if (text.charCodeAt(lineFeed + 1) === 10 && text.startsWith("data:", position)) {
          const data = text.slice(position + 5, lineFeed);
          position = lineFeed + 2;
          onData(data);
          continue;
        }
      }
      const separator = text.indexOf("\n\n", position);
      if (separator < 0) break;
      const frame = this.carry
        ? this.carry + text.slice(position, separator)
        : text.slice(position, separator);
      this.carry = "";
      position = separator + 2;
      onFrame(frame);
    }
    if (position < text.length) {
      this.carry += position === 0 ? text : text.slice(position);
      this.carryEndsWithLineFeed = text.charCodeAt(text.length - 1) === 10;
    } else {
      this.carryEndsWithLineFeed = false;
    }
  }
}

/** The JSON text of a frame: its "data:" lines joined by line feeds and trimmed; null when none. */
export function framePayload(frame: string): string | null {
  if (frame.indexOf("\n") < 0) {
    // The engine's frames are a single data line; skip the split for them.
    if (!frame.startsWith("data:")) return null;
    return frame.slice(5).trim() || null;
  }
  const data: string[] = [];
  for (const line of frame.split("\n")) {
    if (line.startsWith("data:")) data.push(line.slice(5).trimStart());
  }
  if (data.length === 0) return null;
  return data.join("\n").trim() || null;
}

/** Parsed event of a frame, or undefined for frames without data or with broken JSON. */
export function frameEvent(frame: string): unknown {
  if (frame.startsWith("data:") && frame.indexOf("\n") < 0) return dataEvent(frame.slice(5));
  const payload = framePayload(frame);
  if (payload === null) return undefined;
  try {
    return JSON.parse(payload);
  } catch {
    return undefined;
  }
}

/** Parsed event of a single "data:" line's text (after the colon). */
export function dataEvent(data: string): unknown {
  // JSON.parse skips the blanks around the payload itself.
  try {
    return JSON.parse(data);
  } catch {
    // Blanks JSON does not know, or nothing at all.
    const payload = data.trim();
    if (!payload) return undefined;
    try {
      return JSON.parse(payload);
    } catch {
      return undefined;
    }
  }
}
