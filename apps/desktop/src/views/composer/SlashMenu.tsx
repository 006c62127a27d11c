import type { SlashCommand } from "../../workbench/composer/composer";

export function SlashMenu({
  matches,
  highlight,
  onRun,
}: {
  matches: SlashCommand[];
  highlight: number;
  onRun(command: SlashCommand): void;
}) {
  return (
    <div class="slash-menu" role="listbox" data-testid="slash-menu">
      <div class="menu-heading">命令</div>
      {matches.length === 0 ? <div class="menu-empty">没有匹配的命令</div> : null}
      {matches.map((command, i) => (
        <div
          key={command.id}
          role="option"
          aria-selected={i === highlight}
          class={i === highlight ? "slash-row highlighted" : "slash-row"}
          // Keeps focus in the composer.
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onRun(command)}
        >
          <span class="slash-name">/{command.slash.name}</span>
          <span class="slash-description">{command.slash.description}</span>
        </div>
      ))}
      <div class="menu-footer">↑↓ 选择 · Enter 执行 · Tab 补全 · Esc 关闭</div>
    </div>
  );
}
