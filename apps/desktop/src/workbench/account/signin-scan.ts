// The Alipay scan of the sign-in screen: the QR overlay, polling the scan's state every two
// seconds, and signing in once the scan is approved.
import { signedIn } from "./account";
import type { Workbench } from "../context";
import { batch, signal, type Signal } from "../signals";

export const SCAN_POLL_MS = 2000;
const EXPIRED_TEXT = "二维码已过期，请重新生成";

export interface ScanOverlay {
  svg: string;
  state: string;
  status: "pending" | "ready" | "error";
  error: string;
}

export interface ScanFlow {
  overlay: Signal<ScanOverlay | null>;
  /** Asks for a scan and shows its QR; rejects when none could be made. Runs under the screen's busy flag. */
  start(): Promise<void>;
  cancel(): void;
  dispose(): void;
}

/** `remember` is the screen's tick; `status` its line, cleared once the QR shows. */
export function createScanFlow(wb: Workbench, remember: Signal<boolean>, status: Signal<unknown>): ScanFlow {
  const { deps } = wb;
  const { timers } = deps;
  const overlay = signal<ScanOverlay | null>(null);
  let gone = false;
  let pollTimer: unknown = null;

  const stopPoll = () => {
    if (pollTimer !== null) timers.clearInterval(pollTimer);
    pollTimer = null;
  };

  const mark = (change: Partial<ScanOverlay>) => {
    const shown = overlay.peek();
    if (shown) overlay.value = { ...shown, ...change };
  };

  async function pollOnce(state: string): Promise<void> {
    let reply;
    try {
      reply = await deps.alipay.poll(state);
    } catch {
      return; // the next tick tries again
    }
    if (reply.status === "ready" && typeof reply.ticket === "string") {
      stopPoll();
      mark({ status: "ready" });
      try {
        const session = (await deps.gateway.alipayTicket(reply.ticket))?.session;
        if (session) {
          await signedIn(wb, session, remember.peek());
          overlay.value = null;
        }
      } catch {
        // the overlay keeps its "ready" text until cancelled
      }
    } else if (reply.status === "error" || reply.status === "expired") {
      stopPoll();
      mark({ status: "error", error: reply.error || EXPIRED_TEXT });
    }
  }

  return {
    overlay,

    async start() {
      overlay.value = null;
      stopPoll();
      const { url, state } = await deps.alipay.start();
      const svg = await deps.host.qrSvg(url);
      if (gone) return;
      batch(() => {
        overlay.value = { svg, state, status: "pending", error: "" };
        status.value = null;
      });
      stopPoll();
      pollTimer = timers.setInterval(() => void pollOnce(state), SCAN_POLL_MS);
    },

    cancel() {
      stopPoll();
      overlay.value = null;
    },

    dispose() {
      gone = true;
      stopPoll();
    },
  };
}
