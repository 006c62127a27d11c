import { describe, expect, it } from "vitest";

import type { ExportMessage } from "./snapshot";
import recorded from "./fixtures/engine-conversation.json";
import { transcriptMarkdown } from "./markdown";

const local = (ms: number) => {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getMonth() + 1)}/${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
};

describe("Markdown transcript", () => {
  it("keeps user and assistant turns, tool calls as the thread's rows with their output, code blocks as written", () => {
    const markdown = transcriptMarkdown("列出文件", recorded.messages as ExportMessage[], "/w");
    expect(markdown).toBe(
      [
        "# 列出文件",
        "",
        "## 用户 · " + local(1769850300000),
        "",
        "列出文件并写一个脚本",
        "",
        "## 助手 · " + local(1769850310000),
        "",
        "- 工具 bash：ls -la src（完成）",
        "",
        "  ```",
        "  a",
        "  b",
        "  ```",
        "- 工具 write：run.sh · +1 −0（完成）",
        "",
        "写好了：",
        "",
        "```sh",
        "echo hi",
        "```",
        "",
        "运行 `sh run.sh`。",
        "",
        "## 助手 · " + local(1769850360000),
        "",
        "被打断的代码：",
        "```js",
        "const a = 1;",
        "```",
        "",
      ].join("\n"),
    );
  });

  it("leaves out notices and shows a turn without text", () => {
    const markdown = transcriptMarkdown("", [
      { info: { role: "system" }, parts: [{ type: "text", text: "失败" }] },
      { info: { role: "assistant" }, parts: [{ type: "step-start" }] },
    ]);
    expect(markdown).toBe("# 会话\n\n## 助手\n\n（无文本）\n");
  });
});
