// The system's folder and file pickers (desktop mode). A cancelled picker gives null.
import { invokeRaw } from "./invoke";

async function pick(title: string, directory: boolean): Promise<string | null> {
  const path = await invokeRaw("shell:dialog_open", { title, directory });
  return typeof path === "string" ? path : null;
}

export function pickFolder(title: string): Promise<string | null> {
  return pick(title, true);
}

export function pickFile(title: string): Promise<string | null> {
  return pick(title, false);
}
