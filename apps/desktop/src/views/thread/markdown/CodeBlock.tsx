// A code block of a reply: a head with the language and "复制", then the code, coloured once its
// grammar is in (a block still being written stays plain until it is done). Diffs colour their
// added and removed lines as the review panel does.
import type { ElementContent, Root } from "hast";
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";

import { diffLineKind, grammarName, highlight } from "../../../workbench/markdown/highlight";
import { CopyButton } from "../../context/CopyButton";

/** Longer code is drawn plain: colouring it would hold up the page for little gain. */
const HIGHLIGHT_LIMIT = 100_000;

function spans(nodes: ElementContent[]): ComponentChildren[] {
  return nodes.map((node, i) => {
    if (node.type === "text") return node.value;
    if (node.type !== "element") return null;
    const names = node.properties.className;
    return (
      <span key={i} class={Array.isArray(names) ? names.join(" ") : undefined}>
        {spans(node.children)}
      </span>
    );
  });
}

function DiffLines({ code }: { code: string }) {
  return (
    <>
      {code.split("\n").map((line, i) => (
        <span key={i} class={"md-diff-line is-" + diffLineKind(line)}>
          {line}
        </span>
      ))}
    </>
  );
}

export function CodeBlock({ language, code, caret }: { language: string; code: string; caret: boolean }) {
  const [colored, setColored] = useState<{ code: string; tree: Root } | null>(null);
  const grammar = grammarName(language);
  const colorable = !caret && grammar !== null && grammar !== "diff" && code.length <= HIGHLIGHT_LIMIT;
  useEffect(() => {
    if (!colorable) return;
    let shown = true;
    void highlight(code, language).then((tree) => shown && tree && setColored({ code, tree }));
    return () => {
      shown = false;
    };
  }, [code, language, colorable]);
  const tree = colored?.code === code ? colored.tree : null;
  return (
    <div class={grammar === "diff" ? "md-code-block is-diff" : "md-code-block"} data-testid="code-block">
      <div class="md-code-head">
        <span class="md-code-lang">{language.trim() || "代码"}</span>
        <CopyButton text={code} class="md-copy" />
      </div>
      {/* focusable so that a block wider than the reply can be scrolled from the keyboard */}
      <pre class="code-block" tabIndex={0}>
        <code>
          {grammar === "diff" ? (
            <DiffLines code={code} />
          ) : tree ? (
            spans(tree.children as ElementContent[])
          ) : (
            code
          )}
          {caret ? <span class="caret" aria-hidden="true" /> : null}
        </code>
      </pre>
    </div>
  );
}
