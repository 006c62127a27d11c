// While a turn runs: the send button's menu holds what Enter does not ("排队" or "立即发送").
import { ChevronUp } from "lucide-preact";
import { useState } from "preact/hooks";

import type { BusyEnter } from "../../workbench/state";
import { BUSY_ENTER_LABELS } from "../../workbench/turns/queue-steps";

export function SendMenu({
  enter,
  disabled,
  send,
}: {
  enter: BusyEnter;
  disabled: boolean;
  send(c: BusyEnter): void;
}) {
  const [open, setOpen] = useState(false);
  const other: BusyEnter = enter === "queue" ? "steer" : "queue";
  return (
    <div class="chip-wrap">
      <button
        type="button"
        class="icon-chip"
        title="发送方式"
        aria-label="发送方式"
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="send-menu"
        disabled={disabled}
        onClick={() => setOpen(!open)}
      >
        <ChevronUp size={14} />
      </button>
      {open ? (
        <>
          <div class="menu-backdrop" onClick={() => setOpen(false)} />
          <div class="send-menu popup-menu" role="menu">
            <button
              type="button"
              role="menuitem"
              class="menu-row"
              ref={(el) => el?.focus()}
              data-testid={"send-menu-" + other}
              onClick={() => {
                setOpen(false);
                send(other);
              }}
              onKeyDown={(e) => {
                if (e.key === "Escape") setOpen(false);
              }}
            >
              <span class="menu-text">{BUSY_ENTER_LABELS[other]}</span>
            </button>
          </div>
        </>
      ) : null}
    </div>
  );
}
