// The composer at the bottom of the main column.
import { ArrowUp, Plus, Square } from "lucide-preact";
import { useLayoutEffect, useRef } from "preact/hooks";

import { actionById, type ActionContext } from "../../workbench/actions/actions";
import {
  attachFile,
  attachMention,
  composerKey,
  composerPlaceholder,
  inputComposer,
  isComposingKey,
  modelChipName,
  runSlashCommand,
  slashMatches,
  slashQuery,
} from "../../workbench/composer/composer";
import { finderOf } from "../../workbench/finder/open";
import { commandModeHint } from "../../workbench/agent/sandbox";
import type { BusyEnter } from "../../workbench/state";
import { addImages, composerImageBlock, removeImage } from "../../workbench/composer/image-steps";
import { IMAGE_ACCEPT } from "../../workbench/composer/images";
import { droppedPaths, dropOnComposer } from "../../workbench/composer/drop";
import { AttachMenu } from "./AttachMenu";
import { ImageThumbs } from "./ImageThumbs";
import { EffortChip } from "./EffortChip";
import { MentionChips } from "./MentionChips";
import { FINDER_LIST_ID, finderOptionId, MentionFinder } from "./MentionFinder";
import { SandboxChip } from "./SandboxChip";
import { WorktreeOption } from "./WorktreeOption";
import { SendMenu } from "./SendMenu";
import { registerComposerArea } from "./focus";
import { SLASH_LIST_ID, SlashMenu, slashOptionId } from "./SlashMenu";

const MIN_HEIGHT = 28;
const MAX_HEIGHT = 200;

export interface ComposerProps {
  ctx: ActionContext;
  /** While a turn runs, `choice` overrides what the setting makes of it. */
  send(choice?: BusyEnter): void;
  stop(): void;
  pickFile(title: string): Promise<string | null>;
}

export function Composer({ ctx, send, stop, pickFile }: ComposerProps) {
  const { wb } = ctx;
  const { state, derived } = wb;
  const area = useRef<HTMLTextAreaElement>(null);
  const imagePicker = useRef<HTMLInputElement>(null);
  const images = state.conversation.composerImages.value;
  const notice = state.conversation.composerNotice.value;
  const imageBlock = composerImageBlock(wb);
  const text = state.conversation.composerText.value;
  const mode = state.conversation.composerMode.value;
  const busy = wb.derived.openTurn.value.busy.value;
  const cannotSend = text.trim() === "" || imageBlock !== null;
  const query = slashQuery(text, mode);
  const matches = query === null ? [] : slashMatches(query);
  const activeSlash = matches[Math.min(state.views.slashHighlight.value, matches.length - 1)];
  const finder = finderOf(wb);
  const finderOpen = mode === "normal" && query === null && finder.query.value !== null;
  const finderRows = finderOpen ? finder.results.value : [];
  const finderActive = Math.min(finder.highlight.value, finderRows.length - 1);

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, el.scrollHeight)) + "px";
    // An edit of the finder's (a chosen mention, a chip taken out) puts the caret after itself.
    if (finder.pendingCaret !== null && el.value === text) {
      el.setSelectionRange(finder.pendingCaret, finder.pendingCaret);
      finder.pendingCaret = null;
    }
  }, [text]);

  const noteCaret = (event: Event) => {
    const el = event.currentTarget as HTMLTextAreaElement;
    finder.caret.value = el.selectionStart;
  };

  const setArea = (el: HTMLTextAreaElement | null) => {
    area.current = el;
    registerComposerArea(el);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const el = event.currentTarget as HTMLTextAreaElement;
    if (
      mode === "normal" &&
      !isComposingKey(event) &&
      (finderOpen || event.key === "Backspace") &&
      finder.key({ key: event.key, shiftKey: event.shiftKey }, el.selectionStart === el.selectionEnd)
    ) {
      event.preventDefault();
      return;
    }
    if (
      composerKey(ctx, { key: event.key, shiftKey: event.shiftKey, isComposing: isComposingKey(event) }, () =>
        send(),
      )
    ) {
      event.preventDefault();
    }
  };

  // A pasted or dropped file is an image for the composer; pasted text stays the textarea's.
  const onPaste = (event: ClipboardEvent) => {
    const files = [...(event.clipboardData?.files ?? [])];
    if (files.length === 0) return;
    event.preventDefault();
    void addImages(wb, files);
  };
  const onDragOver = (event: DragEvent) => {
    const data = event.dataTransfer;
    if (!data || (!data.types.includes("Files") && !data.types.includes("text/uri-list"))) return;
    event.preventDefault();
    data.dropEffect = "copy";
  };
  const onDrop = (event: DragEvent) => {
    const data = event.dataTransfer;
    if (!data) return;
    const dropped = {
      files: [...data.files],
      uriList: data.getData("text/uri-list"),
      html: data.getData("text/html"),
    };
    if (dropped.files.length === 0 && droppedPaths(dropped.uriList, dropped.html).length === 0) return;
    event.preventDefault();
    void dropOnComposer(wb, dropped);
  };

  const welcome = state.conversation.thread.value.length === 0 && !busy;
  const attachOpen = state.views.attachMenu;
  return (
    <div class={welcome ? "composer-strip on-welcome" : "composer-strip"}>
      <div class="composer-box" onDragOver={onDragOver} onDrop={onDrop} data-testid="composer-box">
        {query !== null ? (
          <SlashMenu
            matches={matches}
            highlight={state.views.slashHighlight.value}
            onRun={(command) => runSlashCommand(ctx, command)}
          />
        ) : null}
        {finderOpen ? (
          <MentionFinder
            rows={finderRows}
            highlight={finderActive}
            loading={finder.index.value === null}
            error={finder.loadError.value}
            truncated={finder.truncated.value}
            onChoose={(entry) => void finder.choose(entry)}
          />
        ) : null}
        <MentionChips mentions={finder.mentions.value} onRemove={(m) => finder.remove(m)} />
        <ImageThumbs images={images} onRemove={(id) => removeImage(wb, id)} />
        {notice || imageBlock ? (
          <div class="composer-notice" role="status" data-testid="composer-notice">
            {imageBlock ?? notice}
          </div>
        ) : null}
        <input
          ref={imagePicker}
          type="file"
          accept={IMAGE_ACCEPT}
          multiple
          hidden
          data-testid="image-picker"
          onChange={(event) => {
            const input = event.currentTarget;
            void addImages(wb, [...(input.files ?? [])]);
            input.value = "";
          }}
        />
        <textarea
          ref={setArea}
          class="composer-input"
          data-testid="composer-input"
          data-composer-input
          rows={1}
          value={text}
          placeholder={composerPlaceholder(mode, state.conversation.thread.value.length === 0)}
          spellcheck={mode === "normal"}
          aria-label={mode === "command" ? "Shell 命令" : "消息"}
          aria-autocomplete={query !== null || finderOpen ? "list" : undefined}
          aria-controls={query !== null ? SLASH_LIST_ID : finderOpen ? FINDER_LIST_ID : undefined}
          aria-activedescendant={
            activeSlash
              ? slashOptionId(activeSlash)
              : finderOpen && finderActive >= 0
                ? finderOptionId(finderActive)
                : undefined
          }
          // The listing is read ahead, so "@" finds it at hand.
          onFocus={() => void finder.refresh()}
          onKeyUp={noteCaret}
          onClick={noteCaret}
          onInput={(event) => {
            const el = event.currentTarget as HTMLTextAreaElement;
            inputComposer(wb, el.value);
            finder.textChanged(state.conversation.composerText.value, el.selectionStart);
            // A "!" that switched to command mode leaves the text as it was, so nothing redraws it.
            if (el.value !== state.conversation.composerText.value)
              el.value = state.conversation.composerText.value;
          }}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
        />
        <div class="composer-bar">
          <div class="composer-left">
            {mode === "command" ? (
              <>
                <span class="command-mode-label">Shell 命令</span>
                <span class="command-mode-hint" data-testid="command-mode-hint">
                  {commandModeHint(state.workspace.sandbox.value)}
                </span>
                <button
                  type="button"
                  class="chip"
                  title="退出 Shell（Esc）"
                  onClick={() => actionById("toggle-command-mode").perform(ctx)}
                >
                  退出 <kbd>Esc</kbd>
                </button>
              </>
            ) : (
              <div class="chip-wrap">
                <button
                  type="button"
                  class="icon-chip"
                  title="添加上下文"
                  aria-label="添加上下文"
                  aria-haspopup="menu"
                  aria-expanded={attachOpen.value}
                  onClick={() => (attachOpen.value = !attachOpen.value)}
                >
                  <Plus size={16} />
                </button>
                {attachOpen.value ? (
                  <AttachMenu
                    on={{
                      close: () => (attachOpen.value = false),
                      file: () => void attachFile(wb, pickFile),
                      command: () => {
                        state.conversation.composerText.value = "/";
                        ctx.focusComposer();
                      },
                      mention: () => {
                        finder.startAtEnd(attachMention(state.conversation.composerText.value));
                        ctx.focusComposer();
                      },
                      commandMode: () => actionById("command-mode").perform(ctx),
                      image: () => imagePicker.current?.click(),
                    }}
                  />
                ) : null}
                <WorktreeOption wb={wb} />
              </div>
            )}
          </div>
          <div class="composer-right">
            {state.engine.switchPending.value ? (
              <span class="composer-note" data-testid="switch-pending">
                将在当前回复结束后切换
              </span>
            ) : null}
            <button
              type="button"
              class="chip model-chip"
              title="选择模型"
              onClick={() => actionById("choose-model").perform(ctx)}
            >
              <span class="model-chip-provider">Vantorix / </span>
              {modelChipName(
                state.engine.connection.value,
                state.engine.engineModel.value,
                derived.models.value,
                derived.selectedChatModel.value,
              )}
            </button>
            <SandboxChip wb={wb} />
            <EffortChip wb={wb} />
            {busy && mode === "normal" ? (
              <SendMenu
                enter={state.conversation.busyEnter.value}
                disabled={text.trim() === ""}
                send={send}
              />
            ) : null}
            {busy ? (
              <button
                type="button"
                class="send-button"
                title="正在执行"
                aria-label="停止"
                data-testid="stop-button"
                onClick={stop}
              >
                <Square size={12} fill="currentColor" />
              </button>
            ) : (
              <button
                type="button"
                class="send-button"
                title="发送"
                aria-label="发送"
                data-testid="send-button"
                disabled={cannotSend}
                onClick={() => send()}
              >
                <ArrowUp size={16} />
              </button>
            )}
          </div>
        </div>
      </div>
    </div>
  );
}
