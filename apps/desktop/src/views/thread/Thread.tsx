// The thread: the welcome of an empty conversation, or every message (only those near the
// viewport when the thread is long, laid out by use-thread-scroll), the working line, and the
// words of a search or of find marked and scrolled to.
import type { ComponentChildren } from "preact";
import { useEffect, useMemo, useRef } from "preact/hooks";

import type { Workbench } from "../../workbench/context";
import { activeMarks } from "../../workbench/history/find";
import { markPieces } from "../../workbench/history/search";
import type { LiveSignal } from "../../workbench/turns/live-reply";
import { turnRows } from "../../workbench/turns/undo-offers";
import type { MessageEdit, Rewind, ThreadMessage } from "../../workbench/types";
import type { PromptFile } from "../../workbench/composer/images";
import { FailureDetail } from "../frame/FailureDetail";
import { Marked } from "../history/Marked";
import { errorBarDetail } from "../../workbench/text/error-text";
import { failureOffers, type FailureOffers } from "../../workbench/turns/retry";
import { AssistantMessage } from "./AssistantMessage";
import { FailureActions, type FailureHandlers } from "./FailureActions";
import { EditBox, type EditHandlers } from "./EditBox";
import { MessageMenu, type MessageHandlers } from "./MessageMenu";
import type { Pager } from "./VersionPager";
import { messageOffers, versionsAt, type MessageOffers } from "../../workbench/turns/message-offers";
import type { TextMarks } from "./ReplyText";
import { CommandRunBlock } from "./CommandRunBlock";
import { TurnRow } from "./TurnRow";
import { useThreadScroll } from "./use-thread-scroll";
import { Welcome } from "./Welcome";

function MarkedText({ text, marks }: { text: string; marks: TextMarks | null }) {
  return marks ? <Marked pieces={markPieces(text, marks.query)} current={marks.current} /> : <>{text}</>;
}

function MessageImages({ images, onOpen }: { images: PromptFile[]; onOpen(image: PromptFile): void }) {
  return (
    <div class="message-images" data-testid="message-images">
      {images.map((image, i) => (
        <button
          type="button"
          key={i}
          class="message-image"
          title="查看大图"
          aria-label={"查看大图 " + (image.filename || "")}
          onClick={() => onOpen(image)}
        >
          <img src={image.url} alt={image.filename || "图片"} />
        </button>
      ))}
    </div>
  );
}

function MessageView({
  message,
  live,
  marks,
  offers,
  onFailure,
  menu,
  edit,
  onOpenImage,
  pager,
}: {
  onOpenImage(image: PromptFile): void;
  message: ThreadMessage;
  live: LiveSignal;
  marks: TextMarks | null;
  offers: FailureOffers;
  onFailure: FailureHandlers | undefined;
  menu: { offers: MessageOffers; on: MessageHandlers | undefined };
  /** Set while this message is edited in place. */
  edit: { edit: MessageEdit; busy: boolean; on: EditHandlers } | null;
  pager: Pager | null;
}) {
  if (message.role === "system") {
    return (
      <div class={message.error ? "notice failed" : "notice"} data-testid="notice">
        <MarkedText text={message.text} marks={marks} />
        <FailureDetail detail={message.detail} />
        <FailureActions id={message.id} offers={offers} on={onFailure} />
      </div>
    );
  }
  if (message.role === "user") {
    if (edit) return <EditBox edit={edit.edit} busy={edit.busy} on={edit.on} />;
    return (
      <div class="message user">
        {message.images ? <MessageImages images={message.images} onOpen={onOpenImage} /> : null}
        <div class="user-bubble">
          <MarkedText text={message.text} marks={marks} />
        </div>
        <MessageMenu message={message} offers={menu.offers} on={menu.on} />
      </div>
    );
  }
  if (message.commandRun) {
    return (
      <div class="message assistant">
        <CommandRunBlock run={message.commandRun} />
      </div>
    );
  }
  return (
    <AssistantMessage
      message={message}
      live={live}
      marks={marks}
      offers={offers}
      onFailure={onFailure}
      // A failed reply offers its retry beside the failure already.
      pager={pager}
      menu={{
        offers: {
          ...menu.offers,
          copy: menu.offers.copy && !message.error,
          retry: menu.offers.retry && !offers.retry,
        },
        on: menu.on,
      }}
    />
  );
}

function slotClass(message: ThreadMessage, hit: boolean): string {
  return "message-slot" + (hit ? " hit" : "") + (message.undone ? " is-undone" : "");
}

function workingLabel(wb: Workbench): string {
  return (
    wb.derived.openTurn.value.activity.value ??
    (wb.derived.turnRoute.value === "engine" ? "工作中" : "正在回复")
  );
}

/** The working line shows while busy and no streaming reply has text yet, or the turn is held up. */
function WorkingLine({ wb, live }: { wb: Workbench; live: LiveSignal }) {
  const { state } = wb;
  if (!wb.derived.openTurn.value.busy.value) return null;
  const shown = live.value;
  const streamingHasText = state.conversation.thread.value.some(
    (m) => m.streaming && (m.text !== "" || (shown !== null && shown.id === m.id && shown.text !== "")),
  );
  const waiting = wb.derived.openTurn.value.waiting.value;
  if (streamingHasText && waiting === null) return null;
  return (
    <div class="working-line" data-testid="working-line">
      <span class="spinner" aria-hidden="true" />
      {waiting ?? workingLabel(wb)}
      <FailureDetail detail={errorBarDetail(waiting, wb.derived.openTurn.value.waitingDetail.value)} />
    </div>
  );
}

/** A restored tab whose thread is still being read from the engine, or could not be. */
function RestoreLine({ wb, onRetry }: { wb: Workbench; onRetry(id: string): void }) {
  const id = wb.state.conversation.openId.value;
  const state = id ? wb.state.history.restoring.value[id] : undefined;
  if (!id || !state) return null;
  if (state === "loading") {
    return (
      <div class="working-line restore-line" data-testid="restore-loading">
        <span class="spinner" aria-hidden="true" />
        正在读取这段对话…
      </div>
    );
  }
  return (
    <div class="notice restore-failed" data-testid="restore-failed">
      内核没有响应，暂时读不到这段对话。
      <button type="button" class="ghost-button" onClick={() => onRetry(id)}>
        重试
      </button>
    </div>
  );
}

/** Where an edited message took the place of later ones: "恢复" brings them back. */
function RewindLine({
  rewind,
  disabled,
  restoring,
  onRestore,
}: {
  rewind: Rewind;
  disabled: boolean;
  restoring: boolean;
  onRestore(): void;
}) {
  return (
    <div class="notice rewind-line" data-testid="rewind-line">
      <span>{`已回退 ${rewind.count} 条消息，改为发送编辑后的消息`}</span>
      <button
        type="button"
        class="ghost-button small"
        disabled={disabled}
        aria-busy={restoring}
        data-testid="rewind-restore"
        onClick={onRestore}
      >
        {restoring ? "正在恢复…" : "恢复"}
      </button>
    </div>
  );
}

export function Thread({
  wb,
  live,
  onStarter,
  onRetry,
  onUndoTurn,
  onRestoreTurn,
  onFailure,
  onMessage,
  onEdit,
  onRestoreRewind,
  after,
  onShowVersion,
}: {
  wb: Workbench;
  live: LiveSignal;
  /** Drawn after the messages and the working line: what the turn waits on. */
  after?: ComponentChildren;
  onStarter(prompt: string): void;
  onRetry(conversationId: string): void;
  onUndoTurn(key: string): void;
  onRestoreTurn(key: string): void;
  onFailure?: FailureHandlers;
  onMessage?: MessageHandlers;
  onEdit?: EditHandlers;
  onRestoreRewind?(): void;
  onShowVersion?(turn: string, index: number): void;
}) {
  const { state } = wb;
  const thread = state.conversation.thread.value;
  const rows = useMemo(() => turnRows(thread), [thread]);
  const restoringTurn = state.views.turnRestoring.value;
  const turnsLocked = wb.derived.openTurn.value.busy.value || restoringTurn !== null;
  const marks = activeMarks(state);
  const focus = state.history.focus.value;
  const openId = state.conversation.openId.value;
  const hitId = focus && focus.conversationId === openId ? focus.messageId : null;
  const restoring = openId !== null && state.history.restoring.value[openId] !== undefined;
  const empty = thread.length === 0 && !wb.derived.openTurn.value.busy.value && !restoring;
  const { scroller, column, following, windowed, range, above, below, scrollToMessage, handlers } =
    useThreadScroll(wb, live, thread, empty);
  const scrolledTo = useRef("");
  const busy = wb.derived.openTurn.value.busy.value;
  const record = state.conversation.conversations.value.find((c) => c.id === openId);
  const linked = Boolean(openId && (state.conversation.engineSessions.value[openId] ?? record?.session));
  const rewind = record?.rewind ?? null;
  const rewindBefore = rewind?.at ? "u-" + rewind.at : null;
  const rewindShown = rewind !== null && (rewindBefore === null || thread.some((m) => m.id === rewindBefore));
  const editing = state.views.editing.value;
  const editOf = (m: ThreadMessage) =>
    onEdit && editing && editing.conversationId === openId && editing.messageId === m.id
      ? { edit: editing, busy: busy || state.views.turnUndo.value !== null, on: onEdit }
      : null;
  const editingHere = editing !== null && editing.conversationId === openId;
  useEffect(() => {
    // The edited message holds the user's eyes: the end is followed again once the edit is done.
    following.current = !editingHere;
  }, [editingHere]);
  const shownVersions = state.views.replyVersion.value;
  /** A retried reply: shown as the version chosen, with the pager between its versions. */
  const versionOf = (
    message: ThreadMessage,
    index: number,
  ): { shown: ThreadMessage; pager: Pager | null } => {
    const kept = onShowVersion ? versionsAt(thread, index) : null;
    if (!kept) return { shown: message, pager: null };
    const total = kept.versions.length + 1;
    const at = Math.min(shownVersions[kept.turn] ?? total - 1, total - 1);
    const pager = { index: at, total, show: (i: number) => onShowVersion?.(kept.turn, i) };
    if (at === total - 1 || message.streaming) return { shown: message, pager };
    const old: ThreadMessage = { ...kept.versions[at], id: message.id, role: "assistant" };
    return { shown: old, pager };
  };
  const rewindLine = rewind ? (
    <RewindLine
      rewind={rewind}
      disabled={turnsLocked}
      restoring={restoringTurn === "rewind"}
      onRestore={() => onRestoreRewind?.()}
    />
  ) : null;

  // A search hit or the current find result: scroll there once each time it changes.
  const current = marks?.current ?? null;
  const target = current?.messageId ?? hitId;
  const key = target ? [openId, target, current?.occurrence ?? "", marks?.query ?? ""].join("\n") : "";
  useEffect(() => {
    if (!target || key === scrolledTo.current || !thread.some((m) => m.id === target)) return;
    scrolledTo.current = key;
    following.current = false;
    requestAnimationFrame(() => scrollToMessage(target));
  });

  const marksFor = (m: ThreadMessage): TextMarks | null =>
    marks ? { query: marks.query, current: current?.messageId === m.id ? current.occurrence : -1 } : null;

  return (
    <div class="thread" ref={scroller} {...handlers} data-testid="thread">
      {empty ? (
        <Welcome workspace={state.workspace.workspace.value} onStarter={onStarter} />
      ) : (
        <div class={windowed ? "message-column windowed" : "message-column"} ref={column}>
          <RestoreLine wb={wb} onRetry={onRetry} />
          {windowed ? <div class="thread-space" style={{ height: above + "px" }} /> : null}
          {thread.slice(range.start, range.end).map((message, i) => {
            const { shown, pager } = versionOf(message, range.start + i);
            return (
              <div key={message.id} class={slotClass(message, message.id === hitId)} data-mid={message.id}>
                {rewindShown && message.id === rewindBefore ? rewindLine : null}
                <MessageView
                  onOpenImage={(image) => (state.views.imagePreview.value = image)}
                  message={shown}
                  live={live}
                  marks={marksFor(message)}
                  offers={failureOffers(message, message === thread.at(-1), busy)}
                  onFailure={onFailure}
                  menu={{ offers: messageOffers(thread, message, busy, linked), on: onMessage }}
                  edit={editOf(message)}
                  pager={pager}
                />
                {rows.has(message.id) ? (
                  <TurnRow
                    row={rows.get(message.id)!}
                    disabled={turnsLocked}
                    restoring={restoringTurn === rows.get(message.id)!.key}
                    onUndo={onUndoTurn}
                    onRestore={onRestoreTurn}
                  />
                ) : null}
              </div>
            );
          })}
          {windowed ? <div class="thread-space" style={{ height: below + "px" }} /> : null}
          {rewindShown && rewindBefore === null ? rewindLine : null}
          <WorkingLine wb={wb} live={live} />
          {after}
        </div>
      )}
    </div>
  );
}
