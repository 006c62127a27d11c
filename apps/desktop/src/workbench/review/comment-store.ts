// The review comments of every workspace, kept in the settings store: they outlive the review
// panel, which is made afresh each time it opens, and a restart.
import type { Settings } from "../settings/settings";
import { computed, signal, type ReadonlySignal } from "../signals";
import type { QuotedLine, ReviewComment } from "./comments";

export const COMMENTS_KEY = "corvane.reviewComments";

const isNumberOrNull = (v: unknown) => v === null || (typeof v === "number" && Number.isInteger(v));

function readLine(v: unknown): QuotedLine | null {
  if (typeof v !== "object" || v === null) return null;
  const l = v as Record<string, unknown>;
  if (l.kind !== "add" && l.kind !== "del" && l.kind !== "same") return null;
  if (!isNumberOrNull(l.oldNo) || !isNumberOrNull(l.newNo) || typeof l.text !== "string") return null;
  return { kind: l.kind, oldNo: l.oldNo as number | null, newNo: l.newNo as number | null, text: l.text };
}

function readComment(v: unknown): ReviewComment | null {
  if (typeof v !== "object" || v === null) return null;
  const c = v as Record<string, unknown>;
  if (typeof c.id !== "string" || typeof c.workspace !== "string" || typeof c.file !== "string") return null;
  if (typeof c.body !== "string" || !Array.isArray(c.lines)) return null;
  const lines = c.lines.map(readLine);
  if (lines.length === 0 || lines.some((l) => l === null)) return null;
  return {
    id: c.id,
    workspace: c.workspace,
    file: c.file,
    lines: lines as QuotedLine[],
    body: c.body,
    sent: c.sent === true,
  };
}

/** The stored comments; anything unreadable is dropped, one comment at a time. */
export function readComments(text: string): ReviewComment[] {
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return [];
    return parsed.map(readComment).filter((c): c is ReviewComment => c !== null);
  } catch {
    return [];
  }
}

export class CommentStore {
  readonly all = signal<readonly ReviewComment[]>([]);

  constructor(
    private readonly settings: Settings,
    private readonly newId: () => string,
  ) {
    this.all.value = readComments(settings.read(COMMENTS_KEY));
  }

  of(workspace: ReadonlySignal<string>): ReadonlySignal<readonly ReviewComment[]> {
    return computed(() => this.all.value.filter((c) => c.workspace === workspace.value));
  }

  private save(next: readonly ReviewComment[]): void {
    this.all.value = next;
    this.settings.write(COMMENTS_KEY, next.length === 0 ? "" : JSON.stringify(next));
  }

  add(comment: Omit<ReviewComment, "id" | "sent">): ReviewComment {
    const made = { ...comment, id: this.newId(), sent: false };
    this.save([...this.all.peek(), made]);
    return made;
  }

  remove(id: string): void {
    this.save(this.all.peek().filter((c) => c.id !== id));
  }

  markSent(ids: ReadonlySet<string>): void {
    this.save(this.all.peek().map((c) => (ids.has(c.id) ? { ...c, sent: true } : c)));
  }
}
