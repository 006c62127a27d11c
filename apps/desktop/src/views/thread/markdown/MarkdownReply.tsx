// A reply drawn from its Markdown. The units before the tail were parsed once and are not drawn
// again while the reply streams; only the tail is read anew on every change.
import { Component } from "preact";
import { useRef } from "preact/hooks";

import type { TextPieces } from "../../../workbench/turns/live-reply";
import { type MdNode, parseMarkdown } from "../../../workbench/markdown/parse";
import { ReplyUnits, type Unit } from "../../../workbench/markdown/units";
import { renderMarkdown } from "./blocks";

/** A unit longer than this is skipped by layout while out of view, as plain text pieces are. */
const LONG_UNIT = 2048;

function unitClass(text: string, continued: boolean): string {
  return "md-unit" + (continued ? " is-continued" : "") + (text.length > LONG_UNIT ? " is-long" : "");
}

/** A kept unit: drawn once, then left alone while the same unit comes back. */
class KeptUnit extends Component<{ unit: Unit<MdNode[]> }> {
  shouldComponentUpdate(next: { unit: Unit<MdNode[]> }): boolean {
    return next.unit !== this.props.unit;
  }
  render() {
    const { unit } = this.props;
    return <div class={unitClass(unit.text, unit.continued)}>{renderMarkdown(unit.value)}</div>;
  }
}

export default function MarkdownReply({
  text,
  pieces,
  caret,
}: {
  text: string;
  pieces?: TextPieces;
  caret: boolean;
}) {
  const units = useRef<ReplyUnits<MdNode[]> | null>(null);
  units.current ??= new ReplyUnits(parseMarkdown);
  const split = units.current.update(text, pieces);
  return (
    <div class="reply-text markdown" data-testid="markdown-reply">
      {split.units.map((unit, i) => (
        <KeptUnit key={i} unit={unit} />
      ))}
      {split.tail || caret ? (
        <div class={unitClass(split.tail, split.tailContinued)}>
          {renderMarkdown(parseMarkdown(split.tail), caret)}
        </div>
      ) : null}
    </div>
  );
}
