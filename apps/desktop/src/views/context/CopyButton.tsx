import { useEffect, useState } from "preact/hooks";

import { copyText } from "../../workbench/frame/clipboard";

const SHOWN_MS = 1500;

/** "复制", reading "已复制" for a moment after a successful copy. */
export function CopyButton({
  text,
  class: className = "ghost-button small",
}: {
  text: string;
  class?: string;
}) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), SHOWN_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      class={className}
      onClick={() => void copyText(text).then((done) => done && setCopied(true))}
    >
      {copied ? "已复制" : "复制"}
    </button>
  );
}
