// The settings dialog's choice of how replies are drawn: formatted Markdown, or the plain source.
import type { Workbench } from "../../workbench/context";
import { REPLY_FORMAT_HEADING, REPLY_FORMATS, setReplyFormat } from "../../workbench/settings/reply-format";

export function ReplyFormatSettings({ wb }: { wb: Workbench }) {
  const current = wb.state.views.replyFormat.value;
  return (
    <fieldset class="reply-format-settings" data-testid="reply-format-settings">
      <legend>{REPLY_FORMAT_HEADING}</legend>
      <div class="segmented" role="radiogroup" aria-label={REPLY_FORMAT_HEADING}>
        {REPLY_FORMATS.map(({ format, label }) => (
          <button
            key={format}
            type="button"
            role="radio"
            aria-checked={format === current}
            class={format === current ? "is-active" : ""}
            data-format={format}
            onClick={() => setReplyFormat(wb, format)}
          >
            {label}
          </button>
        ))}
      </div>
    </fieldset>
  );
}
