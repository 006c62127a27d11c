import type { InspectorKit } from "../../workbench/inspector/inspector";
import { shownSystemPrompt } from "../../workbench/inspector/shown-prompt";
import { CopyButton } from "./CopyButton";

export function SystemPrompt({ kit }: { kit: InspectorKit }) {
  const prompt = shownSystemPrompt(kit.wb, kit.ports.system);
  return (
    <section class="inspector-section">
      <div class="inspector-heading">
        <span>
          系统提示词
          <span class="inspector-tag" data-testid="prompt-source">
            {prompt.fromEngine ? "内核返回" : "按当前模式生成"}
          </span>
        </span>
        <CopyButton text={prompt.text} />
      </div>
      <pre class="inspector-code" data-testid="system-prompt">
        {prompt.text}
      </pre>
      <p class="inspector-note">
        提示词随模式、模型、工作区和技能配置变化；对话内容会累积在下面的原始消息里。
      </p>
    </section>
  );
}
