// The front end and the host describe the same commands with the same arguments: the host prints
// its tables with `corvane --describe-commands`.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";

import { hostBinary, missingBinaries } from "../testing/binaries";
import { HOST_COMMANDS, WINDOW_SHELL_COMMANDS } from "./command-names";

const missing = missingBinaries(hostBinary);

interface HostArg {
  key: string;
  type: string;
  optional: boolean;
}

/** name → { key → type, "?" after an optional one }, the front end's own spelling. */
type Description = Record<string, Record<string, string>>;

function hostDescription(): Description {
  const printed = execFileSync(hostBinary, ["--describe-commands"], { encoding: "utf8", timeout: 30_000 });
  const { commands } = JSON.parse(printed) as { commands: { name: string; args: HostArg[] }[] };
  return Object.fromEntries(
    commands.map(({ name, args }) => [
      name,
      Object.fromEntries(args.map((arg) => [arg.key, arg.type + (arg.optional ? "?" : "")])),
    ]),
  );
}

function onlyIn(one: Description, other: Description): string[] {
  return Object.keys(one).filter((name) => !(name in other));
}

describe.skipIf(missing)("command description" + (missing ? " — " + missing : ""), () => {
  const frontEnd: Description = { ...HOST_COMMANDS, ...WINDOW_SHELL_COMMANDS };
  const host = missing ? {} : hostDescription();

  it("the host has every command the front end calls", () => {
    expect(onlyIn(frontEnd, host)).toEqual([]);
  });

  it("the front end describes every command the host has", () => {
    expect(onlyIn(host, frontEnd)).toEqual([]);
  });

  it("each command takes the same argument keys, of the same types, on both sides", () => {
    const differing = Object.keys(host)
      .filter((name) => name in frontEnd)
      .map((name) => ({ name, frontEnd: frontEnd[name], host: host[name] }))
      .filter((c) => JSON.stringify(sorted(c.frontEnd)) !== JSON.stringify(sorted(c.host)));
    expect(differing).toEqual([]);
  });
});

function sorted(args: Record<string, string> | undefined): [string, string][] {
  return Object.entries(args ?? {}).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}
