// The system's folder and file pickers (desktop mode). A cancelled picker gives null.
import { invokeRaw } from "./invoke";

function pick(title: string, directory: boolean): Promise<string | null> {
  return invokeRaw("shell:dialog_open", { title, directory }) as Promise<string | null>;
}

export function pickFolder(title: string): Promise<string | null> {
  return pick(title, true);
}

export function pickFile(title: string): Promise<string | null> {
  return pick(title, false);
}
