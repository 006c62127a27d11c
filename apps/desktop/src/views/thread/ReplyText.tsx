// A reply's text: formatted from its Markdown, or (the plain setting, and while words found by a
// search are marked) as paragraphs and code blocks. Long plain text is drawn in stable pieces so
// that while it streams only the last piece changes on screen. Always text, never markup.
import type { TextPieces } from "../../workbench/turns/live-reply";
import { findRanges, markPieces } from "../../workbench/history/search";
import { useApp } from "../app-context";
import { Marked } from "../history/Marked";
import { lazyView } from "../lazy-view";
import { replyBlocks, stableChunks } from "./reply-blocks";

// The parser comes with the first reply, not with the first screen; until it is in (a moment,
// once), the reply shows as plain text.
const MarkdownText = lazyView(
  () => import("./markdown/MarkdownReply").then((module) => module.default),
  PlainText,
);

/** Words to mark in a finished text, and which occurrence in it is the current one. */
export interface TextMarks {
  query: string;
  current: number;
}

function Pieces({ text }: { text: string }) {
  const chunks = stableChunks(text);
  if (chunks.length === 1) return <>{text}</>;
  return (
    <>
      {chunks.map((chunk, i) => (
        <div key={i} class="text-piece">
          {chunk}
        </div>
      ))}
    </>
  );
}

export function ReplyText({
  text,
  pieces,
  caret,
  marks,
}: {
  text: string;
  /** The pieces a streaming `text` grows from. */
  pieces?: TextPieces;
  caret: boolean;
  marks?: TextMarks | null;
}) {
  const format = useApp().wb.state.views.replyFormat.value;
  if (marks) return <MarkedReply blocks={replyBlocks(text)} marks={marks} />;
  if (format === "markdown") return <MarkdownText text={text} pieces={pieces} caret={caret} />;
  return <PlainText text={text} caret={caret} />;
}

function PlainText({ text, caret }: { text: string; pieces?: TextPieces; caret: boolean }) {
  const blocks = replyBlocks(text);
  return (
    <div class="reply-text">
      {blocks.map((block, i) =>
        block.kind === "code" ? (
          <pre key={i} class="code-block" tabIndex={0}>
            <Pieces text={block.text} />
          </pre>
        ) : (
          <p key={i} class="reply-paragraph">
            <Pieces text={block.text} />
            {caret && i === blocks.length - 1 ? <span class="caret" aria-hidden="true" /> : null}
          </p>
        ),
      )}
      {caret && (blocks.length === 0 || blocks[blocks.length - 1].kind === "code") ? (
        <span class="caret" aria-hidden="true" />
      ) : null}
    </div>
  );
}

/** A finished reply with found words marked, numbered across its blocks. */
function MarkedReply({ blocks, marks }: { blocks: ReturnType<typeof replyBlocks>; marks: TextMarks }) {
  let first = 0;
  return (
    <div class="reply-text">
      {blocks.map((block, i) => {
        const pieces = markPieces(block.text, marks.query, first);
        first += findRanges(block.text, marks.query).length;
        const content = <Marked pieces={pieces} current={marks.current} />;
        return block.kind === "code" ? (
          <pre key={i} class="code-block" tabIndex={0}>
            {content}
          </pre>
        ) : (
          <p key={i} class="reply-paragraph">
            {content}
          </p>
        );
      })}
    </div>
  );
}
