import { BookOpen, Bug, FileText, SquareTerminal } from "lucide-preact";

import { shortcutOf } from "../../workbench/actions/actions";
import { folderName } from "../../workbench/text/text";
import { Logo } from "../Logo";

export interface StarterPrompt {
  icon: "book" | "bug" | "terminal" | "doc";
  title: string;
  hint: string;
  prompt: string;
}

export const STARTER_PROMPTS: readonly StarterPrompt[] = [
  {
    icon: "book",
    title: "读懂这个项目",
    hint: "先看结构，再说清楚它是做什么的",
    prompt: "先读一遍当前项目，告诉我它是做什么的、入口在哪里，以及最值得先看的三个文件。",
  },
  {
    icon: "bug",
    title: "修一个报错",
    hint: "贴上报错，定位原因并做最小修复",
    prompt: "我这里有个报错，帮我定位原因并做最小修复：\n",
  },
  {
    icon: "terminal",
    title: "写个小工具",
    hint: "用脚本把重复的步骤自动化",
    prompt: "写一个脚本，把下面这件事自动化：\n",
  },
  {
    icon: "doc",
    title: "梳理一份文档",
    hint: "提炼要点，列出可以执行的待办",
    prompt: "读一下这份文档，提炼要点并列出待办：\n",
  },
];

const ICONS = { book: BookOpen, bug: Bug, terminal: SquareTerminal, doc: FileText };

export function Welcome({ workspace, onStarter }: { workspace: string; onStarter(prompt: string): void }) {
  return (
    <div class="welcome" data-testid="welcome">
      <div class="welcome-inner">
        <Logo size={44} />
        <div class="welcome-product">Corvane</div>
        <h1 class="welcome-heading">今天想做点什么？</h1>
        <p class="welcome-line">
          {workspace ? (
            <>
              在 <code>{folderName(workspace)}</code> 里开始，把一个任务交给 Corvane。
            </>
          ) : (
            "先选择一个工作区，或者直接把任务交给 Corvane。"
          )}
        </p>
        <div class="starters">
          {STARTER_PROMPTS.map((starter) => {
            const Icon = ICONS[starter.icon];
            return (
              <button
                key={starter.title}
                type="button"
                class="starter"
                onClick={() => onStarter(starter.prompt)}
              >
                <Icon size={16} />
                <span class="starter-title">{starter.title}</span>
                <span class="starter-hint">{starter.hint}</span>
              </button>
            );
          })}
        </div>
        <p class="welcome-hint">
          按 <kbd>{shortcutOf("focus-composer")}</kbd> 聚焦输入框 · <kbd>{shortcutOf("open-palette")}</kbd>{" "}
          搜索会话
        </p>
      </div>
    </div>
  );
}
