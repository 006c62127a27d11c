// Text with the words searched for marked; always text, never markup.
import type { Piece } from "../../workbench/history/search";

export function Marked({ pieces, current }: { pieces: Piece[]; current?: number }) {
  return (
    <>
      {pieces.map((piece, i) =>
        piece.hit ? (
          <mark key={i} class={piece.index === current ? "found current" : "found"}>
            {piece.text}
          </mark>
        ) : (
          piece.text
        ),
      )}
    </>
  );
}
