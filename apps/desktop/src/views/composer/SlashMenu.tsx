import type { SlashCommand } from "../../workbench/composer/composer";

/** The listbox's id, for the composer's aria-controls. */
export const SLASH_LIST_ID = "slash-menu-list";

/** Id of a command's row, for the composer's aria-activedescendant. */
export function slashOptionId(command: SlashCommand): string {
  return "slash-option-" + command.id;
}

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
    <div class="slash-menu" data-testid="slash-menu">
      <div class="menu-heading" id="slash-menu-heading">
        命令
      </div>
      {matches.length === 0 ? <div class="menu-empty">没有匹配的命令</div> : null}
      <div role="listbox" id={SLASH_LIST_ID} aria-labelledby="slash-menu-heading">
        {matches.map((command, i) => (
          <div
            key={command.id}
            id={slashOptionId(command)}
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
      </div>
      <div class="menu-footer" aria-hidden="true">
        ↑↓ 选择 · Enter 执行 · Tab 补全 · Esc 关闭
      </div>
    </div>
  );
}
