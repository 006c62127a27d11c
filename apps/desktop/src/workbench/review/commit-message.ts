// "生成提交说明": the request that asks the model for a commit message from the chosen files'
// diffs, and the message read back out of its answer.
import type { ChatMessage } from "../../gateway/chat";

/** More diff than this is cut: a message needs the gist, and the call is metered. */
export const DIFF_BUDGET = 60_000;

export const COMMIT_MESSAGE_SYSTEM =
  "你为 git 提交写提交说明。只输出提交说明本身：第一行是不超过 72 个字符的摘要，用祈使语气；" +
  "需要时空一行再写简短的正文，说明改了什么、为什么改。不要加引号、代码块或其他解释。" +
  "摘要和正文使用改动中注释和已有提交说明所用的语言。";

export function commitMessageRequest(diffs: readonly { path: string; text: string }[]): ChatMessage[] {
  let budget = DIFF_BUDGET;
  const parts: string[] = [];
  for (const { path, text } of diffs) {
    if (budget <= 0) {
      parts.push(`（${path} 等其余文件的差异已省略）`);
      break;
    }
    const shown = text.length > budget ? text.slice(0, budget) + "\n（差异过长，已截断）" : text;
    budget -= shown.length;
    parts.push(shown.trimEnd());
  }
  return [
    { role: "system", content: COMMIT_MESSAGE_SYSTEM },
    { role: "user", content: "为下面这些改动写提交说明：\n\n" + parts.join("\n\n") },
  ];
}

/** The answer without a fence or quotes around it, and without blank lines at its ends. */
export function readCommitMessage(answer: string): string {
  let text = answer.trim();
  const fenced = /^```[^\n]*\n([\s\S]*?)\n```$/.exec(text);
  if (fenced) text = fenced[1].trim();
  if (/^(["“「]).*(["”」])$/s.test(text)) text = text.slice(1, -1).trim();
  return text;
}
