// The composer's text area, so steps and shortcuts can put focus into it.
let area: HTMLTextAreaElement | null = null;

export function registerComposerArea(el: HTMLTextAreaElement | null): void {
  area = el;
}

export function focusComposer(): void {
  area?.focus();
}
