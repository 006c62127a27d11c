// The stack of pending permission requests above the composer.
import { useEffect, useRef, useState } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import { cardContent, shownBody, type CardBody } from "../../workbench/turns/permission-card";
import {
  alwaysRule,
  permissionLinkNote,
  permissionTitle,
  wideRuleQuestion,
  type PermissionRequest,
} from "../../workbench/turns/labels";
import type { PermissionReply } from "../../workbench/turns/ports";
import { PathText } from "../PathText";
import { DiffView } from "../review/DiffView";

/** The three replies in their on-screen order; the last one is the suggested answer. */
// One file's path, about what a card beside a side panel holds; several paths stay as they are.
const CARD_PATH_CHARS = 48;

const REPLIES: [PermissionReply, string][] = [
  ["reject", "拒绝"],
  ["always", "始终允许"],
  ["once", "允许一次"],
];

export function PermissionCards({
  wb,
  onAnswer,
}: {
  wb: Workbench;
  onAnswer(request: PermissionRequest, reply: PermissionReply): void;
}) {
  const pending = wb.derived.openTurn.value.pendingPermissions.value as PermissionRequest[];
  const focusRequests = wb.state.views.permissionFocus.value;
  const cards = useRef<HTMLDivElement>(null);
  // The card whose "始终允许" would allow everything of its kind and waits for a second yes.
  const [confirming, setConfirming] = useState("");
  // Cards whose content the user opened past its first lines.
  const [opened, setOpened] = useState<ReadonlySet<string>>(new Set());
  // A click on the desktop notice brings the user here: the suggested answer takes focus.
  useEffect(() => {
    if (focusRequests === 0) return;
    const button = cards.current?.querySelector<HTMLButtonElement>(".perm-btn.primary");
    button?.scrollIntoView({ block: "nearest" });
    button?.focus();
  }, [focusRequests]);
  if (pending.length === 0) return null;
  const disabled = wb.derived.openTurn.value.answeringPermission.value !== "";
  const workspace = wb.derived.activeWorkspace.value;
  return (
    <div class="permission-cards" ref={cards}>
      {pending.map((request) => {
        const content = cardContent(request, workspace);
        const linkNote = permissionLinkNote(request);
        const rule = alwaysRule(request);
        const asking = confirming === request.id;
        const answer = (reply: PermissionReply) => {
          if (reply === "always" && rule?.wide && !asking) return setConfirming(request.id);
          setConfirming("");
          onAnswer(request, reply);
        };
        return (
          <div key={request.id} class="permission-card" data-testid="permission-card">
            <div class="permission-text">
              <div class="permission-title">{permissionTitle(request)}</div>
              <div
                class={content.whole ? "permission-detail is-whole" : "permission-detail"}
                title={content.target}
                data-testid="permission-target"
              >
                {content.whole || content.target.includes("，") ? (
                  content.target
                ) : (
                  <PathText path={content.target} max={CARD_PATH_CHARS} />
                )}
              </div>
              {content.folder && <div class="permission-folder">{content.folder}</div>}
              {linkNote && (
                <div class="permission-link" title={linkNote}>
                  {linkNote}
                </div>
              )}
              {content.body && (
                <CardBodyView
                  body={content.body}
                  open={opened.has(request.id)}
                  onOpen={() => setOpened(new Set(opened).add(request.id))}
                />
              )}
              {rule && (
                <div class="permission-rule" title={rule.text} data-testid="permission-rule">
                  {rule.text}
                </div>
              )}
              {asking && (
                <div class="permission-confirm" role="alert" data-testid="permission-confirm">
                  {wideRuleQuestion(request)}
                </div>
              )}
            </div>
            <div class="permission-buttons">
              {asking ? (
                <>
                  <button type="button" class="perm-btn" disabled={disabled} onClick={() => answer("always")}>
                    仍然始终允许
                  </button>
                  <button
                    type="button"
                    class="perm-btn primary"
                    autoFocus
                    disabled={disabled}
                    onClick={() => setConfirming("")}
                  >
                    取消
                  </button>
                </>
              ) : (
                REPLIES.map(([reply, label]) => (
                  <button
                    key={reply}
                    type="button"
                    class={reply === "once" ? "perm-btn primary" : "perm-btn"}
                    disabled={disabled}
                    onClick={() => answer(reply)}
                  >
                    {label}
                  </button>
                ))
              )}
            </div>
          </div>
        );
      })}
    </div>
  );
}

/** A write's content or an edit's diff: the first lines, and the rest behind "展开". */
function CardBodyView({ body, open, onOpen }: { body: CardBody; open: boolean; onOpen(): void }) {
  const shown = shownBody(body, open);
  const region = useRef<HTMLDivElement>(null);
  // The button goes away once pressed: the keyboard lands on the opened content, which may scroll.
  const opening = useRef(false);
  useEffect(() => {
    if (!open || !opening.current) return;
    opening.current = false;
    region.current?.focus();
  }, [open]);
  return (
    <div
      class="permission-body"
      data-testid="permission-body"
      ref={region}
      {...(open
        ? { tabIndex: 0, role: "region", "aria-label": body.kind === "text" ? "将写入的内容" : "将做的修改" }
        : {})}
    >
      {body.kind === "diff" ? (
        <DiffView text={shown.text} style="unified" />
      ) : (
        <pre class="permission-content">{shown.text}</pre>
      )}
      {shown.hidden > 0 &&
        (open ? (
          <div class="permission-more">{`（其余 ${shown.hidden} 行未显示）`}</div>
        ) : (
          <button
            type="button"
            class="permission-more"
            onClick={() => {
              opening.current = true;
              onOpen();
            }}
          >
            {`展开（还有 ${shown.hidden} 行）`}
          </button>
        ))}
    </div>
  );
}
