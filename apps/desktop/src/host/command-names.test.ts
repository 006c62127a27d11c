// The front end and the host agree on the command names: the host lists its table with
// `corvane --list-commands`, one name a line.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";

import { hostBinary, missingBinaries } from "../testing/binaries";
import { HOST_COMMANDS, SHELL_COMMANDS } from "./command-names";

const missing = missingBinaries(hostBinary);

function hostCommandNames(): string[] {
  const listing = execFileSync(hostBinary, ["--list-commands"], { encoding: "utf8", timeout: 30_000 });
  return listing
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

describe.skipIf(missing)("command names" + (missing ? " — " + missing : ""), () => {
  const frontEnd: string[] = [...HOST_COMMANDS, ...SHELL_COMMANDS];

  it("the host knows every name the front end calls", () => {
    const host = new Set(hostCommandNames());
    expect(frontEnd.filter((name) => !host.has(name))).toEqual([]);
  });

  it("the front end calls every command the host has", () => {
    const calls = new Set(frontEnd);
    expect(hostCommandNames().filter((name) => !calls.has(name))).toEqual([]);
  });
});
