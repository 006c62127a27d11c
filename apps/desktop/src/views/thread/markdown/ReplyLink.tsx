// A link of a reply. Hovering shows where it leads. A web address opens in the desktop's browser,
// after the address is shown when the link reads as something else; a workspace file opens in
// the review panel; anything else is only text.
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";

import { linkTarget, needsConfirm } from "../../../workbench/markdown/links";
import { openReplyLink } from "../../../workbench/markdown/open-link";
import { useApp } from "../../app-context";

export function ReplyLink({
  url,
  text,
  image = false,
  children,
}: {
  url: string;
  /** What the link reads as. */
  text: string;
  image?: boolean;
  children: ComponentChildren;
}) {
  const { wb } = useApp();
  const [asking, setAsking] = useState(false);
  const target = linkTarget(url, wb.derived.activeWorkspace.value);
  const className = image ? "md-link md-image-link" : "md-link";
  if (target.kind === "none") {
    return (
      <span class={className + " is-inert"} title={url}>
        {children}
      </span>
    );
  }
  const shown = target.kind === "web" ? target.url : target.path;
  const follow = (event: MouseEvent) => {
    event.preventDefault();
    if (target.kind === "web" && needsConfirm(text, target.url)) setAsking(true);
    else openReplyLink(wb, target);
  };
  return (
    <span class="md-link-wrap">
      <a href={shown} class={className} title={shown} onClick={follow} onAuxClick={(e) => e.preventDefault()}>
        {children}
      </a>
      {asking ? (
        <span
          class="md-link-ask"
          role="dialog"
          aria-label="打开链接"
          data-testid="link-ask"
          onKeyDown={(e) => {
            if (e.key !== "Escape") return;
            e.stopPropagation();
            setAsking(false);
          }}
        >
          <span class="md-link-ask-text">将在浏览器中打开：</span>
          <code class="md-link-ask-url">{shown}</code>
          <span class="md-link-ask-actions">
            <button type="button" class="ghost-button small" onClick={() => setAsking(false)}>
              取消
            </button>
            <button
              type="button"
              class="primary-button small"
              autoFocus
              onClick={() => {
                setAsking(false);
                openReplyLink(wb, target);
              }}
            >
              打开
            </button>
          </span>
        </span>
      ) : null}
    </span>
  );
}
