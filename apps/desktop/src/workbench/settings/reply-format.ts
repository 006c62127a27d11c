// The choice between replies drawn as formatted Markdown and replies shown as their source text.
import type { Workbench } from "../context";
import { SettingKey } from "./settings";
import type { ReplyFormat } from "../types";

export const REPLY_FORMAT_HEADING = "回复格式";
export const REPLY_FORMATS: readonly { format: ReplyFormat; label: string }[] = [
  { format: "markdown", label: "Markdown" },
  { format: "plain", label: "纯文本" },
];

export function setReplyFormat(wb: Workbench, format: ReplyFormat): void {
  wb.state.views.replyFormat.value = format;
  wb.deps.settings.write(SettingKey.replyFormat, format === "markdown" ? "" : format);
}
