import { AtSign, Image, Paperclip, Slash, SquareTerminal } from "lucide-preact";

export interface AttachHandlers {
  file(): void;
  command(): void;
  mention(): void;
  commandMode(): void;
  image(): void;
  close(): void;
}

export function AttachMenu({ on }: { on: AttachHandlers }) {
  const row = (action: () => void) => () => {
    on.close();
    action();
  };
  return (
    <>
      <div class="menu-backdrop" onClick={on.close} />
      <div class="attach-menu popup-menu" data-testid="attach-menu">
        <button type="button" class="menu-row" onClick={row(on.file)}>
          <Paperclip size={14} /> <span class="menu-text">附加文件</span>
        </button>
        <div class="menu-separator" />
        <button type="button" class="menu-row" onClick={row(on.command)}>
          <Slash size={14} /> <span class="menu-text">命令</span>
          <kbd>/</kbd>
        </button>
        <button type="button" class="menu-row" onClick={row(on.mention)}>
          <AtSign size={14} /> <span class="menu-text">上下文</span>
          <kbd>@</kbd>
        </button>
        <button type="button" class="menu-row" onClick={row(on.commandMode)}>
          <SquareTerminal size={14} /> <span class="menu-text">Shell 命令</span>
          <kbd>!</kbd>
        </button>
        <button type="button" class="menu-row" onClick={row(on.image)}>
          <Image size={14} /> <span class="menu-text">图片与截图</span>
        </button>
      </div>
    </>
  );
}
