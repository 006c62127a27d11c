import { File, Folder, X } from "lucide-preact";

import { MENTION_NOTES, mentionToken, type Mention } from "../../workbench/finder/mentions";

export function MentionChips({ mentions, onRemove }: { mentions: Mention[]; onRemove(m: Mention): void }) {
  if (mentions.length === 0) return null;
  return (
    <ul class="mention-chips" aria-label="已添加的上下文">
      {mentions.map((m) => (
        <li key={mentionToken(m)} class="mention-chip" data-testid="mention-chip" title={mentionToken(m)}>
          {m.folder ? <Folder size={12} aria-hidden="true" /> : <File size={12} aria-hidden="true" />}
          <span class="mention-chip-path">{m.path + (m.folder ? "/" : "")}</span>
          {m.note ? (
            <span class="mention-chip-note" data-testid="mention-note">
              {MENTION_NOTES[m.note]}
            </span>
          ) : null}
          <button
            type="button"
            class="mention-chip-remove"
            aria-label={"移除 " + m.path}
            // Keeps focus in the composer.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => onRemove(m)}
          >
            <X size={11} />
          </button>
        </li>
      ))}
    </ul>
  );
}
