// The one door to the host's named commands. A call resolves with the command's JSON result
// or rejects with the host's error (a HostError: code, text, detail), exactly once.
import type { CommandArgs, CommandName, WindowShellCommand } from "./command-names";
import { HostError, readHostError } from "./host-error";
import { looseRecord } from "./json-reply";
import { isDesktop } from "./mode";

export type { CommandArgs, CommandName, WindowShellCommand };

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: HostError) => void;
}

const pending = new Map<number, Pending>();
let nextId = 1;
let listening = false;

// The bridge's host side lives in an isolated script world of the top frame. Calls and replies
// cross between the worlds as JSON text in DOM events on the document.
function listen(): void {
  if (listening) return;
  listening = true;
  document.addEventListener("corvane:reply", (event) => {
    const text = (event as CustomEvent<string>).detail;
    if (typeof text !== "string") return;
    const reply = looseRecord(JSON.parse(text));
    const id = typeof reply?.id === "number" ? reply.id : undefined;
    const call = id === undefined ? undefined : pending.get(id);
    if (!reply || id === undefined || !call) return;
    pending.delete(id);
    if (reply.ok === true) call.resolve(reply.value);
    else call.reject(readHostError(reply.value));
  });
}

export function invokeRaw<N extends CommandName | WindowShellCommand>(
  name: N,
  args: CommandArgs<N>,
): Promise<unknown> {
  if (!isDesktop) return Promise.reject(new HostError("COMMAND_NOT_FOUND", "Command " + name + " not found"));
  listen();
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent("corvane:call", { detail: JSON.stringify({ id, name, args }) }));
  });
}

export function invoke<N extends CommandName>(name: N, args: CommandArgs<N>): Promise<unknown> {
  return invokeRaw(name, args);
}
