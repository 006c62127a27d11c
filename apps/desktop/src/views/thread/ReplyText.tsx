// A reply's text as paragraphs and code blocks. Long text is drawn in stable pieces so that
// while it streams only the last piece changes on screen. Always text, never markup.
import { replyBlocks, stableChunks } from "./reply-blocks";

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

export function ReplyText({ text, caret }: { text: string; caret: boolean }) {
  const blocks = replyBlocks(text);
  return (
    <div class="reply-text">
      {blocks.map((block, i) =>
        block.kind === "code" ? (
          <pre key={i} class="code-block">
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
