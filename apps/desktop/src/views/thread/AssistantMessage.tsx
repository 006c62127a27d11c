// An assistant reply: reasoning, tool count and rows, text, and while streaming the live content.
import type { LiveContent, LiveSignal } from "../../workbench/turns/live-reply";
import type { ThreadMessage } from "../../workbench/types";
import { FailureDetail } from "../frame/FailureDetail";
import type { FailureOffers } from "../../workbench/turns/retry";
import { FailureActions, type FailureHandlers } from "./FailureActions";
import { MessageMenu, type MessageHandlers } from "./MessageMenu";
import { VersionPager, type Pager } from "./VersionPager";
import type { MessageOffers } from "../../workbench/turns/message-offers";
import { ReplyText, type TextMarks } from "./ReplyText";
import { ToolRows } from "./ToolRows";
import { callKeyOf, replyPieces, type CallPlaces, type ToolItem } from "../../workbench/turns/tool-calls";

/** The text and the rows in the order the reply made them. */
function ReplyPieces({
  text,
  calls,
  places,
  subcalls,
  streaming,
  live,
}: {
  text: string;
  calls: readonly ToolItem[];
  places?: CallPlaces;
  subcalls?: ThreadMessage["subcalls"];
  streaming: boolean;
  live: LiveContent | null;
}) {
  const pieces = calls.length ? replyPieces(text, calls, places) : [{ kind: "text" as const, text }];
  const last = pieces.length - 1;
  // Keyed by the calls they hold or follow: an open row stays open while text arrives around it.
  let after = "";
  return (
    <>
      {pieces.map((piece, i) => {
        if (piece.kind === "calls") {
          after = callKeyOf(piece.calls[0]);
          return (
            <ToolRows key={"calls " + after} calls={piece.calls} subcalls={subcalls} ended={!streaming} />
          );
        }
        return piece.text ? (
          <ReplyText
            key={"text " + after}
            text={piece.text}
            // The stream's pieces are those of the whole text.
            pieces={piece.text === text ? live?.pieces : undefined}
            caret={streaming && i === last}
          />
        ) : null;
      })}
    </>
  );
}

function ReplyBody({
  message,
  live,
  marks,
}: {
  message: ThreadMessage;
  live: LiveContent | null;
  marks?: TextMarks | null;
}) {
  const streaming = Boolean(message.streaming);
  const text = live?.text ?? message.text;
  const reasoning = live?.reasoning ?? message.reasoning ?? "";
  const tools = live?.tools ?? message.tools ?? 0;
  const calls = live?.calls ?? message.calls ?? [];
  const subcalls = live?.subcalls ?? message.subcalls;
  return (
    <>
      {reasoning ? (
        <details class="reasoning" open={streaming}>
          <summary>思考</summary>
          <div class="reasoning-text">{reasoning}</div>
        </details>
      ) : null}
      {tools ? <div class="tool-count">使用了 {tools} 个工具</div> : null}
      {marks && !streaming ? (
        // Find counts its hits over the whole text: the rows stay above it while it marks them.
        <>
          {calls.length ? <ToolRows calls={calls} subcalls={subcalls} ended={!streaming} /> : null}
          {text ? <ReplyText text={text} caret={false} marks={marks} /> : null}
        </>
      ) : (
        <ReplyPieces
          text={text}
          calls={calls}
          places={live?.places ?? message.callPlaces}
          subcalls={subcalls}
          streaming={streaming}
          live={live}
        />
      )}
      {streaming && !text ? <div class="thinking">正在思考…</div> : null}
    </>
  );
}

/**
 * Reads the live reply while the message streams, so only this message redraws per frame. The
 * same component draws the finished reply, so finishing changes the text in place instead of
 * building the whole reply again.
 */
function ReplyContent({ message, live }: { message: ThreadMessage; live: LiveSignal | null }) {
  const shown = live ? live.value : null;
  return <ReplyBody message={message} live={shown && shown.id === message.id ? shown : null} />;
}

export function AssistantMessage({
  message,
  live,
  marks,
  offers,
  onFailure,
  menu,
  pager,
}: {
  message: ThreadMessage;
  live: LiveSignal;
  marks?: TextMarks | null;
  offers?: FailureOffers;
  onFailure?: FailureHandlers;
  menu?: { offers: MessageOffers; on: MessageHandlers | undefined };
  pager?: Pager | null;
}) {
  return (
    <div
      class={message.error ? "message assistant failed" : "message assistant"}
      data-testid="assistant-message"
    >
      {marks && !message.streaming ? (
        <ReplyBody message={message} live={null} marks={marks} />
      ) : (
        <ReplyContent message={message} live={message.streaming ? live : null} />
      )}
      <FailureDetail detail={message.detail} />
      {offers ? <FailureActions id={message.id} offers={offers} on={onFailure} /> : null}
      {pager ? <VersionPager pager={pager} /> : null}
      {menu ? (
        // Copy takes the reply's own source: Markdown stays Markdown when pasted elsewhere.
        <MessageMenu message={message} offers={menu.offers} on={menu.on} />
      ) : null}
    </div>
  );
}
